#!/usr/bin/env bash
# --help and --version are answered on a terminal without a display (no DISPLAY, no
# WAYLAND_DISPLAY, no QT_QPA_PLATFORM): the usage names the database argument and the
# environment variables the programs read, the version is the file version; status 0, and
# nothing is taken for a database name.
# Usage: help_version_test.sh BUILD_DIR
set -euo pipefail
build=$1
fail() {
  echo "help_version: FAIL: $*" >&2
  exit 1
}
bare() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
for program in console/Corvane monitor/Vantrel; do
  name=${program#*/}
  version=$(bare "$build/src/$program" --version) || fail "$name --version ended with status $?"
  [[ $version =~ ^$name\ [0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$name --version printed '$version'"
  usage=$(bare "$build/src/$program" --help) || fail "$name --help ended with status $?"
  for word in "Употреба: $name [БАЗА_ДАННИ]" ISC_USER ISC_PASSWORD FIREBIRD FB_CLIENT_LIBRARY; do
    [[ $usage == *"$word"* ]] || fail "$name --help does not name $word"
  done
  echo "ok - $name: $version"
done
