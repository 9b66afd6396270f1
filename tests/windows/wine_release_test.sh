#!/usr/bin/env bash
# The Windows release as an office installs it, under Wine in a prefix of its own, on Xvfb
# with a window manager: the installer run silently; both programs started from where it put
# them, in a writable work folder and without a client library (none for Windows can be had
# here); then the uninstaller, which must leave nothing it installed. Screenshots are kept in
# BUILD_DIR/wine-artefacts/.
#   - the version as the executable's own resources give it ("Corvane --version");
#   - the console: caption "Corvane", maximised at its first activation, no write warning in
#     a writable folder and no "chk.tmp" left there; "&Изход" alone on its menu bar (a click
#     on it ends the console with status 0);
#   - the write warning over the console where "chk.tmp" exists, the file left as it was;
#   - the monitor: caption "Vantrel", maximised; ended by the session's end (wineboot).
# Usage: wine_release_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$build/wine-release
shots=$build/wine-artefacts
rm -rf "$work" "$shots"
mkdir -p "$work" "$shots"
# shellcheck source=scripts/lib/harness.sh
source "$src/scripts/lib/harness.sh"
# shellcheck source=tests/windows/wine_harness.sh
source "$src/tests/windows/wine_harness.sh"

release_installer

# What each executable carries: the icon MAINICON, nine 32-bit images from 256 pixels (that one
# as PNG) down to 16; the manifest, themed controls and no elevation.
for exe in Corvane Vantrel; do
  binary=$build/release/Corvane-$version/$exe.exe
  wrestool -x --type=14 --name=MAINICON "$binary" >"$work/$exe.ico" || fail "$exe.exe has no icon MAINICON"
  sizes=$(icotool -l "$work/$exe.ico" | sed -n 's/.*--width=\([0-9]*\).*--bit-depth=\([0-9]*\).*/\1x\2/p' | tr '\n' ' ')
  expect "$exe.exe: MAINICON's images" "256x32 128x32 96x32 72x32 64x32 48x32 32x32 24x32 16x32 " "$sizes"
  wrestool -x --raw --type=3 --name=1 "$binary" >"$work/$exe.256" || fail "$exe.exe has no first icon image"
  first=$(head -c 4 "$work/$exe.256" | tail -c 3)
  expect "$exe.exe: the 256-pixel image is a PNG" PNG "$first"
  manifest=$(wrestool -x --raw --type=24 "$binary")
  expect_contains "$exe.exe: manifest, common controls 6" 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' "$manifest"
  expect_contains "$exe.exe: manifest, asInvoker" 'level="asInvoker" uiAccess="false"' "$manifest"
done

wine_prefix
# What the prefix holds before: the uninstaller must bring it back to this.
files_of_prefix >"$work/before.txt"

start_display

log "installing silently: $(basename "$installer")"
wine "$installer" /S || fail "the installer ended with status $?"
wineserver -w
home="$drive/Program Files/Corvane"
for file in Corvane.exe Vantrel.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll plugins/platforms/qwindows.dll \
  translations/qtbase_bg.qm uninstall.exe; do
  [[ -f $home/$file ]] || fail "the installer did not install $file"
done
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Corvane"
for link in Corvane.lnk Vantrel.lnk; do
  [[ -f $menu/$link ]] || fail "no Start-menu shortcut $link"
done
ok "installed in C:\\Program Files\\Corvane, with its Start-menu shortcuts"

# The version from the executable's resources, not from a constant of the build.
answer=$(cd "$home" && wine ./Corvane.exe --version | tr -d '\r')
expect "Corvane's version from its resources" "Corvane $version" "$answer"

# A program started from the installed folder, its current folder DIR; NAME for the harness.
start_program() { # NAME EXE DIR
  launch "$1" "$3" wine "$home/$2"
}
two_windows_titled() { [[ $(windows_titled "$1" | wc -l) -eq 2 ]]; }

# ---- the console in a writable folder: no warning, nothing left behind
mkdir -p "$work/office"
start_program console Corvane.exe "$work/office"
wait_for 60 one_window_titled Corvane || fail "the console showed no window"
console=$(windows_titled Corvane)
wait_for 20 maximised "$console" || fail "the console was not maximised at its first activation"
sleep 2 # a warning would be up by now
two_windows_titled Corvane && fail "a write warning in a writable folder"
[[ ! -e $work/office/chk.tmp ]] || fail "the probe left chk.tmp behind"
shot console
ok "console: caption Corvane, maximised, no warning, no chk.tmp left"
# The menu bar holds "&Изход" alone: a click on its first item ends the console (were
# "Обработки" there, first, the click would open it instead).
focus "$console"
left=$(xwininfo -id "$console" | sed -n 's/^ *Absolute upper-left X: *//p')
top=$(xwininfo -id "$console" | sed -n 's/^ *Absolute upper-left Y: *//p')
xdotool mousemove --sync $((left + 25)) $((top + 11)) click 1
wait_for 20 ended console || fail "a click on the menu bar's first item did not end the console"
expect "the console's exit status" 0 "$(<"$work/console.rc")"

# ---- the warning where chk.tmp exists, the file left as it was
mkdir -p "$work/held"
printf 'not ours\r\n' >"$work/held/chk.tmp"
before=$(stat -c '%s %Y' "$work/held/chk.tmp")
start_program warned Corvane.exe "$work/held"
wait_for 60 two_windows_titled Corvane || fail "no write warning where chk.tmp exists"
shot warning
expect "chk.tmp left as it was" "$before" "$(stat -c '%s %Y' "$work/held/chk.tmp")"
expect "chk.tmp's content" "not ours" "$(tr -d '\r' <"$work/held/chk.tmp")"
xdotool key --clearmodifiers Return
wait_for 20 one_window_titled Corvane || fail "Return did not close the warning"
wineserver -k
wait_for 20 ended warned || fail "the warned console did not end"

# ---- the monitor; the session's end ends it
start_program monitor Vantrel.exe "$work/office"
wait_for 60 one_window_titled Vantrel || fail "the monitor showed no window"
monitor=$(windows_titled Vantrel)
wait_for 20 maximised "$monitor" || fail "the monitor was not maximised at its first activation"
shot monitor
ok "monitor: caption Vantrel, maximised"
wine wineboot --end-session >/dev/null 2>&1 || true
wait_for 30 ended monitor || fail "the session's end did not end the monitor"
ok "the session's end ended the monitor (status $(<"$work/monitor.rc"))"
wineserver -k 2>/dev/null || true
wineserver -w

# ---- the uninstaller: nothing it installed is left
wine "$home/uninstall.exe" /S || fail "the uninstaller ended with status $?"
wineserver -w
files_of_prefix >"$work/after.txt"
if ! diff -u "$work/before.txt" "$work/after.txt" >"$work/left.diff"; then
  fail "the uninstaller left or removed files: $(grep '^[-+]\./' "$work/left.diff" | head -n 20)"
fi
grep -l 'Corvane' "$WINEPREFIX"/*.reg && fail "the uninstaller left registry entries"
ok "uninstalled: the prefix holds what it held before"
checks_done
