#!/usr/bin/env bash
# Runs a program of the Windows build under Wine, as CMake's cross-compiling emulator does
# for every test: Qt's DLLs and MinGW's run time are found through WINEPATH, and the Wine
# prefix is the build's own (made on first use, under a lock, for tests may run side by side).
#   wine-run.sh PROGRAM.exe [ARG...]
set -euo pipefail
project=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../.." && pwd -P)
qt_prefix=${CORVANE_WINDOWS_QT:-/opt/qt6-mingw}
export WINEPREFIX=${WINEPREFIX:-$project/build-windows/wineprefix}
# shellcheck source=scripts/windows/wine-env.sh
source "$project/scripts/windows/wine-env.sh"

runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
path=$(winepath -w "$qt_prefix/bin" 2>/dev/null || true)
export WINEPATH="$path;Z:${runtime//\//\\};Z:\\usr\\x86_64-w64-mingw32\\lib"

if [[ ! -f $WINEPREFIX/.corvane-ready ]]; then
  mkdir -p "$WINEPREFIX"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [[ ! -f $WINEPREFIX/.corvane-ready ]]; then
    wineboot -i >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.corvane-ready"
  fi
  flock -u 9
fi
exec wine "$@"
