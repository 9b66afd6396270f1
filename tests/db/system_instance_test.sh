#!/usr/bin/env bash
# The tests' private servers must leave the system's Firebird instance alone: its
# configuration and security database are the same after the suite as before it, byte for
# byte, and no server left lock files in its lock folder.
#
#   system_instance_test.sh snapshot FILE   record the system instance's files in FILE
#   system_instance_test.sh check FILE      compare them with FILE; list what changed
set -euo pipefail

files_state() {
  local f
  shopt -s nullglob
  for f in /etc/firebird/*/* /var/lib/firebird/*/system/* /usr/lib/*/firebird/*/security*.fdb; do
    [[ -f $f ]] || continue
    printf '%s %s\n' "$(sha256sum <"$f" | cut -d' ' -f1)" "$f"
  done
  # A server's lock files come and go with the databases it opens. The trace stores in the
  # same folder, and the system log, are written by every client library on the machine (a
  # refused connection is logged there), so they say nothing about the servers and are left out.
  for f in /tmp/firebird/*; do
    case ${f##*/} in
      fb_trace_* | fb[0-9][0-9]_trace) continue ;;
    esac
    printf 'present %s\n' "$f"
  done
}

case ${1:-} in
  snapshot)
    files_state >"$2"
    echo "system instance: $(grep -c . "$2" || true) files recorded"
    ;;
  check)
    [[ -f $2 ]] || { echo "no snapshot in $2" >&2; exit 1; }
    if ! diff <(cat "$2") <(files_state) >"$2.diff"; then
      echo "the system's Firebird instance changed during the tests:" >&2
      cat "$2.diff" >&2
      exit 1
    fi
    echo "system instance unchanged: $(grep -c . "$2" || true) files compared"
    ;;
  *)
    echo "usage: $0 snapshot|check FILE" >&2
    exit 2
    ;;
esac
