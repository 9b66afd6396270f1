#!/usr/bin/env bash
# Builds the Debian packages corvane, vantrel and corvane-demo from a Release build:
#   scripts/package.sh            -> build/packages/*.deb
# Installs what it needs first, like the other scripts, and can be run again and again.
# Environment: PACKAGE_BUILD_DIR (the Release tree, default build/release) and
# PACKAGE_OUT_DIR (where the packages go, default build/packages).
#
# Each package is the install component of the same name (cmake/Install.cmake) laid out
# under /usr, plus the Debian files: copyright, changelog, control and md5sums. The
# programs' Depends come from their shared-library dependencies (dpkg-shlibdeps) plus what
# they load at run time.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
release=${PACKAGE_BUILD_DIR:-$root/build/release}
out=${PACKAGE_OUT_DIR:-$root/build/packages}
debian=$root/resources/linux/debian
readonly MAINTAINER="The Corvane and Vantrel developers <maintainers@corvane.org>"

"$root/scripts/install-deps.sh"

# Debian's hardening flags (stack protector, fortified functions, read-only relocations
# bound at start), without -g: the programs are stripped. Source paths are mapped to '.'.
buildflag() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cxxflags="$(buildflag CPPFLAGS) $(buildflag CXXFLAGS | sed -E 's/(^| )-g( |$)/ /; s/-ffile-prefix-map=[^ ]*//')"
config=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr
  "-DCMAKE_CXX_FLAGS=$cxxflags -ffile-prefix-map=$root=."
  "-DCMAKE_EXE_LINKER_FLAGS=$(buildflag LDFLAGS)")
if [[ -z ${CMAKE_CXX_COMPILER_LAUNCHER:-} ]] && command -v ccache >/dev/null 2>&1; then
  config+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$release" "${config[@]}" >/dev/null
cmake --build "$release" -j"$(nproc 2>/dev/null || echo 2)" --target Corvane Vantrel

arch=$(dpkg --print-architecture)
# The changelog's date and the files' times: those of the sources' last commit, so that a
# rebuild of the same sources gives the same packages.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)
fi
export SOURCE_DATE_EPOCH
changelog_date=$(date -R -d "@$SOURCE_DATE_EPOCH")
version_of() { awk -v p="$1" '$1 == p { print $2 }' "$release/package-versions.txt"; }

# Laid out the way dpkg-shlibdeps expects: debian/control beside each package's root
# debian/NAME.
stage=$release/deb-stage
rm -rf "$stage"
mkdir -p "$stage/debian" "$out"
printf 'Source: corvane\n\nPackage: corvane\nArchitecture: any\n\nPackage: vantrel\nArchitecture: any\n' \
  >"$stage/debian/control"

# The ELF files of package NAME, relative to the stage.
elf_files() {
  (cd "$stage" && find "debian/$1" -type f -perm -u+x -exec sh -c 'head -c 4 "$1" | grep -q ELF' _ {} \; -print)
}

# Depends of the ELF files of package NAME, as dpkg-shlibdeps computes them.
shlib_depends() {
  local -a elves=()
  mapfile -t elves < <(elf_files "$1")
  ((${#elves[@]})) || return 0
  (cd "$stage" && dpkg-shlibdeps -O -e"${elves[@]}") | sed -n 's/^shlibs:Depends=//p'
}

# join_depends COMPUTED EXTRA...: the computed list, then each extra one whose package is
# not already named in it.
join_depends() {
  local list=$1 extra name
  shift
  for extra in "$@"; do
    name=${extra%% *}
    if ! grep -qE "(^|, )$name( |,|$)" <<<"$list"; then
      list=${list:+$list, }$extra
    fi
  done
  echo "$list"
}

# stage_package NAME COMPONENT: lays the package's files out under its root.
stage_package() {
  local name=$1 component=$2
  local pkgroot=$stage/debian/$name
  DESTDIR=$pkgroot cmake --install "$release" --component "$component" >/dev/null
  mkdir -p "$pkgroot/DEBIAN"
  # Stripped as Debian's own packages are.
  local elf
  while read -r elf; do
    strip --remove-section=.comment --remove-section=.note --strip-unneeded "$stage/$elf"
  done < <(elf_files "$name")
  find "$pkgroot/usr/share/man" -type f -name '*.[1-9]' -exec gzip -9n {} +

  local doc=$pkgroot/usr/share/doc/$name
  install -D -m 0644 "$debian/copyright" "$doc/copyright"
  printf '%s (%s) unstable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
    "$name" "$(version_of "$name")" "$(version_of "$name")" "$MAINTAINER" "$changelog_date" |
    gzip -9n >"$doc/changelog.gz"
  chmod 0644 "$doc/changelog.gz"

  find "$pkgroot" -type d -exec chmod 0755 {} +
  chmod -R go-w "$pkgroot"
  find "$pkgroot" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# finish_package NAME ARCH RELATIONS: writes the control data and builds the package.
finish_package() {
  local name=$1 pkg_arch=$2 relations=$3
  local pkgroot=$stage/debian/$name version
  version=$(version_of "$name")
  [[ -n $version ]] || { echo "package.sh: no version for $name" >&2; exit 1; }
  {
    echo "Package: $name"
    echo "Version: $version"
    echo "Architecture: $pkg_arch"
    echo "Maintainer: $MAINTAINER"
    echo "Installed-Size: $(du -sk --apparent-size "$pkgroot/usr" | cut -f1)"
    printf '%s\n' "$relations"
    echo "Section: misc"
    echo "Priority: optional"
    echo "Description: $(cat "$debian/$name.description")"
  } >"$pkgroot/DEBIAN/control"
  (cd "$pkgroot" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$pkgroot/DEBIAN/md5sums"
  chmod 0644 "$pkgroot/DEBIAN/control" "$pkgroot/DEBIAN/md5sums"

  rm -f "$out/${name}"_*.deb
  dpkg-deb --root-owner-group -Zxz --build "$pkgroot" "$out/${name}_${version}_${pkg_arch}.deb" >/dev/null
  echo "$out/${name}_${version}_${pkg_arch}.deb"
}

# The programs load the Firebird client library themselves (libfbclient.so.2 with the
# interfaces of Firebird 3), and Qt's Bulgarian translations give the message boxes'
# standard buttons their Bulgarian texts.
runtime_depends=("libfbclient2 (>= 3.0)" qt6-translations-l10n)
for program in corvane vantrel; do
  stage_package "$program" "$program"
  shlibs=$(shlib_depends "$program")
  [[ -n $shlibs ]] || { echo "package.sh: no shared-library dependencies found for $program" >&2; exit 1; }
  [[ $program == corvane ]] && other=vantrel || other=corvane
  finish_package "$program" "$arch" "Depends: $(join_depends "$shlibs" "${runtime_depends[@]}")
Suggests: $other, corvane-demo"
done
stage_package corvane-demo demo
finish_package corvane-demo all 'Depends: firebird3.0-utils
Recommends: corvane, vantrel
Suggests: firebird3.0-server'
