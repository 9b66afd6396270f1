# shellcheck shell=bash
# Sourced by every shell test and the package check: messages and checks, polling, servers
# and programs started in the background and stopped at exit, isql, a virtual display (X11
# with a window manager, or a Wayland session of GNOME's compositor on it), windows driven
# with xdotool.
# The sourcing script sets `src` (the source tree) and, for programs and screenshots, `work`
# (a scratch folder of its own; screenshots go to `shots`, default $work/shots). It may define
# harness_on_exit, run at exit once everything the harness started is stopped.

harness_name=$(basename "$0" .sh)
log() { echo "$harness_name: $*" >&2; }
fail() {
  echo "$harness_name: FAIL: $*" >&2
  shot fail 2>/dev/null || true
  exit 1
}

# ---- checks that go on after a failure, counted (ok / not_ok / expect ..., then checks_done)
failures=0
ok() { echo "ok - $1"; }
not_ok() {
  echo "FAIL - $1" >&2
  failures=$((failures + 1))
}
expect() { # NAME EXPECTED ACTUAL
  if [[ $2 == "$3" ]]; then ok "$1"; else
    not_ok "$1"
    printf '  expected: %s\n  actual:   %s\n' "$2" "$3" >&2
  fi
}
expect_contains() { # NAME NEEDLE HAYSTACK
  if [[ $3 == *"$2"* ]]; then ok "$1"; else
    not_ok "$1"
    printf '  expected to contain: %s\n  actual: %s\n' "$2" "$3" >&2
  fi
}
checks_done() {
  if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

# wait_for SECONDS COMMAND...: runs COMMAND until it succeeds; status 1 once SECONDS have passed.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}
# names_in DIR: the names in DIR, one a line (to count or pick them with grep).
names_in() { find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n'; }
# ---- everything started here is stopped at exit: programs newest first, then the servers
# Each process is kept as PID:JOB, JOB being PID or the parent that waits for it, a child
# this shell started with &. It is signalled only while bash lists JOB as running: a pid
# that ended long before may by then belong to another process on the machine (pids come
# round again after 32768 here, and a CI run starts over 100,000 processes), but a job not
# yet reaped holds its pid, and a parent that waits for PID holds PID's.
harness_pids=()
harness_roots=()
# track PID [JOB]: PID is stopped at exit while JOB (default PID itself) runs.
track() { harness_pids+=("$1:${2:-$1}"); }
job_running() { jobs -pr | grep -qx "$1"; }
job_ended() { ! job_running "$1"; }
harness_cleanup() {
  local rc=$? i p job r
  for ((i = ${#harness_pids[@]} - 1; i >= 0; i--)); do
    p=${harness_pids[i]%%:*} job=${harness_pids[i]#*:}
    job_running "$job" || continue
    kill "$p" 2>/dev/null || continue
    # A sanitized program checks for leaks on its way out: give it the time.
    wait_for 30 job_ended "$job" || kill -9 "$p" 2>/dev/null || true
  done
  for r in "${harness_roots[@]}"; do "$src/scripts/fb-server.sh" stop "$r" >/dev/null 2>&1 || true; done
  [[ -z $harness_wayland_runtime ]] || rm -rf "$harness_wayland_runtime"
  sanitizer_reports || rc=1
  if declare -F harness_on_exit >/dev/null; then harness_on_exit || true; fi
  exit "$rc"
}
trap harness_cleanup EXIT

# A sanitizer's report in the output of a program started by launch fails the script,
# whatever the program's exit status was.
sanitizer_reports() {
  local found=0 f
  [[ -n ${work:-} ]] || return 0
  for f in "$work"/*.log; do
    [[ -e $f ]] || continue
    if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error: ' "$f"; then
      echo "$harness_name: FAIL: sanitizer report in $(basename "$f" .log):" >&2
      cat "$f" >&2
      found=1
    fi
  done
  return "$found"
}

# ---- private servers
# start_server ROOT [PORT]: starts (or restarts) the server of ROOT and sets $port. Not in a
# command substitution: the root must be remembered here so the exit trap stops it.
start_server() {
  local root=$1 want=${2:-auto} got
  [[ " ${harness_roots[*]} " == *" $root "* ]] || harness_roots+=("$root")
  got=$("$src/scripts/fb-server.sh" start "$root" "$want" 2>"$work/fb-server.err") ||
    fail "server $root did not start: $(cat "$work/fb-server.err")"
  port=$got
}
kill_server() { kill -KILL "$(<"$1/server.pid")"; }

# A 3.0 isql cannot describe the types a 4.0 server adds (a sum of NUMERIC(18) is an INT128
# there, CURRENT_TIMESTAMP has a zone): it asks such a server for their legacy forms first, as
# an old client must. Empty for a 4.0 isql; the block does nothing on a 3.0 server.
isql_preamble=""
if [[ $(isql-fb -z </dev/null 2>&1) == *V3.* ]]; then
  isql_preamble="set term ^;
execute block as begin
  if (rdb\$get_context('SYSTEM', 'ENGINE_VERSION') not starting with '3.') then begin
    execute statement 'set bind of int128 to legacy';
    execute statement 'set bind of decfloat to legacy';
    execute statement 'set bind of time zone to legacy';
  end
end^
set term ;^
"
fi

# The scripts' texts are UTF-8, and so is this connection. (isql reads its input in the
# locale's encoding: WIN1251 bytes on its standard input lose their Cyrillic letters.)
isqlq() { isql-fb -q -ch UTF8 -user SYSDBA -password plumdrake "$1" <<<"$isql_preamble$2" 2>&1; }
# value DB SQL: the first value of the first row
value() { isqlq "$1" "set heading off; $2" | tr -d ' \r' | grep -v '^$' | head -n 1; }

# amounts DB [expected]: the amounts of every converted table of the demo database, summed,
# and its currency mark. With EXPECTED, what the conversion must make of them, computed
# while the database is still in leva.
amounts() {
  local f=${2:+EURO_BGN2EUR} state="CURRENCY from EURO_STATE"
  [[ -z ${2:-} ]] || state="'EUR' from RDB\$DATABASE"
  isqlq "$1" "set heading off;
select 'TARIFF', count(*), sum($f(FEE)), sum($f(MIN_FEE)), sum($f(MAX_FEE)) from TARIFF;
select 'INVOICES', count(*), sum($f(NET_TOTAL)), sum($f(VAT)), sum($f(TOTAL)) from INVOICES;
select 'INVOICE_LINES', count(*), sum($f(PRICE)), sum($f(AMOUNT)) from INVOICE_LINES;
select 'CASH_RECEIPTS', count(*), sum($f(AMOUNT)) from CASH_RECEIPTS;
select 'CASH_PAYMENTS', count(*), sum($f(AMOUNT)) from CASH_PAYMENTS;
select 'STATE', $state;" | grep -v '^$' | tr -s ' '
}

# ---- the start of a reliability script
# reliability_setup FOLDER BUILD_DIR SOURCE_DIR: sets `build` and `src`; empties `work`
# ($build/reliability/FOLDER), stopping a server an earlier run left there; starts a private
# server on `root` ($work/fb), which sets `port`; makes the demo database in `demo`
# ($work/demo, DEMO_INVOICES as create-demo-db.sh takes it) and sets `name` to its
# connection name. RELIABILITY_TRACE=1 traces the script.
reliability_setup() {
  [[ -z ${RELIABILITY_TRACE:-} ]] || set -x
  build=$(cd "$2" && pwd)
  src=$(cd "$3" && pwd)
  work=$build/reliability/$1
  "$src/scripts/fb-server.sh" stop "$work/fb" >/dev/null 2>&1 || true
  rm -rf "$work"
  mkdir -p "$work/shots"
  root=$work/fb
  start_server "$root"
  demo=$work/demo
  name=$("$src/scripts/create-demo-db.sh" "$demo" "$port" 2>/dev/null | tail -n 1)
  [[ -n $name ]] || fail "the demo database could not be made"
}

# setup WHAT SQL: runs SQL on the demo database; fails the test, saying WHAT, on an error
setup() {
  isqlq "$name" "$2" >"$work/setup.out" || true
  ! grep -q -i -e error -e failed "$work/setup.out" || fail "$1 could not be set up: $(cat "$work/setup.out")"
}
# install_test_spin: slow work on the demo database's server, on demand. TEST_SLOW holds how
# long the next call of TEST_SPIN spins (then it is back to 0); TEST_SPIN notes, committed at
# once, that it began (`spins` counts the calls, `spun N` holds once there were N).
install_test_spin() {
  setup "the slow work" "
create table TEST_SLOW (DELAY_MS integer);
create table TEST_SPINS (STARTED timestamp);
insert into TEST_SLOW values (0);
commit;
set term ^ ;
create procedure TEST_SPIN returns (X integer) as
  declare D integer; declare T0 timestamp;
begin
  -- Read in a transaction of its own: Firebird 4.0's read-committed statements keep one
  -- snapshot for their whole run (read consistency), so a conversion calling this row by row
  -- would go on seeing the delay it reset, and spin at every row.
  in autonomous transaction do begin
    select DELAY_MS from TEST_SLOW into :D;
    if (D > 0) then begin
      update TEST_SLOW set DELAY_MS = 0;
      insert into TEST_SPINS values (cast('NOW' as timestamp));
    end
  end
  if (D > 0) then begin
    T0 = cast('NOW' as timestamp);
    while (datediff(millisecond from T0 to cast('NOW' as timestamp)) < D) do X = 0;
  end
  X = 0;
  suspend;
end^
set term ; ^
commit;"
}
spins() { value "$name" "select count(*) from TEST_SPINS;"; }
spun() { [[ $(spins) == "$1" ]]; }
# slow_payments: operation 2.1's first update of CASH_PAYMENTS, after the other tables are
# converted, spins as TEST_SLOW says (install_test_spin first)
slow_payments() {
  setup "the slow update" "
set term ^ ;
create trigger TEST_SLOW_PAYMENT for CASH_PAYMENTS after update position 99 as
  declare X integer;
begin
  select X from TEST_SPIN into :X;
end^
set term ; ^
commit;"
}

# ---- programs
# launch NAME DIR CMD...: runs CMD in DIR; its pid in $work/NAME.pid, its output in
# $work/NAME.log, its exit status, once it has ended, in $work/NAME.rc.
launch() {
  local name=$1 dir=$2
  shift 2
  rm -f "$work/$name.rc" "$work/$name.pid"
  (
    cd "$dir" || exit 1
    "$@" >"$work/$name.log" 2>&1 &
    echo $! >"$work/$name.pid"
    status=0
    wait $! || status=$? # a failure status too (the subshell inherits set -e)
    echo "$status" >"$work/$name.rc"
  ) &
  local job=$!
  wait_for 10 test -s "$work/$name.pid" || fail "$name did not start"
  track "$(<"$work/$name.pid")" "$job"
}
pid_of() { cat "$work/$1.pid"; }
ended() { [[ -e $work/$1.rc ]]; }
alive() { ! ended "$1" && kill -0 "$(pid_of "$1")" 2>/dev/null; }
# expect_status_0 NAME: NAME has ended, with status 0
expect_status_0() {
  ended "$1" || fail "$1 has not ended"
  [[ $(<"$work/$1.rc") == 0 ]] || fail "$1 ended with status $(<"$work/$1.rc")"
}

# ---- a virtual display of the script's own, with a window manager so that windows are
# activated and maximised as on a desktop. Xvfb takes the first free display number itself
# and writes it out once it accepts connections.
harness_display=""
# start_xvfb: the bare X server, as DISPLAY. -noreset: without it the server starts over
# whenever its last client leaves (the first poll for the window manager, before openbox is
# in), and a client that connects meanwhile is refused: openbox's "Failed to open the
# display", 5 starts in 140 in the Debian 13 root, none in 140 with it.
start_xvfb() {
  local number=$work/display-number
  rm -f "$number"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$number" >/dev/null 2>&1 &
  track $!
  wait_for 10 test -s "$number" || fail "no virtual display could be started"
  harness_display=:$(<"$number")
  export DISPLAY=$harness_display
  bind_cyrillic_keys
}
# The Cyrillic letters the tests type (Alt+Д, Alt+И) get key codes of their own for the
# display's life. Otherwise xdotool binds a spare code for each key and unbinds it at once, and
# a program that reads its events late, on a loaded machine, finds the code unbound and loses
# the key: a held program missed Alt+Д 5 times in 5, and never with the codes bound.
bind_cyrillic_keys() {
  local spare
  mapfile -t spare < <(xmodmap -pke | awk 'NF == 3 && $2 > 8 { print $2 }')
  ((${#spare[@]} >= 2)) || fail "the display's keyboard has no spare key codes"
  xmodmap -e "keycode ${spare[0]} = Cyrillic_de Cyrillic_DE" \
    -e "keycode ${spare[1]} = Cyrillic_i Cyrillic_I" ||
    fail "the Cyrillic keys could not be bound on $DISPLAY"
}
start_display() {
  start_xvfb
  openbox >"$work/openbox.out" 2>&1 &
  track $!
  wait_for 30 window_manager_running ||
    fail "the window manager did not start on $DISPLAY: $(cat "$work/openbox.out")"
  mkdir -p "${shots:=$work/shots}"
}
window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# start_wayland_display: the desktop GNOME runs by default, without its shell: GNOME's
# compositor mutter as a Wayland server nested in a window on Xvfb. xdotool and `import` work
# on the Xvfb display (mutter passes the input on to the Wayland windows and draws them into its
# window); the programs started afterwards run on Qt's Wayland platform. Sets
# harness_wayland_runtime, the compositor's XDG_RUNTIME_DIR (its socket is `wayland-0` there).
harness_wayland_runtime=""
start_wayland_display() {
  start_xvfb
  # A short path of its own: the socket's name must fit a Unix socket address.
  harness_wayland_runtime=$(mktemp -d /tmp/wayland-session.XXXXXX)
  export XDG_RUNTIME_DIR=$harness_wayland_runtime WAYLAND_DISPLAY=wayland-0
  MUTTER_DEBUG_DUMMY_MODE_SPECS=1280x800 dbus-run-session -- \
    mutter --nested --wayland --no-x11 --wayland-display=wayland-0 >"$work/mutter.out" 2>&1 &
  local session=$!
  track "$session"
  wait_for 30 test -S "$XDG_RUNTIME_DIR/wayland-0" ||
    fail "mutter did not start on $DISPLAY: $(cat "$work/mutter.out")"
  # Stopped before its bus session, which then ends with it.
  track "$(pgrep -P "$session" -x mutter)" "$session"
  export QT_QPA_PLATFORM=wayland
  # Sanitized programs look for leaks on X11 only: Qt 6.4's Wayland client leaves its protocol
  # objects, and what they hold (pending activation tokens, the clipboard's data), to the
  # process's end. The other checks stay on.
  [[ -z ${ASAN_OPTIONS:-} ]] || export ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0
  mkdir -p "${shots:=$work/shots}"
}

shot() {
  [[ -n $harness_display ]] || return 0
  import -window root "${shots:-$work/shots}/$1.png"
}
# changed A B [REGION]: how many pixels of two screenshots differ (in REGION, WxH+X+Y)
changed() {
  local n
  n=$(compare -metric AE -fuzz 3% ${3:+-extract "$3"} "$1" "$2" null: 2>&1 || true)
  echo "${n%%.*}"
}

# window NAME REGEX SECONDS: id of NAME's first visible window whose title matches, menus
# aside (an open menu is a window titled as a message box is, but the window manager's
# frame does not manage it)
window() {
  local deadline=$((SECONDS + $3)) id
  while ((SECONDS < deadline)); do
    for id in $(xdotool search --all --onlyvisible --pid "$(pid_of "$1")" --name "$2" 2>/dev/null); do
      is_menu "$id" && continue
      echo "$id"
      return 0
    done
    sleep 0.2
  done
  return 1
}
is_menu() { xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'; }
# menu_open NAME: a menu of NAME is open
menu_open() {
  local id
  for id in $(xdotool search --all --onlyvisible --pid "$(pid_of "$1")" --name '' 2>/dev/null); do
    is_menu "$id" && return 0
  done
  return 1
}
# main_window NAME SECONDS: NAME's main window once the program has maximised it on its first
# activation (the menus are placed for that size); for the console, once it is connected
main_window() {
  local w
  if [[ $1 == mon* ]]; then
    w=$(window "$1" '^Vantrel,' "$2") || return 1
  else
    w=$(window "$1" '^Corvane,  Рег.№ 4711$' "$2") || return 1
  fi
  wait_for "$2" maximised "$w" || return 1
  echo "$w"
}
maximised() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }

# Brings a window to the front with the keyboard focus, as a click on it would.
# Waits (up to 3 s) until the window manager reports it active; goes on regardless, as the
# callers check the effect of what they do next.
focus() {
  xdotool windowactivate --sync "$1" 2>/dev/null || {
    xdotool windowraise "$1"
    xdotool windowfocus --sync "$1" 2>/dev/null
  } || true
  wait_for 3 active_window_is "$1" || true
}
active_window_is() { [[ $(xdotool getactivewindow 2>/dev/null) == "$1" ]]; }
# open_menu NAME: opens the console's "Обработки" with the mouse; prints the main window's id
# A click can be lost on a loaded machine (the window not yet active): it is repeated until
# the menu is open, within 20 s.
open_menu() {
  local w deadline=$((SECONDS + 20))
  w=$(window "$1" '^Corvane,' 10) || fail "$1 has no main window"
  until menu_open "$1"; do
    ((SECONDS < deadline)) || fail "the menu of $1 did not open"
    focus "$w"
    xdotool mousemove --window "$w" 45 10 click 1
    wait_for 3 menu_open "$1" || true
  done
  echo "$w"
}
menu_closed() { ! menu_open "$1"; }
# pick NAME ITEM: opens "Обработки" with the mouse and clicks item 1 (1.), 2 (2.1), 3 (2.2), 4 (3.)
# (the item's click is repeated while the menu stays open, within 20 s).
pick() {
  local w ys=(0 31 54 76 100) deadline=$((SECONDS + 20))
  w=$(open_menu "$1") || exit 1
  until menu_closed "$1"; do
    ((SECONDS < deadline)) || fail "item $2 of the menu of $1 did not take the click"
    xdotool mousemove --window "$w" 120 "${ys[$2]}" click 1
    wait_for 3 menu_closed "$1" || true
  done
}
# box NAME SECONDS LABEL [KEY]: waits for a message box of NAME, saves a screenshot, answers
# with KEY (default Return: the default button, OK or, in a confirmation, No; alt+Cyrillic_de
# is "&Да") and waits until it is gone
box() {
  local id gone=0 i key=${4:-Return}
  id=$(window "$1" '^Corvane$' "$2") || return 1
  sleep 0.5 # drawn in full for the screenshot
  shot "$3"
  # A key can reach the window before the box has the focus: answer again while this box
  # (not the next one, which may follow at once) stays.
  for i in $(seq 40); do
    if xdotool search --all --onlyvisible --pid "$(pid_of "$1")" --name '^Corvane$' 2>/dev/null | grep -qx "$id"; then
      gone=0
      if ((i % 8 == 1)); then
        focus "$id"
        xdotool key "$key"
      fi
    else
      gone=$((gone + 1))
      ((gone < 2)) || return 0
    fi
    sleep 0.25
  done
  fail "$3: the box did not close"
}
no_box() { ! window "$1" '^Corvane$' "$2" >/dev/null; }

# monitor_rows NAME FILE: the rows NAME's grid shows, top to bottom, as the operator copies
# them (Ctrl+A, Ctrl+C; LOG_ID, LOG_MSG and LOG_TS separated by tabs), written to FILE; then
# Ctrl+Home puts the grid back on the newest line. An empty grid copies nothing: FILE is then
# empty. The monitor's window is brought to the front for it.
monitor_rows() {
  local w none="no rows $RANDOM$RANDOM" got
  w=$(window "$1" '^Vantrel' 10) || return 1
  focus "$w"
  # xclip stays in the background to hold this text until the monitor takes the clipboard.
  printf '%s' "$none" | xclip -selection clipboard -i >/dev/null 2>&1
  xdotool key ctrl+a ctrl+c ctrl+Home
  local deadline=$((SECONDS + 3))
  while :; do
    got=$(xclip -selection clipboard -o 2>/dev/null) || got=$none
    [[ $got == "$none" ]] || break
    ((SECONDS < deadline)) || {
      : >"$2"
      return 0
    }
    sleep 0.2
  done
  printf '%s\n' "$got" >"$2"
}

# stacks_of NAME: where NAME's threads are, on standard error (when gdb is there to tell)
stacks_of() {
  command -v gdb >/dev/null || return 0
  gdb -p "$(pid_of "$1")" -batch -ex "thread apply all bt 20" 2>&1 | grep -E '^(Thread|#)' >&2 || true
}
# close_program NAME: the console's Alt+И or the monitor's Alt+F4 (the window manager's
# close), then the exit status; a program that does not end or ends with an error fails
close_program() {
  local name=$1 w key
  for _ in 1 2; do
    w=$(window "$name" '^(Corvane|Vantrel),' 3) || break
    focus "$w"
    [[ $name == mon* ]] && key=alt+F4 || key=alt+Cyrillic_i
    xdotool key "$key"
    ! wait_for 10 ended "$name" || break
  done
  if ! ended "$name" && [[ $name != mon* ]] && w=$(window "$name" '^Corvane,' 3); then
    # A key can go to a window that is not yet active; "Изход" clicked with the mouse is
    # the operator's other way out.
    shot "$name-alt-i-missed"
    focus "$w"
    xdotool mousemove --window "$w" 124 10 click 1
  fi
  # A sanitized program checks for leaks on its way out.
  wait_for 30 ended "$name" || {
    stacks_of "$name"
    fail "$name did not end when closed"
  }
  expect_status_0 "$name"
}
