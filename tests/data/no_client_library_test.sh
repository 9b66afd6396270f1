#!/usr/bin/env bash
# Both programs on a machine without the Firebird client library: they are not linked to it,
# so they start, show their window and run on until asked to end (status 0 on SIGTERM, which
# the event loop handles). Tried with the library named as a missing file, and, where a
# private mount namespace can be made, with the installed library itself hidden.
# Usage: no_client_library_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
work=$build/no-client-library
rm -rf "$work"
mkdir -p "$work"
# shellcheck source=scripts/lib/harness.sh
source "$src/scripts/lib/harness.sh"

programs=(console/Corvane monitor/Vantrel)
for program in "${programs[@]}"; do
  if readelf -d "$build/src/$program" | grep NEEDED | grep -qi fbclient; then
    fail "$program is linked to the client library"
  fi
done

start_display

ways=(named)
# awk reads to the end: leaving early could end ldconfig with SIGPIPE, which pipefail would
# turn into a silent exit of this script.
installed=$(ldconfig -p | awk '$1 == "libfbclient.so.2" && !found {print $NF; found = 1}')
if [[ -n $installed ]] && unshare -m --propagation private true 2>/dev/null; then
  ways+=(hidden)
else
  log "no private mount namespace here: only the named missing file is tried"
fi

for way in "${ways[@]}"; do
  for program in "${programs[@]}"; do
    name=${program#*/}
    run=$name-$way
    if [[ $way == named ]]; then
      launch "$run" "$work" env FB_CLIENT_LIBRARY=/nonexistent/libfbclient.so.2 "$build/src/$program"
    else
      # The installed library becomes an empty file for this process alone (same pid: exec).
      # shellcheck disable=SC2016
      launch "$run" "$work" unshare -m --propagation private sh -c 'mount --bind /dev/null "$0" && exec "$@"' \
        "$(readlink -f "$installed")" "$build/src/$program"
    fi
    window "$run" "^$name" 30 >/dev/null || fail "$name ($way): no window"
    alive "$run" || fail "$name ($way) ended"
    # The window is up; now end it as a session end would.
    kill -TERM "$(pid_of "$run")"
    wait_for 30 ended "$run" || fail "$name ($way) did not end on SIGTERM"
    [[ $(<"$work/$run.rc") == 0 ]] || fail "$name ($way) ended with status $(<"$work/$run.rc"): $(cat "$work/$run.log")"
    log "$name without the client library ($way): window shown, ran on, ended normally"
  done
done
log PASS
