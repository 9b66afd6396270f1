#!/usr/bin/env bash
# A termination request (SIGTERM, as at the end of a session; SIGINT, Ctrl+C in the terminal
# that started it; SIGHUP) ends each program promptly at any moment, and what the server was
# doing for it is committed whole or rolled back whole:
#  1. idle, connected (the monitor between its ticks): within seconds, status 0, its
#     connection detached;
#  2. during the start-up attach to a server that does not answer (a listener on a loopback
#     address of its own that accepts and never answers): within 2 s, status 128 + signal;
#  3. while the monitor's tick waits for the server (a read that the server makes slow):
#     within 2 s, the read cancelled on the server, status 0, the connection detached;
#  4. while operation 2.1 runs in the console (its last table's first update made slow):
#     within 2 s, the conversion rolled back whole on the server;
#  5. while the console backs up a stored template and the server has stopped answering
#     (SIGSTOP): the forced end leaves no B_ file, only a temporary one, which the next
#     backup of that template removes.
# A signal that a program inherits as ignored (nohup's SIGHUP, the SIGINT of a script's
# background job) stays ignored (0.). A script's background job inherits SIGINT ignored, so
# the programs that are to take it are started with it back at its default.
# The client library catches SIGINT and SIGTERM for itself at its first attach: left to it,
# the programs would run on (for minutes, during an attach that nobody answers).
# Usage: termination_signal_test.sh BUILD_DIR SOURCE_DIR. Runs a server and a display of its own.
set -euo pipefail
# shellcheck source=scripts/lib/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/harness.sh"
DEMO_INVOICES=1000 reliability_setup termination-signal "$@"
export QT_QPA_PLATFORM=offscreen
attachments() { # PROGRAM: its attachments on the server
  value "$name" "select count(*) from MON\$ATTACHMENTS where MON\$REMOTE_PROCESS containing '$1';"
}
attached() { [[ $(attachments "$1") == "$2" ]]; }
# The monitor has ticked: its attachment holds the refresh's statement (the first read has no
# order clause).
ticked() {
  [[ $(value "$name" "select count(*) from MON\$STATEMENTS s join MON\$ATTACHMENTS a
    on a.MON\$ATTACHMENT_ID = s.MON\$ATTACHMENT_ID where a.MON\$REMOTE_PROCESS containing 'Vantrel'
    and s.MON\$SQL_TEXT containing 'order by LOG_ID desc';") != 0 ]]
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
number_of() { kill -l "$1"; }
# signal_and_time NAME SIGNAL: sends SIGNAL; the milliseconds until NAME had ended (or 10000)
signal_and_time() {
  local t0
  t0=$(now_ms)
  kill -"$2" "$(pid_of "$1")"
  wait_for 10 ended "$1" || true
  echo $(($(now_ms) - t0))
}
program_of() { [[ $1 == Vantrel ]] && echo "$build/src/monitor/Vantrel" || echo "$build/src/console/Corvane"; }

# The signal SIG is pending at PID: taken by nobody, it waits blocked.
pending() { (((0x$(awk '/^ShdPnd:/ {print $2}' "/proc/$1/status") >> ($(number_of "$2") - 1)) & 1)); }
pending_or_ended() { pending "$(pid_of "$1")" "$2" || ended "$1"; }

log "0. a signal inherited as ignored"
n=0
for signal in HUP INT; do
  n=$((n + 1))
  launch "p$n" "$demo" env --ignore-signal="$signal" "$build/src/monitor/Vantrel" "$name"
  wait_for 20 ticked || fail "the monitor did not tick"
  kill -"$signal" "$(pid_of "p$n")"
  wait_for 5 pending_or_ended "p$n" "$signal" || fail "SIG$signal neither ended the monitor nor waited"
  alive "p$n" || fail "the monitor started with SIG$signal ignored ended on SIG$signal"
  ms=$(signal_and_time "p$n" TERM)
  expect_status_0 "p$n"
  log "   SIG$signal inherited as ignored: the monitor ran on; it ended on SIGTERM after $ms ms"
done

log "1. idle and connected"
for signal in TERM INT HUP; do
  for program in Vantrel Corvane; do
    n=$((n + 1))
    if [[ $program == Vantrel ]]; then
      launch "p$n" "$demo" env --default-signal=INT "$build/src/monitor/Vantrel" "$name"
    else
      launch "p$n" "$demo" env --default-signal=INT FIREBIRD="$root" "$build/src/console/Corvane"
    fi
    wait_for 20 attached "$program" 1 || fail "$program did not connect"
    if [[ $program == Vantrel ]]; then
      wait_for 20 ticked || fail "the monitor did not tick"
    fi
    ms=$(signal_and_time "p$n" "$signal")
    ended "p$n" || fail "$program did not end on SIG$signal"
    [[ $(<"$work/p$n.rc") == 0 ]] || fail "$program ended on SIG$signal with status $(<"$work/p$n.rc")"
    [[ $(attachments "$program") == 0 ]] || fail "$program left its connection behind"
    log "   $program ended on SIG$signal after $ms ms"
  done
done

log "2. during the start-up attach to a server that does not answer"
silent=127.0.0.77
"$build/tests/reliability/silent_listener" "$silent" 120 >"$work/silent.out" 2>&1 &
track $!
wait_for 5 test -s "$work/silent.out" || fail "the silent listener did not start"
silent_port=$(head -n 1 "$work/silent.out")
accepted_count() { grep -c accepted "$work/silent.out" || true; }
accepted() { (($(accepted_count) >= $1)); }
for signal in TERM INT HUP; do
  for program in Vantrel Corvane; do
    n=$((n + 1))
    count=$(($(accepted_count) + 1))
    launch "p$n" "$demo" env --default-signal=INT "$(program_of "$program")" "$silent/$silent_port:/nowhere/Tarvel.FDB"
    wait_for 10 accepted "$count" || fail "$program did not try to attach"
    ms=$(signal_and_time "p$n" "$signal")
    ended "p$n" || {
      stacks_of "p$n"
      ps -o pid,stat,etime,cmd -p "$(pid_of "p$n")" >&2 || true
      grep Sig "/proc/$(pid_of "p$n")/status" >&2 || true
      fail "$program did not end on SIG$signal during the attach"
    }
    ((ms <= 2000)) || fail "$program took $ms ms to end on SIG$signal during the attach"
    [[ $(<"$work/p$n.rc") == $((128 + $(number_of "$signal"))) ]] ||
      fail "$program ended on SIG$signal during the attach with status $(<"$work/p$n.rc")"
    log "   $program ended on SIG$signal during the attach after $ms ms"
  done
done

install_test_spin
setup "the slow reads" "
alter table EURO_LOG add SPIN computed by ((select X from TEST_SPIN));
commit;"

log "3. while the monitor's tick waits for the server"
isqlq "$name" "insert into EURO_LOG (LOG_MSG) values ('един ред'); commit;" >/dev/null
for signal in TERM INT HUP; do
  n=$((n + 1))
  launch "p$n" "$demo" env --default-signal=INT "$build/src/monitor/Vantrel" "$name"
  wait_for 20 ticked || fail "the monitor did not tick"
  before=$(spins)
  isqlq "$name" "update TEST_SLOW set DELAY_MS = 60000; commit;" >/dev/null
  wait_for 10 spun $((before + 1)) || fail "the monitor's tick did not reach the slow read"
  ms=$(signal_and_time "p$n" "$signal")
  ended "p$n" || fail "the monitor did not end on SIG$signal while its tick waited"
  ((ms <= 2000)) || fail "the monitor took $ms ms to end on SIG$signal while its tick waited"
  [[ $(<"$work/p$n.rc") == 0 ]] || fail "the monitor ended on SIG$signal with status $(<"$work/p$n.rc")"
  wait_for 5 attached Vantrel 0 || fail "the monitor left its connection behind"
  log "   the monitor ended on SIG$signal while its tick waited, after $ms ms"
done

log "4. while operation 2.1 runs in the console"
unset QT_QPA_PLATFORM
start_display
amounts_before=$(amounts "$name")
slow_payments
converted_before_payments() {
  [[ $(value "$name" "select count(*) from EURO_LOG where LOG_MSG containing 'превалутирани';") != 0 ]]
}
n=$((n + 1))
launch "p$n" "$demo" env FIREBIRD="$root" "$build/src/console/Corvane"
main_window "p$n" 30 >/dev/null || fail "the console's window did not appear connected"
before=$(spins)
isqlq "$name" "update TEST_SLOW set DELAY_MS = 60000; commit;" >/dev/null
pick "p$n" 2
box "p$n" 10 4-confirmation alt+Cyrillic_de || fail "no confirmation for 2.1"
wait_for 60 spun $((before + 1)) || fail "2.1 did not reach the payments"
converted_before_payments || fail "2.1 had converted nothing before the payments: nothing to roll back"
shot 4-converting
ms=$(signal_and_time "p$n" TERM)
ended "p$n" || fail "the console did not end on SIGTERM during 2.1"
((ms <= 2000)) || fail "the console took $ms ms to end on SIGTERM during 2.1"
# 0 when the cancelled conversion was rolled back before the second was out; 143 when the
# rollback took longer and the server finished it after the program had gone.
status=$(<"$work/p$n.rc")
[[ $status == 0 || $status == 143 ]] || fail "the console ended on SIGTERM during 2.1 with status $status"
wait_for 10 attached Corvane 0 || fail "the server kept the console's connection"
[[ $(amounts "$name") == "$amounts_before" ]] || fail "the conversion was not rolled back whole:
$(amounts "$name")
before:
$amounts_before"
log "   the console ended on SIGTERM during 2.1 after $ms ms, status $status; nothing converted"
isqlq "$name" "drop trigger TEST_SLOW_PAYMENT; commit;" >/dev/null

log "5. while a template's backup is read from a server that stopped answering"
# A stored template of 200 MB, put there by operation 1 itself.
head -c 200M /dev/urandom >"$demo/BILLBEFORE.fr3"
# run_operation_1 NAME: a console that runs operation 1 up to its template stage
run_operation_1() {
  launch "$1" "$demo" env FIREBIRD="$root" "$build/src/console/Corvane"
  main_window "$1" 30 >/dev/null || fail "the console's window did not appear connected"
  pick "$1" 1
  box "$1" 60 "5-$1-procedure-success" || fail "operation 1's procedure stage did not end"
}
# Its template stage has ended when the last template's backup is there (the program then
# closes once the stage has returned).
stage_ended() { compgen -G "$demo/Backup/B_EORDER_*" >/dev/null; }
run_operation_1 store
wait_for 120 stage_ended || fail "operation 1 did not store the 200 MB template"
close_program store
rm -rf "$demo/Backup"
server=$(<"$root/server.pid")
temporaries() { compgen -G "$demo/Backup/.B_BILLBEFORE.*.tmp"; }
backups() { compgen -G "$demo/Backup/B_BILLBEFORE_*"; }
backup_begun() { [[ -n $(find "$demo/Backup" -name '.B_BILLBEFORE.*.tmp' -size +0 2>/dev/null) ]]; }
n=$((n + 1))
run_operation_1 "p$n"
wait_for 30 backup_begun || fail "the backup of BILLBEFORE did not begin"
kill -STOP "$(pid_of "p$n")" # held mid-copy while the server is made silent
backups >/dev/null && fail "the backup had ended before it could be cut: $(backups)"
kill -STOP "$server"
kill -CONT "$(pid_of "p$n")"
ms=$(signal_and_time "p$n" TERM)
kill -CONT "$server"
ended "p$n" || fail "the console did not end on SIGTERM while the server was silent"
[[ $(<"$work/p$n.rc") == 143 ]] || fail "the console ended with status $(<"$work/p$n.rc"), not by the forced end"
! backups >/dev/null || fail "a cut backup is there under a whole one's name: $(backups)"
temporaries >/dev/null || fail "the cut backup left no temporary file (was it cut at all?)"
log "   forced end after $ms ms: $(ls -A "$demo/Backup")"
# The next backup of the template removes the temporary file and leaves one whole backup.
n=$((n + 1))
run_operation_1 "p$n"
wait_for 120 stage_ended || fail "operation 1 did not end after the cut backup"
close_program "p$n"
! temporaries >/dev/null || fail "the cut backup's temporary file stayed: $(temporaries)"
[[ $(backups | wc -l) == 1 ]] || fail "expected one backup of BILLBEFORE: $(backups)"
[[ $(stat -c %s "$(backups)") == $((200 * 1024 * 1024)) ]] || fail "the backup is not the whole template"
rm -f "$demo/BILLBEFORE.fr3"
log "   the next run removed it and backed the template up whole"
log "PASS"
