#!/usr/bin/env bash
# Runs the window-geometry test program in real windows: a virtual display of its own with
# a window manager, so that windows get frames and are placed as on a desktop.
# Usage: window_geometry_test.sh TEST_PROGRAM [test function...]
set -euo pipefail
program=$1
shift
src=${PROJECT_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

source "$src/tests/support/display.sh"
if ! start_virtual_display 180 220; then
  echo "no virtual display could be started" >&2
  exit 1
fi
QT_QPA_PLATFORM=xcb "$program" "$@"
