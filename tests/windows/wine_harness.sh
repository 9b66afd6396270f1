# shellcheck shell=bash
# Sourced by the tests of the Windows release, after scripts/lib/harness.sh (which sets
# `src`; the test sets `build` and `work`): the release's installer, a Wine prefix of the
# test's own, and windows found by their titles.

# release_installer: sets `version` (Corvane's file version) and `installer`, the installer
# that scripts/windows.sh release made; fails the test when there is none.
release_installer() {
  version=$(sed -n 's/^set(CORVANE_FILE_VERSION \([0-9.]*\))$/\1/p' "${src:?}/CMakeLists.txt")
  installer=${build:?}/release/Corvane-$version-setup.exe
  [[ -f $installer ]] || fail "no installer $installer: run scripts/windows.sh release first"
}

# wine_prefix: a new prefix in $work/prefix, set up as scripts/windows/wine-env.sh says, its
# drive C: in `drive`; Wine's server is ended at exit.
wine_prefix() {
  export WINEPREFIX=${work:?}/prefix
  # shellcheck source=scripts/windows/wine-env.sh
  source "$src/scripts/windows/wine-env.sh"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  drive=$WINEPREFIX/drive_c
  # shellcheck disable=SC2317 # run by the harness at exit
  harness_on_exit() { wineserver -k 2>/dev/null || true; }
}

# files_of_prefix: what the prefix holds, less its temporary files and Windows' own folder
# (what an uninstaller must bring it back to).
files_of_prefix() {
  (cd "$drive" && find . -path './users/*/AppData/Local/Temp' -prune -o -path './windows' -prune -o -print | LC_ALL=C sort)
}

windows_titled() { xdotool search --all --onlyvisible --name "^$1\$" 2>/dev/null || true; }
one_window_titled() { [[ $(windows_titled "$1" | wc -l) -eq 1 ]]; }
