#!/usr/bin/env bash
# The operator's whole run in real windows: a demo database on the test server, Xvfb with
# a window manager, both programs started as an operator starts them, driven with the
# mouse and the keyboard: operation 1, then 2.1 with its confirmation, then 3.
# Checks the database, the templates and their backups, and what the monitor showed.
# Usage: e2e_test.sh BUILD_DIR SOURCE_DIR   (env FB_TEST_ROOT: the running test server)
set -euo pipefail

build=$1
src=$2
work=$build/e2e
shots=$build/e2e-artefacts
port=$(<"$FB_TEST_ROOT/port")
demo=$work/demo
rm -rf "$work" "$shots"
mkdir -p "$work" "$shots"
# shellcheck source=scripts/lib/harness.sh
source "$src/scripts/lib/harness.sh"

# A small demo database: the conversion still logs its progress line by line.
name=$(DEMO_INVOICES=20000 "$src/scripts/create-demo-db.sh" "$demo" "$port" | tail -n 1)
start_display

# The monitor gets the database name; the console is started bare in the folder of the
# database and the templates, its default name reaching the test server through FIREBIRD.
launch mon "$demo" "$build/src/monitor/Vantrel" "$name"
window mon '^Vantrel,  Рег.№ 4711$' 30 >/dev/null || fail "the monitor's window did not appear"
launch con "$demo" env FIREBIRD="$FB_TEST_ROOT" "$build/src/console/Corvane"
main_window con 30 >/dev/null || fail "the console's window did not appear connected"
shot 01-started

run_operation() { # DOWN_PRESSES LABEL
  open_menu con >/dev/null
  for _ in $(seq "$1"); do xdotool key Down; done
  shot "$2-menu"
  xdotool key Return
}
logged() { [[ $(value "$name" "$name" "select count(*) from EURO_LOG where LOG_MSG starting with '$1';") != 0 ]]; }

log "operation 1"
run_operation 1 op1
box con 120 op1-success || fail "op1-success: no message box within 120 s"

# The keyboard skips disabled items: after operation 1, the first item down is 2.1.
log "operation 2.1"
run_operation 1 op21
box con 15 op21-confirmation alt+Cyrillic_de || fail "op21-confirmation: no message box within 15 s"
wait_for 30 logged 'Преминаване към еврото: начало' || fail "2.1 did not start"
shot op21-running
box con 300 op21-success || fail "op21-success: no message box within 300 s"

# After 2.1: 2.2, then 3.
log "operation 3"
run_operation 2 op3
box con 300 op3-success || fail "op3-success: no message box within 300 s"

# --- what the operator would check ---
[[ $(value "$name" "select CURRENCY from EURO_STATE;") == EUR ]] || fail "the database is not marked as kept in euro"
declare -A euro=([1]=613.77 [2]=21.05 [3]=68.83 [5]=1000.00 [6]=-68.83)
for id in "${!euro[@]}"; do
  got=$(value "$name" "select AMOUNT from CASH_PAYMENTS where ID = $id;")
  [[ $got == "${euro[$id]}" ]] || fail "CASH_PAYMENTS $id is $got, expected ${euro[$id]}"
done
for t in BILLBEFORE INVOICE IORDER EORDER; do
  size=$(stat -c %s "$demo/$t.fr3")
  stored=$(value "$name" "select octet_length(DESCR) from REPORTS where ID = '$t';")
  [[ $stored == "$size" ]] || fail "template $t: stored $stored bytes, the file has $size"
  hex=$(od -An -v -tx1 <"$demo/$t.fr3" | tr -d ' \n')
  same=$(value "$name" "select iif(DESCR = cast(x'$hex' as blob sub_type 0), 'same', 'differs') from REPORTS where ID = '$t';")
  [[ $same == same ]] || fail "template $t: stored content differs from the file"
done
backups=$(names_in "$demo/Backup" 2>/dev/null | grep -c '^B_' || true) # the templates' (not the kept logs)
for t in BILLBEFORE INVOICE; do
  [[ $(names_in "$demo/Backup" | grep -c "^B_${t}_[0-9]\{12\}\(_[0-9]\+\)\?\.FR3$") == 1 ]] || fail "no single backup of $t"
done
for t in IORDER EORDER; do
  [[ $(names_in "$demo/Backup" | grep -c "^B_${t}_[0-9]\{12\}\(_[0-9]\+\)\?\.FR3$") == 2 ]] || fail "$t needs two backups (operations 1 and 3)"
done
[[ $backups == 6 ]] || fail "expected 6 backups, found $backups"
# The first backup of BILLBEFORE holds the old template from the database.
grep -q 'BGN' "$demo/Backup/"B_BILLBEFORE_*.FR3 || fail "the BILLBEFORE backup does not hold the old template"

# The monitor's own view: its grid shows the procedures' lines, newest first (copied from it
# as an operator would).
monitor_shows_all() {
  monitor_rows mon "$work/monitor-rows.txt" &&
    grep -q 'Преминаване към еврото: край' "$work/monitor-rows.txt" &&
    grep -qi 'коригирани\|няма открити\|разлики' "$work/monitor-rows.txt"
}
if ! wait_for 15 monitor_shows_all; then
  cp "$work/monitor-rows.txt" "$shots/" 2>/dev/null || true
  fail "the monitor did not show the procedures' lines"
fi
grep -q 'Подготовка за въвеждане на еврото: начало' "$work/monitor-rows.txt" || fail "the monitor lost operation 1's lines"
first=$(head -n 1 "$work/monitor-rows.txt" | cut -f1)
second=$(sed -n 2p "$work/monitor-rows.txt" | cut -f1)
((first > second)) || fail "the monitor's first row is not the newest ($first, $second)"
cp "$work/monitor-rows.txt" "$shots/"
# In front, still answering and showing the lines.
monitor_rows mon "$work/monitor-rows-again.txt" || fail "the monitor's window is gone"
[[ -s $work/monitor-rows-again.txt ]] || fail "the monitor stopped showing the log"
shot 09-monitor

# Closing: Alt+И in the console (or a click on Изход), Alt+F4 (the window manager's close) in
# the monitor; both end with status 0.
close_program con
close_program mon
log "PASS (screenshots in $shots)"
