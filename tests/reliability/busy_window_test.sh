#!/usr/bin/env bash
# The console's window while an operation runs for seconds on the server (2.1, its last
# table's first update made slow), in a real window: under Xvfb with a window manager (x11),
# and on GNOME's Wayland session (mutter, Qt's Wayland platform):
#  1. it answers the desktop's "are you alive" ping all the while (X11: _NET_WM_PING, sent by
#     wm_ping; Wayland: the compositor's xdg_wm_base ping after a click on the window);
#  2. X11: covered by another window and uncovered, it is drawn again at once; both: the
#     running time in its status bar counts on;
#  3. F10, Alt+И, Return and clicks on the menu bar start nothing and open no menu;
#  4. the title bar's close button leaves it running;
# and the operation then ends with its success box, its work committed.
# Usage: busy_window_test.sh BUILD_DIR SOURCE_DIR [x11|wayland]. Runs a server and a display
# of its own.
set -euo pipefail
platform=${3:-x11}
# shellcheck source=scripts/lib/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/harness.sh"
if [[ $platform == wayland ]]; then
  # Qt 6.4's Wayland client (Debian 12) ends a program on a frame callback for a menu's window
  # that is already freed, as the menu closes; the programs run on XWayland there.
  version=$(dpkg-query -W -f '${Version}' libqt6waylandclient6 2>/dev/null || echo 0)
  if dpkg --compare-versions "$version" lt 6.5; then
    echo "busy_window_test: skipped on Wayland: Qt's Wayland client $version ends programs as a menu closes"
    exit 77
  fi
fi
DEMO_INVOICES=1000 reliability_setup "busy-window-$platform" "$1" "$2"
shots=$work/shots
install_test_spin
slow_payments

if [[ $platform == wayland ]]; then
  start_wayland_display
  # Qt's Wayland client logs each request and event (WAYLAND_DEBUG): its windows, its
  # menus (popups) and its answers to the compositor's pings. (Newer Wayland libraries write
  # "object#id" for "object@id".)
  launch con "$demo" env WAYLAND_DEBUG=client FIREBIRD="$root" "$build/src/console/Corvane"
  logged() { grep -c -E -e "$1" "$work/con.log" || true; }
  toplevels() { logged 'get_toplevel\(new id'; }
  popups() { logged 'get_popup\(new id'; }
  pongs() { logged '-> xdg_wm_base[@#][0-9]+\.pong\('; }
  # shellcheck disable=SC2317 # called by wait_for
  more() { (($($1) > $2)); }
  wait_for 30 grep -q 'set_title("Corvane,  Рег.№ 4711")' "$work/con.log" ||
    fail "the console's window did not appear connected"
  sleep 2 # maximised at its first activation
  amounts_before=$(amounts "$name")
  isqlq "$name" "update TEST_SLOW set DELAY_MS = 25000; commit;" >/dev/null
  windows_before=$(toplevels)
  # F10 opens the menu; the first Down selects 1., the second 2.1.
  xdotool key F10
  sleep 0.5
  xdotool key Down Down Return
  wait_for 10 more toplevels "$windows_before" || fail "no confirmation for 2.1"
  sleep 0.5
  shot confirmation
  # Yes, with the keyboard: the Cyrillic letter bound on the X display does not reach the
  # Wayland window through mutter; Shift+Tab moves from No, the default, to Yes.
  xdotool key shift+Tab space
  wait_for 60 spun 1 || fail "2.1 did not reach the slow update"
  windows_running=$(toplevels)
  running() { alive con && [[ $(toplevels) == "$windows_running" ]]; }

  log "1. the compositor's ping"
  answered=$(pongs)
  xdotool mousemove 640 400 click 1 # the compositor pings a window the operator clicks
  wait_for 5 more pongs "$answered" || fail "the window did not answer the compositor's ping"
  running || fail "the operation did not run on"
  log "   answered ($(pongs) pongs in all)"

  log "2. the running time"
  area=1200x600+40+100 panel=300x16+965+780
  sleep 1.2
  shot 2-before
  sleep 2
  shot 2-after
  redrawn=$(changed "$shots/2-before.png" "$shots/2-after.png" "$area")
  counted=$(changed "$shots/2-before.png" "$shots/2-after.png" "$panel")
  log "   pixels changed: $redrawn in the window, $counted in the running time"
  ((counted > 0)) || fail "the running time did not count on"
  ((redrawn < 500)) || fail "the window changed where nothing should ($redrawn pixels)"

  log "3. keys and clicks that could start something"
  menus=$(popups)
  xdotool key F10
  sleep 0.3
  xdotool key Return alt+Cyrillic_i
  xdotool mousemove 50 40 click 1
  sleep 1
  shot 3-after-input
  [[ $(popups) == "$menus" ]] || fail "a menu opened during the operation"
  running || fail "a key or a click ended the console or brought up a box"
  [[ $(spins) == 1 ]] || fail "another operation started"

  log "4. the close button"
  xdotool mousemove 1262 14 click 1 # Qt draws the title bar on Wayland: its close button
  sleep 2
  shot 4-close-refused
  running || fail "the close button ended the console or brought up a box"

  wait_for 120 more toplevels "$windows_running" || fail "the operation did not end with its box"
  sleep 0.5
  shot 5-success
  xdotool key Return
  [[ $(amounts "$name") != "$amounts_before" ]] || fail "the conversion was not committed"
  xdotool key alt+Cyrillic_i
  wait_for 20 ended con || fail "the console did not end on Alt+И"
  expect_status_0 con
  log PASS
  exit 0
fi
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
