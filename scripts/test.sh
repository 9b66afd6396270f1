#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tests against a private Firebird server
# that the test set-up starts on a free loopback port (and stops at the end).
#   scripts/test.sh [--sanitize] [--preset NAME] [ctest arguments...]
# The build and the test selection are presets of CMakePresets.json: "default" (every test,
# in build/) unless --sanitize chooses "sanitize" (build-sanitize/, with AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer: any report fails its test; the package
# tests apart). --preset NAME runs another test preset of the same build, e.g. db.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_preset=default
if [[ ${1:-} == --sanitize ]]; then
  build_preset=sanitize
  shift
fi
test_preset=$build_preset
if [[ ${1:-} == --preset ]]; then
  test_preset=${2:?"$0: --preset needs a name"}
  shift 2
fi

"$root/scripts/install-deps.sh"

# One run at a time builds and tests a build folder (a lock for each build preset and
# CORVANE_BUILD_SUFFIX, which name the folder): a second run waits, rather than rebuild under
# the first one's tests or stop its server. The lock is let go explicitly at the end, for a
# process the run leaves behind keeps its descriptor.
mkdir -p "$root/build"
exec {lock}>>"$root/build/.test-$build_preset${CORVANE_BUILD_SUFFIX:-}.lock"
if ! flock -n "$lock"; then
  echo "$(basename "$0"): another run builds or tests this build folder; waiting for it" >&2
  flock "$lock"
fi

"$root/scripts/build.sh" --preset "$build_preset"

cd "$root"
build=$(ctest --preset "$test_preset" -N | sed -n 's/^Test project //p')
# Whatever happens to ctest, no server is left behind.
trap '"$root/scripts/fb-server.sh" stop "$build/fbtest" >/dev/null 2>&1 || true; flock -u "$lock"' EXIT
ctest --preset "$test_preset" "$@"
