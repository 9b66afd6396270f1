#!/usr/bin/env bash
# Pristine Debian roots in which the packages are built and tried, one per release: a
# minimal debootstrap and nothing else, kept between runs and never changed by them.
#
#   clean-root.sh ensure RELEASE             build the pristine root if it is missing
#   clean-root.sh run RELEASE CMD ARG...     run CMD, as root, in a throw-away copy of it
#
# A run sees the pristine root through an overlay whose upper layer is removed when CMD
# ends: whatever CMD installs or writes there is gone afterwards, so every run starts from
# the same minimal system. The mounts live in a private mount namespace, so nothing stays
# mounted, however the run ends. The checkout is visible at the same path as outside
# (writable: results go to its build/ folder), and the downloaded packages are kept in
# $CORVANE_ROOTS/clean-RELEASE.apt between runs, so a run fetches each package once.
#
# RELEASE is a Debian code name (bookworm, trixie). The roots live in $CORVANE_ROOTS
# (default /var/cache/corvane-roots) as clean-RELEASE. Needs root, or sudo for a normal
# user. A run shares the machine's network and loopback. Passed in: the variables named in
# CLEAN_ROOT_ENV (space-separated), besides PATH, HOME, LANG and DEBIAN_FRONTEND.
set -euo pipefail

prog=$(basename "$0")
project=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd -P)
ROOTS_SUDO_ENV=""
source "$project/scripts/lib/debian-roots.sh"

usage() {
  sed -n '4,5p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

cmd_ensure() {
  local release=$1 dir=$roots/clean-$1
  [[ -f $dir/.root-complete ]] && return 0
  say "building a pristine $release root in $dir (a minute or two)"
  debootstrap_root "$release" "$dir"
  # apt keeps what a run downloads (in the cache folder bound there).
  as_root sh -euc 'rm -f "$1/etc/apt/apt.conf.d/docker-clean"; rm -rf "$1"/var/cache/apt/archives/*.deb' \
    sh "$dir.tmp"
  finish_root "$dir"
}

cmd_run() {
  local release=$1 dir=$roots/clean-$1
  shift
  [[ -f $dir/.root-complete ]] || die "no pristine $release root: run '$prog ensure $release' first"
  local envs=(PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8
    DEBIAN_FRONTEND=noninteractive)
  local v cwd=$project
  [[ $PWD == "$project" || $PWD == "$project"/* ]] && cwd=$PWD
  for v in ${CLEAN_ROOT_ENV:-}; do
    [[ -n ${!v+x} ]] && envs+=("$v=${!v}")
  done
  as_root mkdir -p "$roots/clean-$release.apt/partial"
  local layer
  layer=$(as_root mktemp -d "$roots/clean-$release.run.XXXXXX")
  local rc=0
  as_root unshare --mount --propagation private -- /bin/sh -euc '
    dir=$1 layer=$2 apt=$3 project=$4 cwd=$5
    shift 5
    mkdir -p "$layer/upper" "$layer/work" "$layer/merged"
    mount -t overlay overlay -o "lowerdir=$dir,upperdir=$layer/upper,workdir=$layer/work" "$layer/merged"
    root=$layer/merged
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs tmpfs "$root/dev/shm"
    mount --bind "$apt" "$root/var/cache/apt/archives"
    mkdir -p "$root$project"
    mount --bind "$project" "$root$project"
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    exec chroot "$root" /usr/bin/env -i -C "$cwd" "$@"
  ' sh "$dir" "$layer" "$roots/clean-$release.apt" "$project" "$cwd" "${envs[@]}" "$@" || rc=$?
  as_root rm -rf "$layer"
  return "$rc"
}

(($# >= 2)) || usage
[[ $2 =~ ^[a-z]+$ ]] || die "RELEASE must be a Debian code name, not '$2'"
case $1 in
  ensure) cmd_ensure "$2" ;;
  run)
    (($# >= 3)) || usage
    release=$2
    shift 2
    cmd_run "$release" "$@"
    ;;
  *) usage ;;
esac
