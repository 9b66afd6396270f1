#!/usr/bin/env bash
# Runs a Qt Test program of the Windows build under Wine and prints its log. Under Wine the
# log a Qt Test program writes to its standard output is lost (a plain printf's is not), so
# the program writes it to a file, shown once it has ended; the status is the program's.
#   qtest-run.sh PROGRAM.exe [ARG...]
set -uo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
program=$1
shift
log=$(mktemp --suffix=.txt)
trap 'rm -f "$log"' EXIT
"$here/wine-run.sh" "$program" -o "$(winepath -w "$log" 2>/dev/null || echo "Z:$log")",txt "$@"
status=$?
tr -d '\r' <"$log"
exit "$status"
