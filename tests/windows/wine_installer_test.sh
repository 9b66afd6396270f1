#!/usr/bin/env bash
# The installer's command line and upgrades, under Wine in a prefix of its own:
#   - /WORKDIR that is no full path: refused with status 2, nothing installed;
#   - the work folder by default: the installation folder, where the Start-menu shortcuts
#     start the programs (their "Start in", read from the .lnk files);
#   - /WORKDIR and /D: the shortcuts start in that work folder;
#   - a newer version over an older one, with no arguments: it goes where the older one is,
#     with its work folder, after the older one's own uninstaller removed the older files
#     (one that the newer does not ship is gone), and the office's files are kept;
#   - the uninstaller after that upgrade: nothing it or the older one installed is left, the
#     work folder and the office's files are.
# The older installer is made here by CPack from the release folder, with a lower version
# and one file more.
# Also the installers' version resources, and the size "Apps and features" shows.
# Usage: wine_installer_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$build/wine-installer
rm -rf "$work"
mkdir -p "$work"
# shellcheck source=scripts/lib/harness.sh
source "$src/scripts/lib/harness.sh"
# shellcheck source=tests/windows/wine_harness.sh
source "$src/tests/windows/wine_harness.sh"

release_installer
folder=$build/release/Corvane-$version
[[ -d $folder ]] || fail "no release folder $folder: run scripts/windows.sh release first"

older_version=${version%%.*}.0.0.0
[[ $older_version != "$version" ]] || fail "version $version has no lower one of the form a.0.0.0"
mkdir -p "$work/older-only"
printf 'shipped by %s only\r\n' "$older_version" >"$work/older-only/retired.txt"
log "making the installer of $older_version"
# Fast compression: this one is only for the test.
cpack --config "$build/CPackConfig.cmake" -G NSIS -B "$work/older" \
  -D CPACK_PACKAGE_VERSION="$older_version" -D CPACK_NSIS_COMPRESSOR=zlib \
  -D "CPACK_INSTALLED_DIRECTORIES=$folder;.;$work/older-only;." >"$work/older.log" 2>&1 ||
  fail "cpack made no older installer: $(tail -n 20 "$work/older.log")"
older=$work/older/Corvane-$older_version-setup.exe

# pe_version FILE: the file version in FILE's version resource, from its fixed part, which
# starts with the signature FEEF04BD and holds the four numbers as 16-bit little-endian
# words in the order b a, d c.
pe_version() {
  local bytes
  bytes=$(wrestool -x --raw -t 16 "$1" 2>/dev/null | od -An -v -tx1 | tr -s ' \n' '  ') || true
  [[ $bytes =~ \ bd\ 04\ ef\ fe\ ..\ ..\ ..\ ..\ (..)\ (..)\ (..)\ (..)\ (..)\ (..)\ (..)\ (..)\  ]] || return 0
  local m=("${BASH_REMATCH[@]:1}")
  echo "$((16#${m[3]}${m[2]})).$((16#${m[1]}${m[0]})).$((16#${m[7]}${m[6]})).$((16#${m[5]}${m[4]}))"
}
expect "the installer's version resource" "$version" "$(pe_version "$installer")"
expect "the older installer's version resource" "$older_version" "$(pe_version "$older")"

wine_prefix
files_of_prefix >"$work/before.txt"
start_display

# run_installer EXE ARG...: the installer or uninstaller, waited for; its status printed.
run_installer() {
  local status=0
  wine "$@" >/dev/null 2>&1 || status=$?
  wineserver -w
  echo "$status"
}

# lnk_working_dir FILE: a shell link's "Start in" (its StringData WORKING_DIR, Unicode):
# after the 76-byte header, the item ID list and the link info if the flags say so, then the
# strings NAME, RELATIVE_PATH, WORKING_DIR each there if its flag is set.
lnk_working_dir() {
  local file=$1 flags pos=76 bit n
  u16() { od -An -tu2 -j "$1" -N 2 "$file" | tr -d ' '; }
  u32() { od -An -tu4 -j "$1" -N 4 "$file" | tr -d ' '; }
  flags=$(u32 20)
  ((flags & 0x80)) || fail "$file: not a Unicode shell link"
  ((flags & 0x1)) && pos=$((pos + 2 + $(u16 $pos)))
  ((flags & 0x2)) && pos=$((pos + $(u32 $pos)))
  for bit in 0x4 0x8 0x10; do
    ((flags & bit)) || continue
    n=$(u16 $pos)
    if ((bit == 0x10)); then
      tail -c +$((pos + 3)) "$file" | head -c $((2 * n)) | iconv -f UTF-16LE -t UTF-8
      return
    fi
    pos=$((pos + 2 + 2 * n))
  done
}
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Corvane"
expect_start_in() { # NAME WINDOWS_PATH
  local link
  for link in Corvane Vantrel; do
    [[ -f $menu/$link.lnk ]] || { not_ok "$1: no shortcut $link.lnk"; continue; }
    expect "$1: $link.lnk starts in" "$2" "$(lnk_working_dir "$menu/$link.lnk")"
  done
}

# The value NAME (a string) of the installer's entry in "Apps and features".
uninstall_value() {
  wineserver -w
  awk -v name="$1" '
    /^\[/ { inside = index($0, "\\\\Uninstall\\\\Corvane]") > 0 }
    inside && index($0, "\"" name "\"=\"") == 1 {
      v = substr($0, length(name) + 5); sub(/"$/, "", v); gsub(/\\\\/, "\\", v); print v
    }' "$WINEPREFIX/system.reg"
}

# The size "Apps and features" shows, in KiB: the files' own, each rounded up at most.
estimated_size() {
  wineserver -w
  awk '/^\[/ { inside = index($0, "\\\\Uninstall\\\\Corvane]") > 0 }
    inside && index($0, "\"EstimatedSize\"=dword:") == 1 { print substr($0, 23) }' "$WINEPREFIX/system.reg"
}

# ---- /WORKDIR must be a full path
for workdir in 'Office' 'C:Office' 'Office\Sub'; do
  expect "/WORKDIR=$workdir: the installer's status" 2 "$(run_installer "$installer" /S "/WORKDIR=$workdir")"
  [[ ! -e "$drive/Program Files/Corvane" ]] || fail "/WORKDIR=$workdir: installed all the same"
done

# ---- by default the work folder is the installation folder
expect "installed by default" 0 "$(run_installer "$installer" /S)"
expect_start_in "by default" 'C:\Program Files\Corvane'
expect "by default: the work folder recorded" 'C:\Program Files\Corvane' "$(uninstall_value WorkFolder)"
bytes=$(find "$folder" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
files=$(find "$folder" -type f | wc -l)
size=$((16#$(estimated_size)))
if ((size * 1024 >= bytes && size * 1024 < bytes + 1024 * (files + 1))); then
  ok "by default: the estimated size, $size KiB for $bytes bytes"
else
  not_ok "by default: the estimated size is $size KiB for $bytes bytes in $files files"
fi
expect "uninstalled" 0 "$(run_installer "$drive/Program Files/Corvane/uninstall.exe" /S)"
files_of_prefix >"$work/after-default.txt"
diff -u "$work/before.txt" "$work/after-default.txt" >&2 || not_ok "by default: the uninstaller left or removed files"

# ---- the older version with a work folder and an installation folder of the office's own
expect "$older_version installed" 0 "$(run_installer "$older" /S '/WORKDIR=C:\Office' '/D=C:\Apps\Corvane')"
home=$drive/Apps/Corvane
[[ -f $home/Corvane.exe && -f $home/retired.txt ]] || fail "$older_version is not in C:\\Apps\\Corvane"
[[ ! -e "$drive/Program Files/Corvane" ]] || fail "/D was not taken: C:\\Program Files\\Corvane exists"
expect_start_in "$older_version, /WORKDIR" 'C:\Office'
expect "$older_version: the version in Apps and features" "$older_version" "$(uninstall_value DisplayVersion)"
# The office's files: its database in the work folder, a backup in the installation folder.
mkdir -p "$drive/Office" "$home/Backup"
printf 'database\r\n' >"$drive/Office/Tarvel.FDB"
printf 'backup\r\n' >"$home/Backup/Tarvel-1.fbk"
office_files=(./Apps ./Apps/Corvane ./Apps/Corvane/Backup ./Apps/Corvane/Backup/Tarvel-1.fbk ./Office ./Office/Tarvel.FDB)

# ---- the newer version over it, with no arguments
expect "$version installed over $older_version" 0 "$(run_installer "$installer" /S)"
[[ -f $home/Corvane.exe && -f $home/uninstall.exe ]] || fail "$version did not go where $older_version was"
[[ ! -e "$drive/Program Files/Corvane" ]] || not_ok "$version went to C:\\Program Files\\Corvane, not where $older_version was"
[[ ! -e $home/retired.txt ]] || not_ok "the file only $older_version shipped is left: the older one was not removed"
expect "the office's backup kept" backup "$(tr -d '\r' <"$home/Backup/Tarvel-1.fbk")"
expect "the office's database kept" database "$(tr -d '\r' <"$drive/Office/Tarvel.FDB")"
expect_start_in "$version over $older_version" 'C:\Office'
expect "$version: the version in Apps and features" "$version" "$(uninstall_value DisplayVersion)"
expect "$version: the installation folder recorded" 'C:\Apps\Corvane' "$(uninstall_value InstallLocation)"

# ---- the uninstaller after the upgrade: what the office put there stays, nothing else
expect "uninstalled after the upgrade" 0 "$(run_installer "$home/uninstall.exe" /S)"
files_of_prefix >"$work/after.txt"
printf '%s\n' "${office_files[@]}" | LC_ALL=C sort -m - "$work/before.txt" >"$work/expected.txt"
if diff -u "$work/expected.txt" "$work/after.txt" >"$work/left.diff"; then
  ok "after the upgrade, uninstalled: the prefix holds what it held before and the office's files"
else
  not_ok "after the upgrade, the uninstaller left or removed files: $(grep '^[-+]\./' "$work/left.diff" | head -n 20)"
fi
grep -l 'Uninstall\\\\Corvane' "$WINEPREFIX"/*.reg && not_ok "the uninstaller left its registry entry"
checks_done
