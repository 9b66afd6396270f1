#!/usr/bin/env bash
# The installed Windows programs against a real server, under Wine, on Xvfb with a window
# manager: a private Firebird server on the loopback and a demo database on it; the release
# installed silently; the client bridge (build-windows/client-bridge/, a Winelib library that
# forwards to Debian's client) put beside the programs as gds32.dll, where an office puts
# its client. Screenshots are kept in BUILD_DIR/wine-database-artefacts/.
#   - the console started in the work folder with the database named on its command line
#     (localhost/PORT:/path): connected, its caption with the firm's number, the last run's
#     log (Cyrillic, WIN1251 on the wire) kept in Backup\ and emptied from the database;
#   - the monitor on the same database while lines are written to the log one by one: each
#     line on top of its grid, newest first, as the operator copies them.
# Usage: wine_database_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$build/wine-database
shots=$build/wine-database-artefacts
"$src/scripts/fb-server.sh" stop "$work/fb" >/dev/null 2>&1 || true
rm -rf "$work" "$shots"
mkdir -p "$work" "$shots"
# shellcheck source=scripts/lib/harness.sh
source "$src/scripts/lib/harness.sh"

version=$(sed -n 's/^set(CORVANE_FILE_VERSION \([0-9.]*\))$/\1/p' "$src/CMakeLists.txt")
installer=$build/release/Corvane-$version-setup.exe
[[ -f $installer ]] || fail "no installer $installer: run scripts/windows.sh release first"
bridge=$build/client-bridge/gds32.dll
[[ -f $bridge ]] || fail "no client bridge $bridge: scripts/windows.sh test builds it"

start_server "$work/fb"
demo=$work/demo
name=$(DEMO_INVOICES=2000 "$src/scripts/create-demo-db.sh" "$demo" "$port" 2>"$work/demo.err" | tail -n 1) ||
  fail "the demo database could not be made: $(cat "$work/demo.err")"
# What the Windows programs are given: the server by name, the file as the server sees it.
database=localhost/$port:$demo/Tarvel.FDB
log_line() { isqlq "$name" "execute procedure EURO_LOG_WRITE('$1');" >>"$work/isql.log"; }

export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe,winemenubuilder.exe=d"
wineboot -i >/dev/null 2>&1
wineserver -w
start_display
harness_on_exit() { wineserver -k 2>/dev/null || true; }
wine "$installer" /S || fail "the installer ended with status $?"
wineserver -w
home="$WINEPREFIX/drive_c/Program Files/Corvane"
cp "$bridge" "$home/gds32.dll"

windows_titled() { xdotool search --all --onlyvisible --name "^$1\$" 2>/dev/null || true; }
one_window_titled() { [[ $(windows_titled "$1" | wc -l) -eq 1 ]]; }

# ---- the console: connected; the last run's log kept, then emptied
left_over='Прекъсната обработка: ред 17 от 40'
log_line "$left_over"
launch console "$demo" wine "$home/Corvane.exe" "$database"
wait_for 60 one_window_titled 'Corvane,  Рег.№ 4711' || {
  shot console-not-connected
  fail "the console showed no window 'Corvane,  Рег.№ 4711': $(windows_titled 'Corvane.*' | xargs -r -n 1 xdotool getwindowname)"
}
console=$(windows_titled 'Corvane,  Рег.№ 4711')
wait_for 20 maximised "$console" || fail "the console was not maximised at its first activation"
sleep 2 # painted in full
shot console-connected
ok "console: connected, caption 'Corvane,  Рег.№ 4711'"
kept=$(find "$demo/Backup" -name 'EURO_LOG_*.tsv' 2>/dev/null)
[[ -n $kept ]] || fail "the console kept no log of the last run in Backup"
expect_contains "the kept log holds the last run's line" "$left_over" "$(cat "$kept")"
expect "the log emptied on connecting" 0 "$(value "$name" 'select count(*) from EURO_LOG;')"

# ---- the monitor over a log that grows while it runs
launch monitor "$demo" wine "$home/Vantrel.exe" "$database"
wait_for 60 one_window_titled 'Vantrel,  Рег.№ 4711' || fail "the monitor showed no window 'Vantrel,  Рег.№ 4711'"
monitor=$(windows_titled 'Vantrel,  Рег.№ 4711')
wait_for 20 maximised "$monitor" || fail "the monitor was not maximised at its first activation"
# The grid's rows as the operator copies them (Ctrl+A, Ctrl+C): LOG_ID, LOG_MSG, LOG_TS.
copied() {
  focus "$monitor"
  printf 'nothing' | xclip -selection clipboard -i >/dev/null 2>&1
  xdotool key ctrl+a ctrl+c ctrl+Home
  sleep 0.5
  xclip -selection clipboard -o 2>/dev/null | tr -d '\r' | cut -f 2
}
messages=('Начало на превалутирането' 'Таблица TARIFF: 12 реда' 'Таблица INVOICES – готово' 'Край: всичко е наред')
expected=""
for message in "${messages[@]}"; do
  log_line "$message"
  expected=$message${expected:+$'\n'}$expected
  shown() { [[ $(copied) == "$expected" ]]; }
  wait_for 20 shown || fail "the monitor's grid did not show '$message' on top: $(copied | tr '\n' '|')"
done
sleep 1
shot monitor-grid
ok "monitor: each of ${#messages[@]} lines on top of its grid as it was written, newest first"

# ---- both closed as an operator closes them: each detaches from the server and ends with 0
# shellcheck disable=SC2016 # MON$ is the server's name for its monitoring tables
attached() { value "$name" 'select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection and MON$REMOTE_PROTOCOL is not null;'; }
expect "both programs attached to the server" 2 "$(attached)"
for program in monitor console; do
  [[ $program == monitor ]] && window=$monitor || window=$console
  focus "$window"
  xdotool key --clearmodifiers alt+F4
  wait_for 30 ended "$program" || fail "$program did not end when its window was closed"
  expect "$program's exit status" 0 "$(<"$work/$program.rc")"
done
expect "no attachment left on the server" 0 "$(attached)"
checks_done
