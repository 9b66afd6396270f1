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
#     line on top of its grid, newest first, as the operator copies them;
#   - the monitor on a log whose messages are UTF8: a line that code page 1251 lacks shown
#     exact; the order chosen with a click on a heading kept across ticks; the log saved with
#     Ctrl+S through the system's save dialog, whole, in that order, as UTF-8;
#   - the console's operations 1, 2.1 and 2.2 (each confirmed), 3, each answered by a box
#     (screenshots): the amounts in euro, the templates replaced, each old one backed up whole
#     in Backup\; 2.2 after 2.1 refused by the server (its box shows the Bulgarian prefix);
#   - operation 3 again while another Windows program holds IORDER.fr3 open without sharing:
#     its second box tells of LoadReport's failure, the stored template and the backups as
#     they were;
#   - both closed: status 0, no attachment left on the server;
#   - the console started in a folder with Cyrillic letters and a space, on the database
#     there: connected, and the server names its attachment by that very path; then the
#     session's end (wineboot --end-session) while its operation 2.1 runs: the console ends,
#     and the conversion is rolled back whole on the server;
#   - the client found through the registry's default instance (C:\Firebird\fbclient.dll), none
#     beside the programs: connected; then the session's end while the console is idle: it
#     ends with status 0, detached.
# Usage: wine_database_test.sh BUILD_DIR SOURCE_DIR HOLD_FILE.exe
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
hold_file=$3
work=$build/wine-database
shots=$build/wine-database-artefacts
"$src/scripts/fb-server.sh" stop "$work/fb" >/dev/null 2>&1 || true
rm -rf "$work" "$shots"
mkdir -p "$work" "$shots"
# shellcheck source=scripts/lib/harness.sh
source "$src/scripts/lib/harness.sh"
# shellcheck source=tests/windows/wine_harness.sh
source "$src/tests/windows/wine_harness.sh"

release_installer
bridge=$build/client-bridge/gds32.dll
[[ -f $bridge ]] || fail "no client bridge $bridge: scripts/windows.sh test builds it"

start_server "$work/fb"
demo=$work/demo
name=$(DEMO_INVOICES=2000 "$src/scripts/create-demo-db.sh" "$demo" "$port" 2>"$work/demo.err" | tail -n 1) ||
  fail "the demo database could not be made: $(cat "$work/demo.err")"
# What the Windows programs are given: the server by name, the file as the server sees it.
database=localhost/$port:$demo/Tarvel.FDB
log_line() { isqlq "$name" "execute procedure EURO_LOG_WRITE('$1');" >>"$work/isql.log"; }

wine_prefix
start_display
wine "$installer" /S || fail "the installer ended with status $?"
wineserver -w
home="$drive/Program Files/Corvane"
cp "$bridge" "$home/gds32.dll"

# connected_console NAME WHERE: waits for the console started as NAME (by launch) to show
# its connected caption, maximised at its first activation, and keeps its screenshot
# NAME-connected; sets `console`. WHERE says, on failure, what it was to connect to.
connected_console() {
  wait_for 60 one_window_titled 'Corvane,  Рег.№ 4711' || {
    shot "$1-not-connected"
    fail "the console showed no window 'Corvane,  Рег.№ 4711' on $2: $(windows_titled 'Corvane.*' | xargs -r -n 1 xdotool getwindowname)"
  }
  console=$(windows_titled 'Corvane,  Рег.№ 4711')
  wait_for 20 maximised "$console" || fail "the console was not maximised at its first activation"
  sleep 2 # painted in full
  shot "$1-connected"
}

# ---- the console: connected; the last run's log kept, then emptied
left_over='Прекъсната обработка: ред 17 от 40'
log_line "$left_over"
launch console "$demo" wine "$home/Corvane.exe" "$database"
connected_console console "$database"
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
# shown: the grid holds the messages `expected`, in its order.
shown() { [[ $(copied) == "$expected" ]]; }
expected=""
for message in "${messages[@]}"; do
  log_line "$message"
  expected=$message${expected:+$'\n'}$expected
  wait_for 20 shown || fail "the monitor's grid did not show '$message' on top: $(copied | tr '\n' '|')"
done
sleep 1
shot monitor-grid
ok "monitor: each of ${#messages[@]} lines on top of its grid as it was written, newest first"

# Each program is closed as an operator closes it (Alt+F4): it detaches and ends with 0.
# shellcheck disable=SC2016 # MON$ is the server's name for its monitoring tables
attached() { value "$name" 'select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection and MON$REMOTE_PROTOCOL is not null;'; }
# shellcheck disable=SC2016 # the same
no_attachment_on() { [[ $(value "$1" 'select count(*) from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection and MON$REMOTE_PROTOCOL is not null;') == 0 ]]; }
close_window() { # NAME WINDOW
  focus "$2"
  xdotool key --clearmodifiers alt+F4
  wait_for 30 ended "$1" || fail "$1 did not end when its window was closed"
  expect "$1's exit status" 0 "$(<"$work/$1.rc")"
}
expect "both programs attached to the server" 2 "$(attached)"
# The monitor closed first: the console's menus and boxes are then the only windows on top.
close_window monitor "$monitor"

# ---- the monitor over a log whose messages are UTF8 (a database of its own): a line the code
# page lacks, the order the operator chose kept across ticks, the log saved with Ctrl+S
utf8=$work/utf8
mkdir -p "$utf8"
utf8_name=localhost/$port:$utf8/LOG.FDB
isql-fb -q -user SYSDBA -password plumdrake >>"$work/isql.log" 2>&1 <<SQL || fail "the UTF8 log database could not be made"
create database '$utf8_name' default character set WIN1251;
create table FIRMA (ID integer, NAME varchar(100), GRAD varchar(50));
create table EURO_LOG (LOG_ID integer not null primary key,
  LOG_MSG varchar(4000) character set UTF8, LOG_TS timestamp);
commit;
SQL
utf8_line() { isqlq "$utf8_name" "insert into EURO_LOG values ($1, '$2', '2025-03-01 10:00:0$1'); commit;" >>"$work/isql.log"; }
isqlq "$utf8_name" "insert into FIRMA values (4711, 'Нотариус', 'Пловдив'); commit;" >>"$work/isql.log"
utf8_line 1 'Начало на превалутирането'
launch utf8_monitor "$utf8" wine "$home/Vantrel.exe" "$utf8_name"
wait_for 60 one_window_titled 'Vantrel,  Рег.№ 4711' || fail "the monitor on the UTF8 log showed no window"
monitor=$(windows_titled 'Vantrel,  Рег.№ 4711')
wait_for 20 maximised "$monitor" || fail "the monitor on the UTF8 log was not maximised"
lacking='Müller café, Ελλάδα – ü'
utf8_line 2 "$lacking"
expected=$lacking$'\n''Начало на превалутирането'
wait_for 20 shown || fail "the monitor did not show the UTF8 line on top: $(copied | tr '\n' '|')"
ok "monitor: a UTF8 line that code page 1251 lacks, with its characters exact"
# Oldest first: a click on LOG_ID's heading (the grid's first column, under the filter field);
# a line written then goes to the bottom, at the next tick and the ones after it.
focus "$monitor"
xdotool mousemove --window "$monitor" 30 45 click 1
expected='Начало на превалутирането'$'\n'$lacking
wait_for 10 shown || fail "a click on LOG_ID's heading did not put the oldest line first: $(copied | tr '\n' '|')"
utf8_line 3 'Край: всичко е наред'
expected=$expected$'\n''Край: всичко е наред'
wait_for 20 shown || fail "the new line did not come last in the order chosen: $(copied | tr '\n' '|')"
sleep 4.5 # two ticks more
expect "the order chosen, two ticks later" "$expected" "$(copied)"
shot utf8-oldest-first
ok "monitor: the order chosen kept across ticks, the new line last"
# Ctrl+S: the save dialog offers EURO_LOG_<date>_<time>.txt in the work folder; Return takes it.
focus "$monitor"
xdotool key ctrl+s
wait_for 20 one_window_titled 'Запиши дневника като' || fail "Ctrl+S opened no dialog 'Запиши дневника като'"
dialog=$(windows_titled 'Запиши дневника като')
sleep 1 # drawn in full
shot utf8-save-dialog
focus "$dialog"
xdotool key Return
saved_file() { find "$utf8" -maxdepth 1 -name 'EURO_LOG_????-??-??_??-??-??.txt' | grep -q .; }
wait_for 20 saved_file || fail "the log was not saved in the work folder: $(names_in "$utf8" | tr '\n' ' ')"
printf 'LOG_ID\tLOG_MSG\tLOG_TS\n1\t%s\t01.03.2025 10:00:01\n2\t%s\t01.03.2025 10:00:02\n3\t%s\t01.03.2025 10:00:03\n' \
  'Начало на превалутирането' "$lacking" 'Край: всичко е наред' >"$work/expected-log.txt"
saved=$(find "$utf8" -maxdepth 1 -name 'EURO_LOG_*.txt')
if cmp -s "$work/expected-log.txt" "$saved"; then
  ok "the saved log: every line in the grid's order, as UTF-8"
else
  not_ok "the saved log: every line in the grid's order, as UTF-8"
  diff "$work/expected-log.txt" "$saved" >&2 || true
fi
close_window utf8_monitor "$monitor"

# ---- the console's four operations from its menu: 1, 2.1 (Yes), 2.2 (Yes), 3
# The templates as stored before, to compare their backups with.
isqlq "$name" 'recreate table OLD_REPORTS (ID varchar(31), DESCR blob sub_type 0); commit;
insert into OLD_REPORTS select ID, DESCR from REPORTS; commit;' >>"$work/isql.log"
# A menu is a window of its own that the window manager does not frame.
unframed() {
  local id
  for id in $(xdotool search --all --onlyvisible --name '' 2>/dev/null); do
    if xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes'; then echo "$id"; fi
  done
}
menu_shown() { [[ $(unframed | sort) != "$before_menu" ]]; }
# operate DOWNS: "Обработки" opened with the mouse, then DOWNS presses of Down (the keyboard
# skips disabled items) and Return.
operate() {
  local deadline=$((SECONDS + 20))
  before_menu=$(unframed | sort)
  until menu_shown; do
    ((SECONDS < deadline)) || fail "the console's menu did not open"
    focus "$console"
    xdotool mousemove --window "$console" 45 10 click 1
    wait_for 3 menu_shown || true
  done
  for _ in $(seq "$1"); do xdotool key Down; done
  xdotool key Return
}
# answer LABEL KEY SECONDS: waits for the console's box (titled "Corvane"), keeps its
# screenshot, answers it with KEY until it is gone.
answer() {
  local id
  wait_for "$3" one_window_titled Corvane || fail "$1: no box within $3 s"
  id=$(windows_titled Corvane)
  sleep 0.5 # drawn in full
  shot "$1"
  box_gone() { ! windows_titled Corvane | grep -qx "$id"; }
  for _ in 1 2 3 4 5; do
    focus "$id"
    xdotool key --clearmodifiers "$2"
    wait_for 4 box_gone && return 0
  done
  fail "$1: the box did not close"
}
operate 1
answer op1-success Return 120
operate 1
answer op21-confirmation alt+Cyrillic_de 15
answer op21-success Return 300
operate 1
answer op22-confirmation alt+Cyrillic_de 15
answer op22-server-error Return 60
operate 2
answer op3-success Return 300
ok "operations 1, 2.1, 2.2 and 3 each answered with a box"

expect "kept in euro" EUR "$(value "$name" 'select CURRENCY from EURO_STATE;')"
declare -A euro=([1]=613.77 [2]=21.05 [3]=68.83 [5]=1000.00 [6]=-68.83)
for id in "${!euro[@]}"; do
  expect "CASH_PAYMENTS $id in euro" "${euro[$id]}" "$(value "$name" "select AMOUNT from CASH_PAYMENTS where ID = $id;")"
done
hex_of() { od -An -v -tx1 <"$1" | tr -d ' \n'; }
for t in BILLBEFORE INVOICE IORDER EORDER; do
  expect "template $t stored as its file" same \
    "$(value "$name" "select iif(DESCR = cast(x'$(hex_of "$demo/$t.fr3")' as blob sub_type 0), 'same', 'differs') from REPORTS where ID = '$t';")"
done
# Operation 1 backs up the four, operation 3 IORDER and EORDER again: each backup whole, the
# first of each the template as it was stored before.
for t in BILLBEFORE:1 INVOICE:1 IORDER:2 EORDER:2; do
  mapfile -t files < <(find "$demo/Backup" -name "B_${t%:*}_*.FR3" | sort)
  expect "backups of ${t%:*}" "${t#*:}" "${#files[@]}"
  ((${#files[@]})) || continue
  expect "the first backup of ${t%:*} is the old template" same \
    "$(value "$name" "select iif(DESCR = cast(x'$(hex_of "${files[0]}")' as blob sub_type 0), 'same', 'differs') from OLD_REPORTS where ID = '${t%:*}';")"
done
expect "no partial backup left" "" "$(find "$demo/Backup" -name '.*' -type f)"


# ---- a template held open without sharing by another program: operation 3 fails at it
cp "$demo/IORDER.fr3" "$work/IORDER.stored"
printf 'changed since\r\n' >>"$demo/IORDER.fr3"
launch holder "$demo" wine "$hold_file" IORDER.fr3 "$(winepath -w "$work/held")" "$(winepath -w "$work/release")"
wait_for 30 test -e "$work/held" || fail "the other program did not take IORDER.fr3"
operate 2
# The procedure's success first; then the template stage's failure.
answer op3-held-procedure Return 60
answer op3-held-template Return 60
expect "IORDER as stored before" same \
  "$(value "$name" "select iif(DESCR = cast(x'$(hex_of "$work/IORDER.stored")' as blob sub_type 0), 'same', 'differs') from REPORTS where ID = 'IORDER';")"
for t in IORDER EORDER; do
  expect "no new backup of $t" 2 "$(find "$demo/Backup" -name "B_${t}_*.FR3" | wc -l)"
done
touch "$work/release"
wait_for 20 ended holder || fail "the other program did not let IORDER.fr3 go"

close_window console "$console"
expect "no attachment left on the server" 0 "$(attached)"

# ---- a database in a folder with Cyrillic letters, named on the command line; the console
# started in that folder
cyrillic="$work/Кантора Пловдив"
cyrillic_name=$(DEMO_INVOICES=200 "$src/scripts/create-demo-db.sh" "$cyrillic" "$port" 2>"$work/demo.err" | tail -n 1) ||
  fail "the demo database in a Cyrillic folder could not be made: $(cat "$work/demo.err")"
launch cyrillic "$cyrillic" wine "$home/Corvane.exe" "localhost/$port:$cyrillic/Tarvel.FDB"
connected_console cyrillic "$cyrillic/Tarvel.FDB"
# shellcheck disable=SC2016 # MON$ is the server's name for its monitoring tables
expect "the server's name of the console's attachment" "$cyrillic/Tarvel.FDB" \
  "$(isqlq "$cyrillic_name" 'set heading off; select MON$ATTACHMENT_NAME from MON$ATTACHMENTS
     where MON$ATTACHMENT_ID <> current_connection and MON$REMOTE_PROTOCOL is not null;' |
    sed -e 's/ *$//' -e '/^$/d')"

# ---- the session's end during operation 2.1 there: cancelled on the server, rolled back whole
# The conversion's last table made slow at its first update (the harness's TEST_SPIN, on the
# database there): it spins for 60 s once, and notes, committed at once, that it began.
name=$cyrillic_name install_test_spin
name=$cyrillic_name slow_payments
isqlq "$cyrillic_name" "update TEST_SLOW set DELAY_MS = 60000; commit;" >"$work/slow.log"
amounts_before=$(amounts "$cyrillic_name")
spinning() { [[ $(value "$cyrillic_name" 'select count(*) from TEST_SPINS;') == 1 ]]; }
converted_some() {
  [[ $(value "$cyrillic_name" "select count(*) from EURO_LOG where LOG_MSG containing 'превалутирани';") != 0 ]]
}
operate 2
answer cyrillic-op21-confirmation alt+Cyrillic_de 15
wait_for 60 spinning || fail "2.1 did not reach its last table"
converted_some || fail "2.1 had converted nothing before its last table: nothing to roll back"
shot cyrillic-op21-running
ended_at=$SECONDS
wine wineboot --end-session >/dev/null 2>&1 || true
wait_for 30 ended cyrillic || fail "the session's end did not end the console during 2.1"
ok "the session's end ended the console during 2.1 in $((SECONDS - ended_at)) s (status $(<"$work/cyrillic.rc"))"
wait_for 20 no_attachment_on "$cyrillic_name" || fail "the server kept the console's attachment"
expect "2.1 rolled back whole on the server" "$amounts_before" "$(amounts "$cyrillic_name")"

# ---- the client found through the registry's default instance, not beside the programs;
# then the session's end while the program is idle
rm -f "$home/gds32.dll"
instance="$drive/Firebird"
mkdir -p "$instance"
cp "$bridge" "$instance/fbclient.dll"
wine reg add 'HKLM\SOFTWARE\Firebird Project\Firebird Server\Instances' /v DefaultInstance /t REG_SZ \
  /d 'C:\Firebird' /f /reg:64 >/dev/null 2>&1 || fail "the default instance could not be registered"
wineserver -w
launch registered "$demo" wine "$home/Corvane.exe" "$database"
connected_console registered "$database, through the registered instance's client"
ok "console: connected through C:\\Firebird\\fbclient.dll, the registry's default instance"
ended_at=$SECONDS
wine wineboot --end-session >/dev/null 2>&1 || true
wait_for 30 ended registered || fail "the session's end did not end the idle console"
expect "the idle console's exit status at the session's end" 0 "$(<"$work/registered.rc")"
wait_for 20 no_attachment_on "$name" || fail "the server kept the idle console's attachment"
ok "the session's end ended the idle console in $((SECONDS - ended_at)) s, detached"
checks_done
