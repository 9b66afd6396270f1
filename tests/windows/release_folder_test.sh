#!/usr/bin/env bash
# The release folder's check (cmake/WindowsReleaseCheck.cmake) on the folder that
# `cmake --install` made, as it is and with each fault it is there for put in a copy:
# the office's client library or a test's stand-in for it shipped, a DLL nothing imports, an
# import not shipped, debug information left in, a stray file.
# Usage: release_folder_test.sh BUILD_DIR SOURCE_DIR NOT_A_CLIENT.dll OBJDUMP OBJCOPY
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
not_a_client=$3
objdump=$4
objcopy=$5
work=$build/release-folder
rm -rf "$work"
mkdir -p "$work"
# shellcheck source=scripts/lib/harness.sh
source "$src/scripts/lib/harness.sh"

version=$(sed -n 's/^set(CORVANE_FILE_VERSION \([0-9.]*\))$/\1/p' "$src/CMakeLists.txt")
made=$build/release/Corvane-$version
[[ -f $made/Corvane.exe ]] || fail "no release folder $made: run scripts/windows.sh release first"

check() { # DIR: the check's last line, "passed" when it passes
  local out
  if out=$(cmake -DDIR="$1" -DOBJDUMP="$objdump" -P "$src/cmake/WindowsReleaseCheck.cmake" 2>&1); then
    echo passed
  else
    # The message, whose lines CMake wraps, as one line.
    sed -n '/^CMake Error/,/^Call Stack/{/^CMake Error/d;/^Call Stack/d;p}' <<<"$out" | tr -s ' \n' '  ' | sed 's/^ //;s/ $//'
  fi
}
expect "the folder as made" passed "$(check "$made")"

# Each case: NAME|WHAT THE CHECK SAYS|the change, run in the copy's folder.
cases=(
  "the client library|shipped gds32.dll is a client library's name|cp '$not_a_client' gds32.dll"
  "a client library bridge (Winelib, no PE file)|shipped fbclient.dll is a client library's name|cp /bin/true fbclient.dll"
  "a DLL that is no PE file|bridge.dll is not an x86-64 Windows binary|cp /bin/true bridge.dll"
  "a DLL nothing imports|shipped not_a_client.dll is imported by nothing shipped|'$objcopy' --strip-debug '$not_a_client' not_a_client.dll"
  "an import not shipped|shipped Corvane.exe imports qt6gui.dll, which is not shipped|rm Qt6Gui.dll"
  "debug information left in|shipped Corvane.exe still holds debug information|cp '$build/src/console/Corvane.exe' ."
  "no link to the debug information|Vantrel.exe has no link to its debug information|'$objcopy' --remove-section .gnu_debuglink Vantrel.exe"
  "a plugin not named|shipped plugins/styles/x.dll should not be there|mkdir -p plugins/styles && cp plugins/platforms/qwindows.dll plugins/styles/x.dll"
  "a stray file|shipped notes.txt should not be there|touch notes.txt"
  "the translation missing|translations/qtbase_bg.qm is missing|rm translations/qtbase_bg.qm"
)
n=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name says change <<<"$entry"
  n=$((n + 1))
  copy=$work/$n/Corvane-$version
  mkdir -p "$work/$n"
  cp -a "$made" "$copy"
  (cd "$copy" && eval "$change") || fail "$name: the change failed"
  expect_contains "$name" "$says" "$(check "$copy")"
done
checks_done
