#!/usr/bin/env bash
# Builds and checks the Debian packages corvane, vantrel and corvane-demo for one or more
# Debian releases with Debian's own tools, each in a clean root of that release:
#   sbuild       builds the source package and the packages; the release's lintian must
#                report no error and no warning (scripts/lib/sbuild.conf);
#   piuparts     installs them with only their Depends, purges them, installs the same
#                packages one version lower and upgrades them, and purges again: nothing
#                may be left behind;
#   autopkgtest  runs the packages' own tests (debian/tests) on the installed packages.
#
#   scripts/package.sh [--build-only | --check-only] [RELEASE...]
#
# RELEASE: bookworm (Debian 12) or trixie (Debian 13); default: this machine's release.
# --build-only runs sbuild alone; --check-only runs piuparts and autopkgtest on the
# packages built before. Results in build/packages/RELEASE/: the .dsc, .tar.xz,
# .deb, .buildinfo and .changes, sbuild's log (with lintian's tags), piuparts.log and
# autopkgtest/ (one log per test). The clean roots are tarballs made by mmdebstrap,
# kept in $CORVANE_ROOTS (default /var/cache/corvane-roots) and made again after a week
# or when the Build-Depends change. Needs root (piuparts), and the Debian mirror.
set -euo pipefail
root=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd -P)
prog=$(basename "$0")
# shellcheck source=scripts/lib/debian-roots.sh
source "$root/scripts/lib/debian-roots.sh"

build_only=0 check_only=0
releases=()
for arg; do
  case $arg in
    --build-only) build_only=1 ;;
    --check-only) check_only=1 ;;
    bookworm | trixie) releases+=("$arg") ;;
    *) die "usage: $prog [--build-only | --check-only] [bookworm|trixie]..." ;;
  esac
done
# shellcheck source=/dev/null
((${#releases[@]})) || releases=("$(. /etc/os-release && echo "$VERSION_CODENAME")")
((EUID == 0)) || die "needs root: piuparts works as root, sbuild and autopkgtest as root's subordinate ids"
for tool in sbuild mmdebstrap piuparts autopkgtest dpkg-scanpackages; do
  command -v "$tool" >/dev/null || die "$tool is missing: run scripts/install-deps.sh"
done
# sbuild's and autopkgtest's unshare modes map the ids of the calling user to subordinate
# ones: root needs a range of its own, given once, though two runs (CI's lanes) may start at once.
mkdir -p /run/lock
(
  flock 9
  grep -q '^root:' /etc/subuid || usermod --add-subuids 100000-165535 --add-subgids 100000-165535 root
) 9>/run/lock/corvane-package-subids.lock
pick_mirror

# tarball FILE KEY MMDEBSTRAP-ARG...: FILE made by mmdebstrap (unshare mode) unless it is
# there, under a week old and made with the same KEY.
tarball() {
  local file=$1 key=$2
  shift 2
  if [[ -f $file && $(cat "$file.key" 2>/dev/null) == "$key" && -n $(find "$file" -mtime -7) ]]; then
    return 0
  fi
  say "making ${file##*/} with mmdebstrap"
  mkdir -p "${file%/*}"
  # dpkg without fsync in the roots (written to their dpkg.cfg.d): they are thrown away.
  mmdebstrap --mode=unshare --dpkgopt=force-unsafe-io "$@" "${file%/*}/new-${file##*/}" "$mirror" \
    >"$file.log" 2>&1 || { tail -n 20 "$file.log" >&2; die "mmdebstrap failed (log: $file.log)"; }
  mv "${file%/*}/new-${file##*/}" "$file"
  echo "$key" >"$file.key"
}

# Times of the steps, printed at the end.
times=()
timed() {
  local name=$1 t0=$SECONDS
  shift
  "$@"
  times+=("$name $((SECONDS - t0)) s")
}

# The packages' Build-Depends without versions: they are in sbuild's root beforehand.
build_depends=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$root/debian/control" | sed '$d' |
  sed 's/^Build-Depends://; s/([^)]*)//g' | tr -d ' \n' | sed 's/,$//')
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)

# sbuild's root: build-essential, the Build-Depends and lintian, which sbuild would
# otherwise install on every build; not compressed, for it is unpacked on every build.
# piuparts and autopkgtest start from a minimal one (piuparts reads gzip only).
release_roots() {
  ((check_only)) || tarball "$roots/sbuild-$1.tar" "$build_depends" --variant=buildd \
    --include="$build_depends,lintian" "$1"
  ((build_only)) || tarball "$roots/base-$1.tar.gz" minbase --variant=minbase "$1"
}

build() {
  local release=$1 out=$2 src
  # The source package: the files git tracks and new ones it does not ignore.
  src=$(mktemp -d)
  mkdir "$src/corvane-$version"
  git -C "$root" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [[ -e $root/$f ]] && printf '%s\0' "$f"; done |
    tar -C "$root" --null -T - -cf - | tar -C "$src/corvane-$version" -xf -
  (cd "$src" && dpkg-source -q -b "corvane-$version" >/dev/null)
  local attempt
  for attempt in 1 2; do
    say "$release: sbuild (log: $out/build.log)"
    SBUILD_CONFIG=$root/scripts/lib/sbuild.conf DEB_BUILD_OPTIONS="parallel=$(nproc)" sbuild --chroot-mode=unshare \
      --chroot="$roots/sbuild-$release.tar" --dist="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Distribution)" --arch-all --source --run-lintian \
      --no-run-piuparts --no-run-autopkgtest --no-apt-distupgrade --build-dir="$out" \
      --nolog "$src/corvane_$version.dsc" >"$out/build.log" 2>&1 && break
    # What went wrong comes before sbuild's summary, which names the stage it failed in.
    grep -E '^(E: |W: |bad exit status|tar: |Failed |Can.t |copy\(\) failed)|error:|\*\*\*' "$out/build.log" | cut -c1-240 | awk '!seen[$0]++' | tail -n 20 >&2 || true
    sed -n '/^| Summary/,$p' "$out/build.log" | grep -E '^(Fail-Stage|Status):' >&2 || true
    # sbuild leaves the root it unpacked for a session it could not start.
    sed -n 's|^Unpacking .* to \(/.*/tmp\.sbuild\.[^/]*\)\.\.\.$|\1|p' "$out/build.log" | xargs -r rm -rf --
    # Before the build starts, sbuild unpacks its root into a new folder of /tmp: should that
    # fail (the disk busy or short for a moment), a second attempt starts from nothing.
    if ((attempt == 1)) && grep -q '^Fail-Stage: create-session' "$out/build.log"; then
      mv "$out/build.log" "$out/build-1.log"
      say "$release: sbuild could not set up its root (log: $out/build-1.log); $(df -h --output=avail /tmp | tail -n 1 | tr -d ' ') free in /tmp; trying once more"
      continue
    fi
    rm -rf "$src"
    die "$release: sbuild failed (log: $out/build.log)"
  done
  rm -rf "$src"
  grep -E '^Lintian: ' "$out/build.log" >&2 || true
}

# previous DIR OUT: the packages of DIR, each one version lower, as an apt repository in OUT.
# piuparts' upgrade test installs the version apt knows, then the files given; it skips the
# test when apt knows none, and no option of its takes the older version as files. Our
# packages are in no Debian archive, so this repository is the older version (1.7 CPU-s).
previous() {
  local deb tree v
  rm -rf "$2"
  mkdir -p "$2"
  for deb in "$1"/{corvane,vantrel,corvane-demo}_*.deb; do
    tree=$(mktemp -d)
    dpkg-deb -R "$deb" "$tree"
    v=$(sed -n 's/^Version: //p' "$tree/DEBIAN/control")
    v=$(awk -F. -v OFS=. '$NF > 0 { $NF = $NF - 1; print; next } { print $0 "~1" }' <<<"$v")
    sed -i "s/^Version: .*/Version: $v/" "$tree/DEBIAN/control"
    dpkg-deb --root-owner-group -b "$tree" "$2/" >/dev/null
    rm -rf "$tree"
  done
  (cd "$2" && dpkg-scanpackages . >Packages 2>/dev/null)
}

piuparts_check() {
  local release=$1 out=$2
  previous "$out" "$out/previous"
  say "$release: piuparts (log: $out/piuparts.log)"
  # /var/cache/debconf/tmp.ci/ is apt's scratch folder for the templates of the packages
  # it installs (Debian 13's apt leaves it empty), none of ours: newer piuparts know it.
  piuparts --basetgz="$roots/base-$release.tar.gz" --distribution="$release" --mirror="$mirror main" \
    --ignore=/var/cache/debconf/tmp.ci/ \
    --bindmount="$out/previous" --extra-repo="deb [trusted=yes] file://$out/previous ./" \
    --log-file="$out/piuparts.log" --warn-on-debsums-errors \
    "$out"/{corvane,vantrel,corvane-demo}_*.deb >/dev/null 2>&1 ||
    { tail -n 30 "$out/piuparts.log" >&2; die "$release: piuparts failed (log: $out/piuparts.log)"; }
  grep -E '^[0-9.ms]+ INFO: PASS: ' "$out/piuparts.log" | sed 's/^[0-9.ms]* INFO: /  /' >&2 || true
}

autopkgtest_check() {
  local release=$1 out=$2 rc=0
  say "$release: autopkgtest (logs: $out/autopkgtest/)"
  rm -rf "$out/autopkgtest"
  # The testbed shares this machine's network: no system service may start in it (the
  # Firebird server package's own would take port 3050); the tests start what they need.
  autopkgtest --output-dir="$out/autopkgtest" \
    --setup-commands='printf "#!/bin/sh\nexit 101\n" >/usr/sbin/policy-rc.d; chmod 755 /usr/sbin/policy-rc.d' \
    --setup-commands='apt-get update' \
    "$out/corvane_${version}_$arch.changes" -- unshare --release="$release" \
    --tarball="$roots/base-$release.tar.gz" >"$out/autopkgtest.log" 2>&1 || rc=$?
  sed -n '/@@@@@@@@@@@@@@@@@@@@ summary/,$p' "$out/autopkgtest.log" >&2
  # 2: a test was skipped; 4 and above: a failure.
  ((rc == 0)) || die "$release: autopkgtest failed with status $rc (log: $out/autopkgtest.log)"
}

for release in "${releases[@]}"; do
  out=$root/build/packages/$release
  timed "$release roots" release_roots "$release"
  if ((!check_only)); then
    rm -rf "$out"
    mkdir -p "$out"
    timed "$release sbuild" build "$release" "$out"
  fi
  if ((!build_only)); then
    timed "$release piuparts" piuparts_check "$release" "$out"
    timed "$release autopkgtest" autopkgtest_check "$release" "$out"
  fi
done
say "done: ${times[*]}"
