#!/usr/bin/env bash
# A Debian root of another release in a folder, made by mmdebstrap and kept between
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
# Environment passed in: FB_VERSION, CORVANE_BUILD_SUFFIX, CI, and every variable
# named in CORVANE_ROOT_ENV (space-separated).
set -euo pipefail

prog=$(basename "$0")
project=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd -P)
ROOTS_SUDO_ENV=FB_VERSION,CORVANE_BUILD_SUFFIX,CI,CORVANE_ROOT_ENV
# shellcheck source=scripts/lib/debian-roots.sh
source "$project/scripts/lib/debian-roots.sh"

usage() {
  sed -n '5,10p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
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
  for v in FB_VERSION CORVANE_BUILD_SUFFIX CI TERM ${CORVANE_ROOT_ENV:-}; do
    [[ -n ${!v+x} ]] && envs+=("$v=${!v}")
  done
  # The project's path is made inside the root before it is bound there.
  # shellcheck disable=SC2016 # the inner shell expands its own positional parameters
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
  # Two runs that need the root at once (CI's lanes) make it and install in it one by one.
  as_root mkdir -p "$roots"
  if { exec 8>>"$dir.lock"; } 2>/dev/null; then flock 8; fi
  if [[ ! -f $dir/.root-complete ]]; then
    say "building a $release root in $dir (about a minute)"
    minimal_root "$release" "$dir" --include=ca-certificates,sudo
    finish_root "$dir"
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
