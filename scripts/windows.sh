#!/usr/bin/env bash
# The Windows release, cross-built on Debian: both programs for Windows 10 and 11, x86-64,
# with Debian 13's MinGW-w64, against Qt built from Debian 13's own qt6-base source, in the
# Debian 13 root of scripts/debian-root.sh; then tested under Debian 13's Wine.
#
#   scripts/windows.sh [STEP...]   STEP: qt, build, release, test (default: all four, in order)
#
#   qt       Qt for Windows (Core, Gui, Widgets, Test, the Windows platform plugin and style)
#            in the root's /opt/qt6-mingw, built once and again only when Debian's source
#            version or this script's build options change (about 25 minutes on two cores);
#            with CORVANE_QT_ARCHIVE=DIR, unpacked from an archive there whose stamp matches
#   build    the CMake preset "windows" in build-windows/: programs and their tests
#   release  build-windows/release/: the folder Corvane-VERSION that `cmake --install` makes
#            (cmake/WindowsRelease.cmake), CPack's installer Corvane-VERSION-setup.exe and zip
#            Corvane-VERSION-windows-x86_64.zip of it, and Corvane-VERSION-debug-symbols.zip
#   test     the test preset "windows": the Qt Test programs under Wine, and the installed
#            programs in real windows (tests/windows/wine_release_test.sh), also against a
#            private server through the client bridge that it builds first in
#            build-windows/client-bridge/ (tests/windows/client-bridge/, a test fixture only);
#            then the data layer's server tests again on a 3.0 server
set -euo pipefail
project=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd -P)
prog=$(basename "$0")
release=trixie
qt_prefix=/opt/qt6-mingw
say() { echo "$prog: $*" >&2; }
die() { say "$*"; exit 1; }

steps=("$@")
((${#steps[@]})) || steps=(qt build release test)
for step in "${steps[@]}"; do
  [[ $step =~ ^(qt|build|release|test)$ ]] || die "unknown step '$step' (qt, build, release, test)"
done

# From the machine: the root is made or brought up to date, and the steps run inside it.
if [[ ${CORVANE_RELEASE_ROOT:-} != "$release" ]]; then
  "$project/scripts/debian-root.sh" ensure "$release"
  exec "$project/scripts/debian-root.sh" run "$release" "$project/scripts/windows.sh" "${steps[@]}"
fi

# The cross tools, Wine and the installer's maker, beside the project's own packages.
# The 32-bit C compiler makes a test's 32-bit DLL, the client a 64-bit program cannot load.
# Wine's own tools and Python build the tests' client bridge, a Winelib library.
windows_packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  gcc-mingw-w64-i686-posix wine wine64 nsis icoutils dpkg-dev xz-utils
  wine64-tools libwine-dev python3)
install_windows_packages() {
  local missing=() p
  for p in "${windows_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  say "installing ${missing[*]}"
  apt-get update -qq || die "apt-get update failed"
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
    die "apt-get install failed for: ${missing[*]}"
}

# Qt's configuration. Only what the programs and their tests use is built: no sql, network,
# dbus, printing, concurrent or xml; the third-party libraries Qt bundles, so that nothing but
# Qt's own DLLs and MinGW's run time ships. Debian's repack removed src/3rdparty/wintab, hence
# no tablet events. OpenGL stays on: 6.8's Windows platform plugin does not compile without.
qt_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_UNITY_BUILD=ON
  -DFEATURE_tabletevent=OFF -DFEATURE_stack_clash_protection=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_icu=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
  -DFEATURE_system_doubleconversion=OFF
)

# The source version and what the build is made of: a change of either builds Qt afresh.
qt_stamp() {
  local version
  version=$(apt-cache showsrc qt6-base 2>/dev/null | sed -n 's/^Version: //p' | sort -V | tail -n 1)
  [[ -n $version ]] || return 1
  echo "qt6-base $version $(printf '%s\n' "${qt_options[@]}" | cat - "$project/cmake/mingw-w64-x86_64.cmake" | sha256sum | cut -c1-16)"
}

# unpack_qt_archive DIR STAMP: Qt for Windows from an archive of a prefix this step built
# before (DIR holds the .tar.xz, its .sha256 and the prefix's stamp), used only when its stamp
# is STAMP and its sum checks; otherwise it says why and Qt is built. CI passes one in: on a
# fresh machine it saves the build, 3,649 s of the run's 4,465 (1,517 s with the machine free).
unpack_qt_archive() {
  local dir=$1 stamp=$2 sums archive
  sums=$(find "$dir" -maxdepth 1 -name 'qt6-mingw-*.tar.xz.sha256' | sort | tail -n 1)
  if [[ ! -f $dir/stamp || -z $sums ]]; then
    say "no Qt archive in $dir (a stamp and a .tar.xz.sha256): building Qt"
    return 1
  fi
  if [[ $(<"$dir/stamp") != "$stamp" ]]; then
    say "the Qt archive in $dir is of '$(<"$dir/stamp")', not '$stamp': building Qt"
    return 1
  fi
  archive=$dir/$(awk 'NR == 1 { print $2 }' "$sums")
  if ! (cd "$dir" && sha256sum --check --quiet --strict "${sums##*/}") >&2; then
    say "the Qt archive $archive does not match its sum: building Qt"
    return 1
  fi
  local start=$SECONDS
  rm -rf "$qt_prefix.tmp"
  mkdir -p "$qt_prefix.tmp"
  if ! tar -xJf "$archive" -C "$qt_prefix.tmp" ||
    [[ $(cat "$qt_prefix.tmp/.corvane-stamp" 2>/dev/null) != "$stamp" ]]; then
    rm -rf "$qt_prefix.tmp"
    say "the Qt archive $archive did not unpack to a prefix of '$stamp': building Qt"
    return 1
  fi
  rm -rf "$qt_prefix"
  mv "$qt_prefix.tmp" "$qt_prefix"
  say "Qt for Windows ($stamp) unpacked from $archive in $((SECONDS - start)) s"
}

step_qt() {
  if ! grep -qs '^Types:.*deb-src' /etc/apt/sources.list.d/corvane-sources.sources; then
    local mirror
    mirror=$(sed -n 's/^deb \[[^]]*\] \([^ ]*\) .*/\1/p' /etc/apt/sources.list | head -n 1)
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$mirror" "$release" >/etc/apt/sources.list.d/corvane-sources.sources
    apt-get update -qq || die "apt-get update failed"
  fi
  local stamp
  stamp=$(qt_stamp) || die "no qt6-base source package in the root's sources"
  if [[ $(cat "$qt_prefix/.corvane-stamp" 2>/dev/null) == "$stamp" ]]; then
    say "Qt for Windows is built ($stamp)"
    return 0
  fi
  [[ -n ${CORVANE_QT_ARCHIVE:-} ]] && unpack_qt_archive "$CORVANE_QT_ARCHIVE" "$stamp" && return 0
  local work=/var/tmp/corvane-qt start=$SECONDS
  say "building Qt for Windows ($stamp) in $qt_prefix: about 25 minutes on two cores"
  rm -rf "$work" "$qt_prefix"
  mkdir -p "$work/source" "$qt_prefix/lib/cmake"
  # Qt's toolchain file records this one's path: a copy in the prefix outlives any checkout.
  cp "$project/cmake/mingw-w64-x86_64.cmake" "$qt_prefix/lib/cmake/mingw-w64-x86_64.cmake"
  (cd "$work/source" && apt-get source -qq qt6-base >"$work/source.log" 2>&1) ||
    die "apt-get source qt6-base failed (log: $work/source.log)"
  local source
  source=$(find "$work/source" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  cmake -S "$source" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt_prefix/lib/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" "${qt_options[@]}" >"$work/configure.log" 2>&1 ||
    { tail -n 30 "$work/configure.log" >&2; die "configuring Qt failed (log: $work/configure.log)"; }
  cmake --build "$work/build" --parallel "$(nproc)" >"$work/build.log" 2>&1 ||
    { grep -m 20 -B 2 -A 8 'FAILED\|error:' "$work/build.log" >&2 || tail -n 30 "$work/build.log" >&2
      die "building Qt failed (log: $work/build.log)"; }
  cmake --install "$work/build" >"$work/install.log" 2>&1 || die "installing Qt failed (log: $work/install.log)"
  echo "$stamp" >"$qt_prefix/.corvane-stamp"
  rm -rf "$work"
  say "Qt for Windows built in $((SECONDS - start)) s: $(du -sh "$qt_prefix" | cut -f1) in $qt_prefix"
}

step_build() {
  [[ -f $qt_prefix/.corvane-stamp ]] || die "no Qt for Windows in $qt_prefix: run '$prog qt' first"
  cd "$project"
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake --preset windows "${launcher[@]}" >/dev/null
  cmake --build --preset windows -j"$(nproc)"
}

step_release() {
  local build=$project/build-windows version
  [[ -f $build/CPackConfig.cmake ]] || die "no $build/CPackConfig.cmake: run '$prog build' first"
  # Installed from an up-to-date build only: what it installs is what was built last.
  (cd "$project" && cmake --build --preset windows -j"$(nproc)" >/dev/null) || die "the build is not up to date and does not build"
  version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
  rm -rf "$build/release"
  cmake --install "$build" --prefix "$build/release/Corvane-$version" >"$build/release-install.log" ||
    { cat "$build/release-install.log" >&2; die "installing the release folder failed"; }
  cpack --config "$build/CPackConfig.cmake" -B "$build/release" >"$build/release-cpack.log" ||
    { cat "$build/release-cpack.log" >&2; die "cpack failed"; }
  rm -rf "$build/release/_CPack_Packages"
  (cd "$build/release/symbols" && cmake -E tar cf "../Corvane-$version-debug-symbols.zip" --format=zip "Corvane-$version")
  rm -rf "$build/release/symbols"
  # What ships, then the artefacts, in bytes.
  (cd "$build/release/Corvane-$version" && find . -type f -printf '%12s  %P\n' | LC_ALL=C sort -k2)
  (cd "$build/release" && find . -maxdepth 1 -type f -printf '%12s  %P\n' | LC_ALL=C sort -k2)
}

step_test() {
  cd "$project"
  # Qt's offscreen platform, on which the widget tests run, reads its fonts from Qt's own
  # folder: a Windows Qt ships none.
  if [[ ! -d $qt_prefix/lib/fonts ]]; then
    mkdir -p "$qt_prefix/lib/fonts.tmp"
    cp /usr/share/fonts/truetype/dejavu/*.ttf "$qt_prefix/lib/fonts.tmp/"
    mv "$qt_prefix/lib/fonts.tmp" "$qt_prefix/lib/fonts"
  fi
  # No Windows build of the Firebird client can be had here: the tests that reach a server
  # load this Winelib library in its place, which forwards to Debian's libfbclient.so.2.
  "$project/tests/windows/client-bridge/build.sh" "$project/build-windows/client-bridge"
  ctest --preset windows
  # The data layer's server tests again on a 3.0 server (the bridge's client is 4.0), as the
  # Linux matrix runs its database tests on both.
  FB_VERSION=3.0 ctest --preset windows -R '^windows_data_'
}

install_windows_packages
for step in "${steps[@]}"; do
  "step_$step"
done
