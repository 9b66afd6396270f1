#!/usr/bin/env bash
# Runs the window-geometry test program in real windows: a virtual display of its own with
# a window manager, so that windows get frames and are placed as on a desktop.
# Usage: window_geometry_test.sh TEST_PROGRAM [test function...]
set -euo pipefail
program=$1
shift
src=${PROJECT_SOURCE_DIR:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
work=$(mktemp -d /tmp/window-geometry.XXXXXX)
# shellcheck source=scripts/lib/harness.sh
source "$src/scripts/lib/harness.sh"
harness_on_exit() { rm -rf "$work"; }

start_display
QT_QPA_PLATFORM=xcb "$program" "$@"
