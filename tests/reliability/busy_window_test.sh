#!/usr/bin/env bash
# The console's window while an operation runs for seconds on the server (2.1, its last
# table's first update made slow), in a real window under Xvfb with a window manager:
#  1. it answers the window manager's "are you alive" ping (_NET_WM_PING) all the while;
#  2. covered by another window and uncovered, it is drawn again at once, the running time
#     in its status bar counting on;
#  3. F10, Alt+И, Return and clicks on the menu bar start nothing and open no menu;
#  4. the title bar's close button leaves it running;
# and the operation then ends with its success box, its work committed.
# Usage: busy_window_test.sh BUILD_DIR SOURCE_DIR. Runs a server and a display of its own.
set -euo pipefail
# shellcheck source=scripts/lib/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/harness.sh"
DEMO_INVOICES=1000 reliability_setup busy-window "$@"
shots=$work/shots
install_test_spin
slow_payments
start_display

launch con "$demo" env FIREBIRD="$root" "$build/src/console/Corvane"
w=$(main_window con 30) || fail "the console's window did not appear connected"
amounts_before=$(amounts "$name")
isqlq "$name" "update TEST_SLOW set DELAY_MS = 25000; commit;" >/dev/null
pick con 2
box con 10 confirmation alt+Cyrillic_de || fail "no confirmation for 2.1"
wait_for 60 spun 1 || fail "2.1 did not reach the slow update"
running() { alive con && no_box con 0; }

log "1. the window manager's ping"
pinged=$("$build/tests/reliability/wm_ping" "$w" 3) || fail "the window did not answer the ping: $pinged"
log "   $pinged"

log "2. covered and uncovered"
# The client area without the status bar, and the status bar's last panel: the running time.
area=1280x700+0+40 panel=320x20+960+780
sleep 1.2 # a whole second on the clock before the first picture
shot 2-before
launch cover "$work" xmessage -geometry 1240x760+20+20 -bg '#c03030' "a window over the console"
# xmessage does not give its pid to the window manager: found by its class
cover_shown() { xdotool search --onlyvisible --class '^Xmessage$' >/dev/null 2>&1; }
wait_for 10 cover_shown || fail "the covering window did not appear"
sleep 0.5
shot 2-covered
kill "$(pid_of cover)"
wait_for 10 ended cover || fail "the covering window did not go"
sleep 1.5
shot 2-uncovered
covered=$(changed "$shots/2-before.png" "$shots/2-covered.png" "$area")
redrawn=$(changed "$shots/2-before.png" "$shots/2-uncovered.png" "$area")
counted=$(changed "$shots/2-before.png" "$shots/2-uncovered.png" "$panel")
log "   pixels changed: $covered while covered, $redrawn after, $counted in the running time"
((covered > 100000)) || fail "the other window did not cover the console ($covered pixels changed)"
((redrawn < 500)) || fail "the console was not drawn again after it was uncovered ($redrawn pixels differ)"
((counted > 0)) || fail "the running time did not count on"
running || fail "the operation did not run on"

log "3. keys and clicks that could start something"
focus "$w"
xdotool key F10
sleep 0.3
xdotool key Return alt+Cyrillic_i
xdotool mousemove --window "$w" 45 10 click 1
sleep 0.3
xdotool mousemove --window "$w" 124 10 click 1
sleep 1
shot 3-after-input
! menu_open con || fail "a menu opened during the operation"
running || fail "a key or a click ended the console or brought up a box"
[[ $(spins) == 1 ]] || fail "another operation started"

log "4. the close button"
read -r cx cy < <(xwininfo -id "$w" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
  /Width:/ {print x + $NF - 10, y - 10}')
xdotool mousemove "$cx" "$cy" click 1
sleep 2
shot 4-close-refused
running || fail "the close button ended the console or brought up a box"

box con 120 5-success || fail "the operation did not end with its box"
[[ $(amounts "$name") != "$amounts_before" ]] || fail "the conversion was not committed"
close_program con
log "PASS"
