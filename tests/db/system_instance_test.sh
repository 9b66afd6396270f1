#!/usr/bin/env bash
# The tests' private servers must leave the system's Firebird instance alone: its
# configuration, security database, log and lock folder are the same after the suite
# as before it, byte for byte.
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
  # Logs and lock files change by their presence, size and time.
  for f in /var/log/firebird/* /tmp/firebird/*; do
    printf 'present %s %s %s\n' "$(stat -c '%s %Y' "$f")" "$f"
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
