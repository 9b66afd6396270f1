#!/usr/bin/env bash
# Builds and checks the Debian packages of each release in PACKAGE_RELEASES (default: this
# machine's own) with scripts/package.sh: sbuild and its lintian, piuparts, autopkgtest.
# Usage: package_test.sh SOURCE_DIR
# Skipped (status 77) inside a release root (scripts/debian-root.sh), where no clean roots
# can be made: the packages are built and checked from the machine itself.
set -euo pipefail
src=$1
if [[ -n ${CORVANE_RELEASE_ROOT:-} ]] || ! mountpoint -q /; then
  echo "package_test: skipped: this runs in a chroot; packages are built from the machine itself" >&2
  exit 77
fi
# shellcheck disable=SC2086 # a list of release names
exec "$src/scripts/package.sh" ${PACKAGE_RELEASES:-}
