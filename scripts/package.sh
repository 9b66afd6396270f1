#!/usr/bin/env bash
# Builds the source package and the Debian packages corvane, vantrel and corvane-demo for
# one Debian release, the way Debian builds them: dpkg-buildpackage on the debian/ folder,
# in a pristine root of that release (scripts/clean-root.sh) with nothing but
# build-essential and the declared Build-Depends installed. Then that release's lintian
# looks at the results.
#
#   scripts/package.sh [RELEASE] [--bumped DIR]
#
# RELEASE: bookworm (Debian 12) or trixie (Debian 13); default: this machine's release.
# Results in build/packages/RELEASE/ (or $PACKAGE_OUT_DIR): the .dsc and .tar.xz, the .deb
# files (debug symbols in the -dbgsym ones), .buildinfo, .changes, build.log and
# lintian.txt (lintian's tags on the .changes: source and binaries).
# --bumped DIR also builds the same packages with each program's file version one build
# number higher into DIR (the upgrade check installs them over the real ones), reusing the
# first build's objects.
#
# The sources are those of this checkout as they are now: the tracked files and new ones
# not ignored by git. Needs root or sudo (the roots, chroot), and the Debian mirror.
set -euo pipefail
root=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd -P)
prog=$(basename "$0")
say() { echo "$prog: $*" >&2; }
die() { say "$*"; exit 1; }

# ---- inside the root: build, optionally the bumped build, lintian
if [[ ${1:-} == --inside ]]; then
  out=$2 list=$3 bumped=$4 owner=$5
  # The package cache is shared by the runs of a release: one apt-get at a time uses it.
  apt_get() {
    flock /var/cache/apt/archives/.run-lock apt-get -y -q -o Dpkg::Use-Pty=0 --no-install-recommends "$@" >>"$out/apt.log" 2>&1 ||
      { tail -n 20 "$out/apt.log" >&2; die "apt-get $* failed (log: $out/apt.log)"; }
  }
  rm -f "$out/apt.log"
  apt_get update
  apt_get install build-essential
  version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
  tree=/build/corvane-$version
  mkdir -p "$tree"
  tar -C "$root" --null -T "$list" -cf - | tar -C "$tree" -xf -
  apt_get build-dep "$tree"
  (cd "$tree" && dpkg-buildpackage -us -uc) >"$out/build.log" 2>&1 ||
    { tail -n 40 "$out/build.log" >&2; die "dpkg-buildpackage failed (log: $out/build.log)"; }
  cp /build/corvane_"$version".dsc /build/corvane_"$version".tar.* /build/corvane_"$version"_*.buildinfo \
    /build/corvane_"$version"_*.changes /build/*.deb "$out"/
  changes=$(ls "$out"/corvane_"$version"_*.changes)

  if [[ -n $bumped ]]; then
    # Each program's file version one build number up, a changelog entry for it, and
    # the binaries built again from the same objects.
    bump() { awk -F. -v OFS=. '{ $NF = $NF + 1; print }' <<<"$1"; }
    cd "$tree"
    for program in CORVANE VANTREL; do
      old=$(sed -n "s/^set(${program}_FILE_VERSION \([0-9.]*\))$/\1/p" CMakeLists.txt)
      sed -i "s/^set(${program}_FILE_VERSION $old)$/set(${program}_FILE_VERSION $(bump "$old"))/" CMakeLists.txt
    done
    new=$(bump "$version")
    { printf 'corvane (%s) unstable; urgency=medium\n\n  * Test build one version up.\n\n -- %s  %s\n\n' \
      "$new" "$(dpkg-parsechangelog -S Maintainer)" "$(date -R)"; cat debian/changelog; } >debian/changelog.new
    mv debian/changelog.new debian/changelog
    dh_clean
    rm -f /build/*.deb
    dpkg-buildpackage -us -uc -b -nc >"$out/build-bumped.log" 2>&1 ||
      { tail -n 40 "$out/build-bumped.log" >&2; die "the bumped build failed (log: $out/build-bumped.log)"; }
    rm -rf "${bumped:?}"/*.deb
    mkdir -p "$bumped"
    cp /build/*.deb "$bumped"/
    chown -R "$owner" "$bumped"
  fi

  apt_get install lintian
  lintian --version >"$out/lintian.txt"
  lintian --fail-on none --display-level '>=pedantic' --tag-display-limit 0 "$changes" >"$out/lintian.tags" 2>&1 ||
    { cat "$out/lintian.tags" >&2; die "lintian did not run"; }
  grep -v '^running with root privileges' "$out/lintian.tags" >>"$out/lintian.txt" || true
  rm -f "$out/lintian.tags"
  chown -R "$owner" "$out"
  exit 0
fi

release=""
bumped=""
while (($#)); do
  case $1 in
    --bumped)
      (($# >= 2)) || die "--bumped needs a folder"
      bumped=$(mkdir -p "$2" && cd "$2" && pwd -P)
      shift 2
      ;;
    -*) die "unknown option $1 (usage: $prog [RELEASE] [--bumped DIR])" ;;
    *)
      release=$1
      shift
      ;;
  esac
done
[[ -n $release ]] || release=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
case $release in
  bookworm | trixie) ;;
  *) die "RELEASE must be bookworm (Debian 12) or trixie (Debian 13), not '${release:-unknown}'" ;;
esac
out=${PACKAGE_OUT_DIR:-$root/build/packages/$release}
mkdir -p "$out"
out=$(cd "$out" && pwd -P)
for d in "$out" ${bumped:+"$bumped"}; do
  [[ $d == "$root"/* ]] || die "$d must be inside the checkout $root (the root sees only that)"
done

# The files of the source package: what git tracks plus new files it does not ignore.
list=$out/.source-files
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [[ -e $root/$f ]] && printf '%s\0' "$f"; done >"$list"
else
  (cd "$root" && find . -path ./build -prune -o -path './build-*' -prune -o -type f -printf '%P\0') >"$list"
fi

rm -f "$out"/*.deb "$out"/*.dsc "$out"/*.tar.* "$out"/*.changes "$out"/*.buildinfo "$out"/lintian.txt
"$root/scripts/clean-root.sh" ensure "$release"
say "building the $release packages in a pristine root (log: $out/build.log)"
t0=$SECONDS
"$root/scripts/clean-root.sh" run "$release" "$root/scripts/package.sh" --inside "$out" "$list" "$bumped" \
  "$(id -u):$(id -g)"
rm -f "$list"
say "built in $((SECONDS - t0)) s:"
(cd "$out" && ls -1 ./*.deb ./*.dsc ./*.changes | sed 's|^\./|  |') >&2
grep -E '^[EW]: ' "$out/lintian.txt" >&2 || say "lintian ($(head -n 1 "$out/lintian.txt")): no errors, no warnings"
