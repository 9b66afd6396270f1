#!/usr/bin/env bash
# Installs the Debian packages the build, the demo and the tests need, picking what the
# machine's release has. Non-interactive and idempotent: packages already present are not
# touched.
#
# Firebird server: FB_VERSION=3.0 or 4.0 chooses the version of the private servers the
# demo and the tests run (scripts/fb-server.sh). Debian 12 has 3.0 only; on Debian 13 the
# default is 4.0, and FB_VERSION=all installs both there (the test matrix uses both).
# The client library is the release's own (3.0 on Debian 12, 4.0 on Debian 13).
set -euo pipefail

prog=$(basename "$0")
die() { echo "$prog: $*" >&2; exit 1; }

codename=$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
case $codename in
  bookworm) versions=(3.0) default_version=3.0 ;;
  trixie | forky | sid) versions=(3.0 4.0) default_version=4.0 ;;
  *) die "unsupported release '${codename:-unknown}': Debian 12 (bookworm) and 13 (trixie) are supported" ;;
esac

want=${FB_VERSION:-$default_version}
# With FB_SERVER_RELEASE the private server runs in that release's root (scripts/fb-server.sh):
# this machine needs its own release's packages only.
[[ -n ${FB_SERVER_RELEASE:-} ]] && want=$default_version
case $want in
  all) servers=("${versions[@]}") ;;
  3.0 | 4.0)
    [[ " ${versions[*]} " == *" $want "* ]] ||
      die "FB_VERSION=$want: Debian $codename has no Firebird $want server (it has ${versions[*]})"
    servers=("$want")
    ;;
  *) die "FB_VERSION must be 3.0, 4.0 or all, not '$want'" ;;
esac

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libqt6sql6-ibase
  libgl-dev
  libxcb1-dev
  firebird-dev
  libboost-dev
  xvfb xauth x11-utils x11-xserver-utils xdotool xclip imagemagick openbox fonts-dejavu-core
  qt6-wayland mutter wl-clipboard dbus
  procps iproute2 util-linux nftables
  dpkg-dev man-db
)
# The packages: sbuild builds them (lintian runs in its root), piuparts and autopkgtest
# check them, each in a root that mmdebstrap makes. Not inside a release root of
# scripts/debian-root.sh, where the package test is skipped: the packages of every release
# are built and checked from the machine itself.
[[ -n ${CORVANE_RELEASE_ROOT:-} ]] || PACKAGES+=(sbuild mmdebstrap piuparts autopkgtest uidmap)
for v in "${servers[@]}"; do
  PACKAGES+=("firebird$v-server" "firebird$v-utils")
done
# The sources are kept in a form that the clang-format of both releases (14 and 19) accepts.
PACKAGES+=(clang-format)
# The shell scripts pass the shellcheck of both releases (0.9 and 0.10).
PACKAGES+=(shellcheck)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || die "not root and no sudo: cannot install ${missing[*]}"
  SUDO="sudo"
fi

echo "$prog: installing on Debian $codename: ${missing[*]}"
# The system server's SYSDBA password is asked by the package; answer it up front. The
# demo and the tests never use the system server.
for v in "${servers[@]}"; do
  echo "firebird$v-server shared/firebird/sysdba_password/first_install password masterkey" |
    $SUDO debconf-set-selections
done
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq ||
  die "apt-get update failed: check the machine's network and its sources.list"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" ||
  die "apt-get install failed for: ${missing[*]}"
