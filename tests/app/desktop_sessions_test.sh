#!/usr/bin/env bash
# The boxes and dialogs of both programs as the operator meets them on the two desktops:
# X11 (Xvfb with a window manager) and GNOME's Wayland session (mutter, Qt's Wayland
# platform). The same steps on each, with the same checks:
#   - the console is maximised at its first activation, and the write-probe warning is shown
#     over the maximised window, as a box that belongs to it;
#   - a box opened by an operation (3., chosen from the menu that F10 opens) stays above the
#     main window after a click on the main window, and Return answers it;
#   - Ctrl+C in the monitor's grid reaches the desktop's clipboard;
#   - the monitor's save dialog (Ctrl+S) belongs to the monitor and stays above it after a
#     click on it; Escape closes it.
# "Above" is what the screen shows: after the click the screen is the same as before it.
# Usage: desktop_sessions_test.sh BUILD_DIR SOURCE_DIR [x11|wayland...]
#   (env FB_TEST_ROOT: the running test server)
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
shift 2
platforms=("${@:-x11}")
(($# > 0)) || platforms=(x11 wayland)

# qt_wayland_race PLATFORM: a program of that run was ended by the known fault of Qt 6.4's
# Wayland client (Debian 12): a frame callback for a menu's window that was already freed
# (QWaylandWindow::handleFrameCallback on its event thread, as the menu closes), a SIGSEGV,
# or a SIGABRT after "QMutex: destroying locked mutex". Qt 6.5 reworked those callbacks;
# Debian 13's Qt 6.8 does not have it. The programs avoid it by running on XWayland there
# unless told otherwise; this test tells them to use Wayland.
qt_wayland_race() {
  local rc version
  [[ $1 == wayland ]] || return 1
  version=$(dpkg-query -W -f '${Version}' libqt6waylandclient6 2>/dev/null) || return 1
  dpkg --compare-versions "$version" lt 6.5 || return 1
  for rc in "$build/desktop-sessions/$1"/*.rc; do
    [[ -e $rc ]] && [[ $(<"$rc") == 134 || $(<"$rc") == 139 ]] && return 0
  done
  return 1
}

# Each platform in a run of its own, with its own display and programs; both are always run.
if ((${#platforms[@]} > 1)); then
  failed=()
  for p in "${platforms[@]}"; do
    start=$SECONDS
    if ! "$0" "$build" "$src" "$p"; then
      if qt_wayland_race "$p"; then
        # Our steps are not at fault: they are run once more, and must pass then.
        echo "known - $p: Qt $(dpkg-query -W -f '${Version}' libqt6waylandclient6)'s Wayland client" \
          "ended a program on a frame callback for a freed window; the steps run once more"
        kept=$build/desktop-sessions-artefacts/$p-aborted
        rm -rf "$kept" && mkdir -p "$kept"
        cp "$build/desktop-sessions/$p"/*.{log,rc} "$build/desktop-sessions-artefacts/$p"/*.png "$kept/" 2>/dev/null || true
        "$0" "$build" "$src" "$p" || failed+=("$p")
      else
        failed+=("$p")
      fi
    fi
    echo "desktop_sessions_test: $p took $((SECONDS - start)) s"
  done
  ((${#failed[@]} == 0)) || {
    echo "desktop_sessions_test: FAIL on ${failed[*]}" >&2
    exit 1
  }
  exit 0
fi
platform=${platforms[0]}
work=$build/desktop-sessions/$platform
shots=$build/desktop-sessions-artefacts/$platform
rm -rf "$work" "$shots"
mkdir -p "$work" "$shots"
# shellcheck source=scripts/lib/harness.sh
source "$src/scripts/lib/harness.sh"
harness_name="desktop_sessions ($platform)"
port=$(<"$FB_TEST_ROOT/port")

# The console's folder: the demo database and templates, and a "chk.tmp" that makes the write
# probe fail, so that the first activation warns.
name=$(DEMO_INVOICES=50 "$src/scripts/create-demo-db.sh" "$work/demo" "$port" 2>/dev/null | tail -n 1)
[[ -n $name ]] || fail "the demo database could not be made"
: >"$work/demo/chk.tmp"
mkdir -p "$work/monitor"

# ---- what each platform tells about the programs' windows
# windows NAME: the program's top-level windows on the screen, one a line: id, the id of the
# window it belongs to (or -), width x height, title.
if [[ $platform == wayland ]]; then
  start_wayland_display
  # Qt's Wayland client logs each request and event (WAYLAND_DEBUG): the windows it made
  # (xdg_toplevel), their titles and parents, the sizes the compositor gave them, and which
  # are gone again. (Newer Wayland libraries write "{queue} object#id" for "object@id".)
  run_program() { launch "$1" "$2" env WAYLAND_DEBUG=client "${@:3}"; }
  windows() {
    awk '
      match($0, /get_toplevel\(new id xdg_toplevel@[0-9]+\)/) {
        id = substr($0, RSTART + 33, RLENGTH - 34); live[id] = 1; parent[id] = "-"; size[id] = "0x0"; title[id] = ""
      }
      match($0, /-> xdg_toplevel@[0-9]+\./) {
        id = substr($0, RSTART + 16, RLENGTH - 17); rest = substr($0, RSTART + RLENGTH)
        if (rest ~ /^set_title\("/) { t = substr(rest, 12); title[id] = substr(t, 1, length(t) - 2) }
        if (rest ~ /^set_parent\(xdg_toplevel@/) { p = substr(rest, 25); parent[id] = substr(p, 1, length(p) - 1) }
        if (rest ~ /^set_parent\(nil/) parent[id] = "-"
        if (rest ~ /^destroy\(/) delete live[id]
      }
      match($0, /\] xdg_toplevel@[0-9]+\.configure\([0-9]+, [0-9]+/) {
        split(substr($0, RSTART + 15), a, /[.(, ]+/); if (a[3] > 0) size[a[1]] = a[3] "x" a[4]
      }
      END { for (id in live) printf "%s\t%s\t%s\t%s\n", id, parent[id], size[id], title[id] }
    ' < <(sed -E 's/\{[^}]*\} //; s/#([0-9])/@\1/g' "$work/$1.log")
  }
  clipboard() { wl-paste --no-newline 2>/dev/null; }
else
  start_display
  run_program() { launch "$@"; }
  windows() {
    local id parent geometry
    for id in $(xdotool search --all --onlyvisible --pid "$(pid_of "$1")" --name '' 2>/dev/null); do
      is_menu "$id" && continue
      parent=$(xprop -id "$id" WM_TRANSIENT_FOR 2>/dev/null | grep -o '0x[0-9a-f]*') && parent=$((parent)) || parent=-
      geometry=$(xdotool getwindowgeometry "$id" | awk '/Geometry/ { print $2 }')
      printf '%s\t%s\t%s\t%s\n' "$id" "$parent" "$geometry" "$(xdotool getwindowname "$id")"
    done
  }
  clipboard() { xclip -selection clipboard -o 2>/dev/null; }
fi

# find_window NAME TITLE_REGEX: the line of NAME's first window whose title matches
find_window() { windows "$1" | awk -F '\t' -v re="$2" '$4 ~ re { print; found = 1; exit } END { exit !found }'; }
# wait_window NAME TITLE_REGEX SECONDS: its line, once it is there
wait_window() {
  local deadline=$((SECONDS + $3))
  until find_window "$1" "$2"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}
# maximised_main NAME TITLE_REGEX: the main window, maximised on the 1280 x 800 screen
# (X11: less the window manager's title bar)
maximised_main() {
  local line
  line=$(find_window "$1" "$2") || return 1
  if [[ $platform == wayland ]]; then
    [[ $(cut -f3 <<<"$line") == 1280x800 ]]
  else
    maximised "$(cut -f1 <<<"$line")"
  fi
}
no_window() { ! find_window "$1" "$2" >/dev/null; }
# belongs NAME LINE MAIN_LINE: the window of LINE belongs to (is transient for) MAIN's window
belongs() {
  [[ $(cut -f2 <<<"$2") == "$(cut -f1 <<<"$3")" ]] ||
    not_ok "$1 belongs to its main window (window: $2; main window: $3)"
}

# ---- "above", from what the screen shows
# without_pointer FILE OUT: FILE with the pointer's place (a square of 64 pixels) painted over
without_pointer() {
  local x y
  read -r x y < <(xdotool getmouselocation | sed -n 's/^x:\([0-9]*\) y:\([0-9]*\) .*/\1 \2/p')
  convert "$1" -fill black -draw "rectangle $((${x:-0} - 32)),$((${y:-0} - 32)) $((${x:-0} + 32)),$((${y:-0} + 32))" "$2"
}
# settled FILE: a screenshot in FILE once two in a row are alike (the monitor's bar may count
# the seconds since its last read), but for the pointer: on Wayland the compositor draws it
# into the screen, and on a loaded machine it may go on showing the program's wait cursor,
# animated, for seconds after the program has set it back
settled() {
  import -window root "$1"
  import -window root "$1.again.png"
  without_pointer "$1" "$work/settled-a.png"
  without_pointer "$1.again.png" "$work/settled-b.png"
  (($(changed "$work/settled-a.png" "$work/settled-b.png") < 400)) && rm -f "$1.again.png"
}
# click_main LABEL X Y NAME TITLE_REGEX: with NAME's box TITLE_REGEX open, a screenshot, then
# a click on the main window at X, Y (away from the box), then screenshots for 3 s
# ($shots/LABEL-after-*.png), the screen settled after them ($shots/LABEL-after.png) and the
# box's area in pixels as its window tells it ($work/LABEL.box-area, 0 when unknown)
click_main() {
  local i=0 deadline
  xdotool mousemove "$2" "$3"
  wait_for 30 settled "$shots/$1-before.png" || fail "$1: the screen did not settle"
  xdotool click 1
  deadline=$((SECONDS + 3))
  while ((SECONDS < deadline)); do
    import -window root "$shots/$1-after-$((++i)).png"
    sleep 0.3
  done
  wait_for 30 settled "$shots/$1-after.png" || fail "$1: the screen did not settle after the click"
  find_window "$4" "$5" | awk -F '\t' '{ split($3, wh, "x"); print wh[1] * wh[2] } END { if (!NR) print 0 }' >"$work/$1.box-area"
}
# box_region ALONE WITH: where the box drew on the screen (WxH+X+Y), from the main window alone
# and with the box, below the screen's top 40 rows (the main window's title bar)
box_region() {
  compare -fuzz 3% "$1" "$2" -compose src -highlight-color white -lowlight-color black "$work/mask.png" 2>/dev/null || true
  convert "$work/mask.png" -crop 1280x760+0+40 +repage -format '%@' info: |
    awk -F '[x+]' '{ printf "%dx%d+%d+%d", $1, $2, $3, $4 + 40 }'
}
# check_above LABEL ALONE: the screen settled after the click still shows the box, wherever
# the compositor put it again: it differs from the main window alone, below the screen's top 40
# rows (the main window's title bar), by at least half as much as the screen before the click,
# or half the box's own area when that is less (mutter 43 may give the main window its first
# size back when the box is shown again, and the screen before the click then differs from the
# main window alone by far more than the box)
check_above() {
  local below=1280x760+0+40 seen now area
  seen=$(changed "$2" "$shots/$1-before.png" "$below")
  ((seen > 200)) || fail "$1: no box to be seen on the screen"
  area=$(<"$work/$1.box-area")
  ((area > 200 && area < seen)) && seen=$area
  now=$(changed "$2" "$shots/$1-after.png" "$below")
  if ((now * 2 > seen)); then ok "$1 stays above the main window after a click on the window"; else
    not_ok "$1 stays above the main window after a click on the window (box pixels: $now after, $seen before)"
  fi
}
region_centre() { awk -F '[x+]' '{ printf "%d %d", $3 + $1 / 2, $4 + $2 / 2 }' <<<"$1"; }

# answer NAME TITLE_REGEX KEY LABEL: KEY answers the box: it is gone within 10 s
answer() {
  xdotool key "$3"
  if wait_for 10 no_window "$1" "$2"; then ok "$4"; else
    shot "$platform-$4"
    not_ok "$4"
  fi
}

log "on $platform"
# ---- the console: first activation, the write-probe warning, an operation's box
run_program con "$work/demo" env FIREBIRD="$FB_TEST_ROOT" "$build/src/console/Corvane"
warning=$(wait_window con '^Corvane$' 30) || fail "no write-probe warning within 30 s"
# mutter 43 (Debian 12's GNOME) gives a maximised window its first size back, still marked
# maximised, when the window's first transient box appears; mutter 48 (Debian 13's) keeps it
# maximised. The console asks for the maximised state and gets it (the protocol log shows it):
# on mutter 43 that check is reported as the compositor's known fault, not the program's.
still_maximised() { # WHAT
  maximised_main con '^Corvane,' && return 0
  if [[ $platform == wayland ]] && (($(mutter --version | grep -o '[0-9]*' | head -1) < 44)); then
    echo "known - $1: mutter $(mutter --version | grep -o '[0-9.]*' | head -1) restored the window's first size under its box"
    return 0
  fi
  return 1
}
wait_for 20 maximised_main con '^Corvane,' || still_maximised "the console is maximised at its first activation" ||
  not_ok "the console is maximised at its first activation"
main=$(find_window con '^Corvane,') || fail "the console's main window is gone"
ok "the console is maximised at its first activation, with the warning over it"
belongs "the write-probe warning" "$warning" "$main"
if [[ $platform == wayland ]]; then
  # The compositor finds the desktop entry (name, icon) by the window's app id.
  app_id=$(grep -o 'set_app_id("[^"]*")' "$work/con.log" | sort -u | cut -d'"' -f2)
  expect "the console's app id names its desktop entry" corvane.desktop "$app_id.desktop"
  [[ -e $src/resources/linux/$app_id.desktop ]] || not_ok "resources/linux has no $app_id.desktop"
fi
shot "$platform-warning"
click_main warning 200 650 con '^Corvane$'
still_maximised "the console stays maximised under the warning" ||
  not_ok "the console stays maximised under the warning"
answer con '^Corvane$' Return "Return answers the write-probe warning after a click on the window"
wait_for 30 settled "$shots/console-alone.png" || fail "the screen did not settle"
check_above warning "$shots/console-alone.png"

# Operation 3 from the keyboard: F10 opens "Обработки", Up wraps to its last item, "3.".
xdotool key F10
xdotool key Up Return
box=$(wait_window con '^Corvane$' 120) || fail "operation 3 showed no box within 120 s"
belongs "the box of operation 3" "$box" "$main"
shot "$platform-operation-box"
click_main operation-box 200 650 con '^Corvane$'
check_above operation-box "$shots/console-alone.png"
answer con '^Corvane$' Return "Return answers the box of operation 3 after a click on the window"

# ---- the monitor: the clipboard and the save dialog
# The console ends first (its end on SIGTERM). A window started from a script has no
# activation token, so a compositor may map it below the focused window; under load, mutter
# 43 put the monitor behind the maximised console, out of sight of the keys sent to it.
kill -TERM "$(pid_of con)"
wait_for 30 ended con || fail "the console did not end on SIGTERM"
line="Ред за копиране $RANDOM"
isqlq "$name" "insert into EURO_LOG (LOG_MSG, LOG_TS) values ('$line', current_timestamp); commit;" >/dev/null
run_program mon "$work/monitor" "$build/src/monitor/Vantrel" "$name"
wait_for 30 maximised_main mon '^Vantrel,' || fail "the monitor's window did not appear maximised"
monitor=$(find_window mon '^Vantrel,')
copied() {
  xdotool key ctrl+a ctrl+c
  clipboard | grep -qF "$line"
}
xdotool mousemove 640 400 click 1
if wait_for 20 copied; then ok "Ctrl+C in the monitor reaches the clipboard"; else
  not_ok "Ctrl+C in the monitor reaches the clipboard (it holds: $(clipboard | head -c 200))"
fi

wait_for 30 settled "$shots/monitor-alone.png" || fail "the screen did not settle"
xdotool key ctrl+s
dialog=$(wait_window mon '^Запиши дневника като$' 20) || fail "the save dialog did not open"
belongs "the save dialog" "$dialog" "$monitor"
shot "$platform-save-dialog"
click_main save-dialog 60 760 mon '^Запиши дневника като$'
check_above save-dialog "$shots/monitor-alone.png"
# Into the dialog, then Escape.
read -r centre_x centre_y <<<"$(region_centre "$(box_region "$shots/monitor-alone.png" "$shots/save-dialog-before.png")")"
xdotool mousemove "$centre_x" "$centre_y" click 1
answer mon '^Запиши дневника като$' Escape "Escape closes the save dialog"
checks_done
