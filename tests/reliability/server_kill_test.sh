#!/usr/bin/env bash
# The database server killed (SIGKILL) under the console, as an operator might meet it:
#  1. in the middle of operation 2.1: the console reports the failure and stays usable, the
#     monitor's grid empties; with the server back the conversion proves rolled back whole,
#     and 2.1 from a newly started console converts every amount exactly once;
#  2. in the middle of a template replacement (a 200 MB BILLBEFORE.fr3): the console
#     reports it; with the server back the stored template is the old one or the new one,
#     whole, and the backup of the old one is in Backup.
# Usage: server_kill_test.sh BUILD_DIR SOURCE_DIR. Runs a server and a display of its own.
set -euo pipefail
# shellcheck source=scripts/lib/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/harness.sh"
reliability_setup server-kill "$@"
before=$(amounts "$name")
expected=$(amounts "$name" expected)
[[ $before == *"STATE BGN"* ]] || fail "the demo database is not in leva: $before"
start_display

# The server back on the database after a kill. (On a free port: while it was down, another
# server of the machine may have taken its port.)
restart_server() {
  local old=$port
  start_server "$root"
  name=${name/\/$old:/\/$port:}
}
start_programs() { # SUFFIX
  launch "mon$1" "$demo" "$build/src/monitor/Vantrel" "$name"
  main_window "mon$1" 30 >/dev/null || fail "the monitor's window did not appear"
  launch "con$1" "$demo" env FIREBIRD="$root" "$build/src/console/Corvane"
  main_window "con$1" 30 >/dev/null || fail "the console's window did not appear connected"
}
log_lines() { # TEXT: lines of the log that start with TEXT
  value "$name" "select count(*) from EURO_LOG where LOG_MSG starting with '$1';"
}
log_has() { [[ $(log_lines "$1") != 0 ]]; }

# ---- 1. killed during operation 2.1 ----
log "1. the server killed during operation 2.1"
start_programs 1
pick con1 2
box con1 10 1-confirmation alt+Cyrillic_de || fail "no confirmation for 2.1"
# Still running: the procedure has begun, converted its first rows, and not finished.
wait_for 60 log_has 'Преминаване към еврото: начало' || fail "2.1 did not start"
converting() {
  [[ $(value "$name" "select count(*) from EURO_LOG where LOG_MSG containing ': превалутирани ';") != 0 ]]
}
wait_for 60 converting || fail "2.1 converted no rows"
[[ $(log_lines 'Преминаване към еврото: начало') == 1 ]] || fail "2.1 started more than once"
[[ $(log_lines 'Преминаване към еврото: край') == 0 ]] || fail "2.1 had ended: nothing left to interrupt"
kill_server "$root"
box con1 30 1-failure-message || fail "the console showed no failure message"
alive con1 || fail "the console is gone after the server was killed"
alive mon1 || fail "the monitor is gone after the server was killed"
monitor_empty() { monitor_rows mon1 "$work/rows1.txt" && [[ ! -s $work/rows1.txt ]]; }
wait_for 15 monitor_empty || fail "the monitor still shows $(wc -l <"$work/rows1.txt") rows"
no_box mon1 1 || fail "the monitor showed a message"
# The window still answers: operation 3 reports the lost connection in its turn.
pick con1 4
box con1 15 1-next-operation || fail "the console did not answer after the failure"
# Operation 3 goes on to its templates whatever the procedure did: their failure follows.
box con1 15 1-next-operation-templates || fail "no failure of operation 3's template stage"
alive con1 || fail "the console is gone after a second operation"
shot 1-after
close_program con1
close_program mon1

restart_server
[[ $(amounts "$name") == "$before" ]] || fail "the conversion was not rolled back whole:
$(amounts "$name")
expected, as before:
$before"
log "   rolled back whole; 2.1 again from a newly started console"
start_programs 2
pick con2 2
box con2 10 1-again-confirmation alt+Cyrillic_de || fail "no confirmation for 2.1"
box con2 120 1-again-success || fail "2.1 did not end"
[[ $(amounts "$name") == "$expected" ]] || fail "2.1 after the restart converted wrongly:
$(amounts "$name")
expected:
$expected"
close_program con2

# ---- 2. killed during a template replacement ----
log "2. the server killed while operation 1 replaces a 200 MB template"
digest() { "$build/tests/reliability/blob_digest" "$name" "$1"; }
old=$(digest BILLBEFORE)
head -c 200M /dev/urandom >"$demo/BILLBEFORE.fr3"
new="$(stat -c %s "$demo/BILLBEFORE.fr3") $(md5sum <"$demo/BILLBEFORE.fr3" | cut -d' ' -f1)"
launch con3 "$demo" env FIREBIRD="$root" "$build/src/console/Corvane"
main_window con3 30 >/dev/null || fail "the console's window did not appear connected"
pick con3 1
box con3 180 2-procedure-success || fail "operation 1's procedure stage did not end"
# The template stage begins with BILLBEFORE: its backup, then the 200 MB copy into the database.
backed_up() { compgen -G "$demo/Backup/B_BILLBEFORE_*" >/dev/null; }
wait_for 10 backed_up || fail "no backup of BILLBEFORE was made"
# Well into the copy: the database has grown by 20 MB of it.
db_size() { stat -c %s "$demo/Tarvel.FDB"; }
size_before=$(db_size)
copying() { (($(db_size) > size_before + 20 * 1024 * 1024)); }
wait_for 30 copying || fail "the database did not grow with the template's copy"
kill_server "$root"
box con3 30 2-failure-message || fail "the console showed no failure message"
# A failed post is reported by the replacement itself and the stage goes on: at most one more.
box con3 5 2-failure-message-2 || true
no_box con3 3 || fail "more than two messages after one lost connection"
alive con3 || fail "the console is gone after the server was killed"
alive mon2 || fail "the monitor is gone after the server was killed"
close_program con3
close_program mon2

restart_server
stored=$(digest BILLBEFORE)
backup=$(ls "$demo/Backup/"B_BILLBEFORE_*)
[[ $(wc -l <<<"$backup") == 1 ]] || fail "expected one backup of BILLBEFORE: $backup"
backup_digest="$(stat -c %s "$backup") $(md5sum <"$backup" | cut -d' ' -f1)"
[[ $backup_digest == "$old" ]] || fail "the backup ($backup_digest) is not the old template ($old)"
if [[ $stored == "$old" ]]; then
  log "   the stored template is the old one, whole ($stored); the backup holds it"
elif [[ $stored == "$new" ]]; then
  log "   the stored template is the new one, whole ($stored); the backup holds the old one"
else
  fail "the stored template ($stored) is neither the old one ($old) nor the new one ($new)"
fi
# Nothing else was touched: the templates after BILLBEFORE were not reached.
# (Besides the log that each console's start keeps there.)
[[ $(names_in "$demo/Backup" | grep -c '^B_') == 1 ]] || fail "backups beyond BILLBEFORE: $(ls "$demo/Backup")"
rm -f "$demo/BILLBEFORE.fr3"
log "PASS (screenshots in $work/shots)"
