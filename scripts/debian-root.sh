#!/usr/bin/env bash
# A Debian root of another release in a folder, built with debootstrap and kept between
# runs, in which the project is built, tested and packaged as on a machine of that release.
#
#   debian-root.sh path RELEASE           print the root's folder
#   debian-root.sh ensure RELEASE         build the root if it is missing or unfinished, then
#                                         install the project's packages in it (idempotent)
#   debian-root.sh run RELEASE CMD ARG... run CMD in the root, as root, with this checkout
#                                         visible at the same path as outside
#
# RELEASE is a Debian code name (bookworm, trixie). The roots live in
# $CORVANE_ROOTS (default /var/cache/corvane-roots). Mounts are made in a private mount
# namespace, so nothing stays mounted after a run, however it ends; processes that a run
# leaves behind (a server started in the background) keep theirs until they end.
# Needs root, or sudo for a normal user. The root shares the machine's network, loopback
# included: a server started in it is reached from outside on its port.
# Environment passed in: FB_VERSION, BUILD_DIR, SANITIZE_BUILD_DIR, CI, and every variable
# named in CORVANE_ROOT_ENV (space-separated).
set -euo pipefail

prog=$(basename "$0")
project=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd -P)
roots=${CORVANE_ROOTS:-/var/cache/corvane-roots}
mirror=${DEBIAN_MIRROR:-}

say() { echo "$prog: $*" >&2; }
die() { say "$*"; exit 1; }
usage() {
  sed -n '5,10p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

as_root() {
  if ((EUID == 0)); then
    "$@"
  else
    command -v sudo >/dev/null || die "needs root or sudo for: $*"
    sudo --preserve-env=FB_VERSION,BUILD_DIR,SANITIZE_BUILD_DIR,CI,CORVANE_ROOTS,CORVANE_ROOT_ENV,DEBIAN_MIRROR "$@"
  fi
}

# The mirror the machine itself uses, so a root is built from where its packages come.
pick_mirror() {
  [[ -n $mirror ]] && return 0
  local line
  line=$(grep -hsE '^(URIs:|deb ) *' /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null |
    grep -v security | head -n 1 || true)
  mirror=$(sed -E 's/^URIs: *//; s/^deb (\[[^]]*\] )?//; s/ .*//' <<<"$line")
  [[ $mirror == http* ]] || mirror=http://deb.debian.org/debian
}

check_release() {
  [[ $1 =~ ^[a-z]+$ ]] || die "RELEASE must be a Debian code name, not '$1'"
}

# Mounts, then chroot, all in a new mount namespace that ends with the command.
run_in_root() {
  local dir=$1
  shift
  local envs=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
    DEBIAN_FRONTEND=noninteractive "CORVANE_RELEASE_ROOT=${dir##*/}")
  # Inside the checkout, the command starts where the caller is; elsewhere at its top.
  local v cwd=$project
  [[ $PWD == "$project" || $PWD == "$project"/* ]] && cwd=$PWD
  for v in FB_VERSION BUILD_DIR SANITIZE_BUILD_DIR CI TERM ${CORVANE_ROOT_ENV:-}; do
    [[ -n ${!v+x} ]] && envs+=("$v=${!v}")
  done
  # The project's path is made inside the root before it is bound there.
  as_root unshare --mount --propagation private -- /bin/sh -euc '
    dir=$1 project=$2 cwd=$3
    shift 3
    mount -t proc proc "$dir/proc"
    mount --rbind /sys "$dir/sys"
    mount --rbind /dev "$dir/dev"
    mkdir -p "$dir$project" "$dir/tmp"
    mount --bind "$project" "$dir$project"
    [ -f /etc/resolv.conf ] && cp /etc/resolv.conf "$dir/etc/resolv.conf" 2>/dev/null || true
    exec chroot "$dir" /usr/bin/env -i -C "$cwd" "$@"
  ' sh "$dir" "$project" "$cwd" "${envs[@]}" "$@"
}

cmd_ensure() {
  local release=$1 dir=$roots/$1
  if [[ ! -f $dir/.root-complete ]]; then
    pick_mirror
    command -v debootstrap >/dev/null || {
      say "installing debootstrap"
      as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap >/dev/null ||
        die "cannot install debootstrap"
    }
    say "building a $release root in $dir from $mirror (about two minutes)"
    as_root rm -rf "$dir.tmp"
    as_root mkdir -p "$roots"
    if ! as_root debootstrap --variant=minbase --include=ca-certificates,sudo \
      "$release" "$dir.tmp" "$mirror" >"$roots/$release.debootstrap.log" 2>&1; then
      tail -n 20 "$roots/$release.debootstrap.log" >&2 || true
      die "debootstrap of $release failed (log: $roots/$release.debootstrap.log)"
    fi
    # Package installs in the root must never start services.
    as_root sh -c "printf '#!/bin/sh\nexit 101\n' >'$dir.tmp/usr/sbin/policy-rc.d' &&
      chmod 0755 '$dir.tmp/usr/sbin/policy-rc.d' &&
      echo 'deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $release main' \
        >'$dir.tmp/etc/apt/sources.list' && touch '$dir.tmp/.root-complete'"
    as_root rm -rf "$dir"
    as_root mv "$dir.tmp" "$dir"
  fi
  run_in_root "$dir" "$project/scripts/install-deps.sh" ||
    die "installing the project's packages in the $release root failed"
}

(($# >= 2)) || usage
check_release "$2"
case $1 in
  path) echo "$roots/$2" ;;
  ensure) cmd_ensure "$2" ;;
  run)
    (($# >= 3)) || usage
    [[ -f $roots/$2/.root-complete ]] || die "no $2 root in $roots/$2: run '$prog ensure $2' first"
    dir=$roots/$2
    shift 2
    run_in_root "$dir" "$@"
    ;;
  *) usage ;;
esac
