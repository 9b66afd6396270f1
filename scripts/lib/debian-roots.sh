# shellcheck shell=bash
# Shared by debian-root.sh (a release's root in a folder) and package.sh (the
# tarballs of clean roots made with mmdebstrap), both kept in $CORVANE_ROOTS (default
# /var/cache/corvane-roots), and the mirror they come from. Sourced; the caller sets `prog`
# and ROOTS_SUDO_ENV (the variables sudo keeps for a normal user, comma-separated).

# shellcheck disable=SC2034 # used by the scripts that source this file
roots=${CORVANE_ROOTS:-/var/cache/corvane-roots}
mirror=${DEBIAN_MIRROR:-}

# shellcheck disable=SC2154 # prog is set by the sourcing script
say() { echo "$prog: $*" >&2; }
die() { say "$*"; exit 1; }

as_root() {
  if ((EUID == 0)); then
    "$@"
  else
    command -v sudo >/dev/null || die "needs root or sudo for: $*"
    sudo "--preserve-env=CORVANE_ROOTS,DEBIAN_MIRROR${ROOTS_SUDO_ENV:+,$ROOTS_SUDO_ENV}" "$@"
  fi
}

# The mirror the machine itself uses: both releases are served from it.
pick_mirror() {
  [[ -n $mirror ]] && return 0
  local line
  line=$(grep -hsE '^(URIs:|deb ) *' /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null |
    grep -v security | head -n 1 || true)
  mirror=$(sed -E 's/^URIs: *//; s/^deb (\[[^]]*\] )?//; s/ .*//' <<<"$line")
  [[ $mirror == http* ]] || mirror=http://deb.debian.org/debian
}

# minimal_root RELEASE DIR [MMDEBSTRAP ARG...]: a minimal root of RELEASE in DIR.tmp, made
# by mmdebstrap, with package installs that never start services and the mirror as its one
# source; the caller finishes it and moves it to DIR. The log is kept beside DIR. dpkg
# does not sync each file it writes there (force-unsafe-io, kept in its dpkg.cfg.d), as in
# the package tools' roots: the root is a cache, to be removed and made again should the
# machine go down in the middle of an install.
minimal_root() {
  local release=$1 dir=$2
  shift 2
  pick_mirror
  command -v mmdebstrap >/dev/null || {
    say "installing mmdebstrap"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq mmdebstrap >/dev/null ||
      die "cannot install mmdebstrap"
  }
  as_root mkdir -p "${dir%/*}"
  as_root rm -rf "$dir.tmp"
  if ! as_root mmdebstrap --mode=root --variant=minbase --dpkgopt=force-unsafe-io "$@" "$release" "$dir.tmp" "$mirror" >"$dir.mmdebstrap.log" 2>&1; then
    tail -n 20 "$dir.mmdebstrap.log" >&2 || true
    die "mmdebstrap of $release failed (log: $dir.mmdebstrap.log)"
  fi
  # shellcheck disable=SC2016 # the inner shell expands its own positional parameters
  as_root sh -euc '
    dir=$1 mirror=$2 release=$3
    printf "#!/bin/sh\nexit 101\n" >"$dir/usr/sbin/policy-rc.d"
    chmod 0755 "$dir/usr/sbin/policy-rc.d"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $release main" \
      >"$dir/etc/apt/sources.list"
  ' sh "$dir.tmp" "$mirror" "$release"
}

# finish_root DIR: marks DIR.tmp complete and puts it in DIR's place.
finish_root() {
  as_root touch "$1.tmp/.root-complete"
  as_root rm -rf "$1"
  as_root mv "$1.tmp" "$1"
}
