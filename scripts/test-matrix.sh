#!/usr/bin/env bash
# Runs the tests across Debian releases and Firebird versions, from a Debian 12 machine:
#
#   release    client  server  tests
#   Debian 12  3.0     3.0     all            (scripts/test.sh on the machine itself)
#   Debian 13  4.0     4.0     all            (in a Debian 13 root, scripts/debian-root.sh)
#   Debian 13  4.0     3.0     database ones  (same root, FB_VERSION=3.0)
#   Debian 12  3.0     4.0     database ones  (the machine's build, the server in the root)
#
# "Database ones": the test preset db (CMakePresets.json): the tests labelled db, less the
# long real-window scripts labelled reliability (a server killed, two consoles, signals),
# which the two full legs run. The Debian 13 root builds in build-trixie/.
#   scripts/test-matrix.sh [LEG...]   LEG: host, trixie, trixie-fb3, host-fb4 (default: all)
#
# The Debian 13 root is kept in /var/cache/corvane-roots (made with mmdebstrap when it is
# missing, a few minutes). Prints a table of the legs with their times at the end.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prog=$(basename "$0")
other=trixie

codename=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
if [[ $codename != bookworm ]]; then
  echo "$prog: the matrix runs from a Debian 12 machine (this is '${codename:-unknown}');" \
    "scripts/test.sh runs the suite here" >&2
  exit 2
fi

legs=("$@")
((${#legs[@]})) || legs=(host trixie trixie-fb3 host-fb4)

results=()
failed=0
run_leg() {
  local name=$1 what=$2 start=$SECONDS rc=0
  shift 2
  echo "=== $prog: $name: $what"
  "$@" || rc=$?
  local took=$((SECONDS - start))
  if ((rc == 0)); then
    results+=("$(printf '%-11s %-48s passed  %4d s' "$name" "$what" "$took")")
  else
    results+=("$(printf '%-11s %-48s FAILED  %4d s' "$name" "$what" "$took")")
    failed=1
  fi
}

# shellcheck disable=SC2317 # reached through run_leg's "$@"
ensure_root() {
  [[ -n ${root_ready:-} ]] && return 0
  local start=$SECONDS
  FB_VERSION=all "$root/scripts/debian-root.sh" ensure "$other" || return 1
  echo "$prog: the $other root is ready ($((SECONDS - start)) s)"
  root_ready=1
}

# shellcheck disable=SC2317 # reached through run_leg's "$@"
in_root() {
  ensure_root || return 1
  CORVANE_ROOT_ENV="CTEST_OUTPUT_ON_FAILURE" CTEST_OUTPUT_ON_FAILURE=1 \
    "$root/scripts/debian-root.sh" run "$other" "$@"
}

# The machine's own build and client library; the fixture's server runs in the root.
# shellcheck disable=SC2317 # reached through run_leg's "$@"
host_client_root_server() {
  ensure_root || return 1
  FB_SERVER_RELEASE=$other FB_VERSION=4.0 "$root/scripts/test.sh" --preset db
}

for leg in "${legs[@]}"; do
  case $leg in
    host)
      run_leg host "Debian 12, client 3.0, server 3.0: all tests" \
        "$root/scripts/test.sh"
      ;;
    trixie)
      run_leg trixie "Debian 13, client 4.0, server 4.0: all tests" \
        in_root env CORVANE_BUILD_SUFFIX="-$other" FB_VERSION=4.0 "$root/scripts/test.sh"
      ;;
    trixie-fb3)
      run_leg trixie-fb3 "Debian 13, client 4.0, server 3.0: db tests" \
        in_root env CORVANE_BUILD_SUFFIX="-$other" FB_VERSION=3.0 "$root/scripts/test.sh" --preset db
      ;;
    host-fb4)
      run_leg host-fb4 "Debian 12, client 3.0, server 4.0 (Debian 13): db tests" host_client_root_server
      ;;
    *)
      echo "$prog: unknown leg '$leg' (host, trixie, trixie-fb3, host-fb4)" >&2
      exit 2
      ;;
  esac
done

echo "=== $prog: summary"
printf '%s\n' "${results[@]}"
exit "$failed"
