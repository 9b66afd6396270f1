#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test against a private Firebird server
# that the test set-up starts on a free loopback port (and stops at the end).
#   scripts/test.sh [--sanitize] [ctest arguments...]
# --sanitize builds in build-sanitize/ with AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer and runs the same tests there: any report fails its test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sanitize=0
if [[ ${1:-} == --sanitize ]]; then
  sanitize=1
  shift
fi
if ((sanitize)); then
  build=${SANITIZE_BUILD_DIR:-$root/build-sanitize}
else
  build=${BUILD_DIR:-$root/build}
fi

"$root/scripts/install-deps.sh"
if ((sanitize)); then
  # Kept in the build's cache: scripts/build.sh configures again with it.
  cmake -S "$root" -B "$build" -DSANITIZE=ON -DBUILD_BENCHMARKS=OFF >/dev/null
fi
BUILD_DIR=$build "$root/scripts/build.sh"

# Whatever happens to ctest, no server is left behind.
trap '"$root/scripts/fb-server.sh" stop "$build/fbtest" >/dev/null 2>&1 || true' EXIT
cd "$build"
ctest --output-on-failure "$@"
