#!/usr/bin/env bash
# Builds the packages of one Debian release (scripts/package.sh) and checks them:
#   - what each package holds and what it depends on (that release's library names);
#   - that release's lintian: no errors and no warnings, on the source and the binaries;
#   - desktop entries, AppStream metadata and manual pages validate; nothing refers back
#     to the build tree;
#   - in a pristine root of that release (scripts/clean-root.sh): with only the packages'
#     Depends installed, the packages install; corvane-demo-db makes the demo database
#     with that release's Firebird tools on a private server; both programs, started as
#     their desktop entries start them, show the office's registration number ("Рег.№")
#     in their captions on a virtual display; an upgrade to a build one version up
#     (package.sh --bumped) installs and starts the same way; a purge leaves no file
#     behind and no package that was not there before.
#
#   scripts/check-packages.sh [--no-build] [RELEASE]
#
# RELEASE: bookworm or trixie (default: this machine's). --no-build checks the packages
# already in build/packages/RELEASE and RELEASE-bumped.
# Prints the time of the build and of the checks. Scratch files and the logs of the
# programs are in build/package-check/RELEASE. Needs root or sudo, and the Debian mirror.
set -euo pipefail
src=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.." && pwd -P)

# ---- inside a pristine root: install, start, upgrade, purge
if [[ ${1:-} == --inside ]]; then
  packages=$2 bumped=$3 work=$4 owner=$5 fb=$6
  mkdir -p "$work"
  source "$src/scripts/lib/harness.sh"
  harness_on_exit() { chown -R "$owner" "$work"; }
  apt_get() { flock /var/cache/apt/archives/.run-lock apt-get -y -q -o Dpkg::Use-Pty=0 --no-install-recommends "$@" >>"$work/apt.log" 2>&1; }
  debs() { ls "$1"/corvane_*.deb "$1"/vantrel_*.deb "$1"/corvane-demo_*.deb; }
  installed() { dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort; }
  # Every path on the root's own file system but those of package management, logs,
  # scratch space and home folders.
  files() {
    find / -xdev \( -path /tmp -o -path /var/tmp -o -path /run -o -path /root -o -path /var/cache \
      -o -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/log \) -prune -o -printf '%y %p\n' | sort
  }

  apt_get update || fail "apt-get update failed: $(tail -n 5 "$work/apt.log")"
  # What the packages declare, and nothing else: the proof that Depends is enough.
  depends=$(for d in $(debs "$packages"); do dpkg-deb -f "$d" Depends; done | paste -sd, -)
  apt_get satisfy "$depends" || fail "the packages' Depends cannot be installed: $(tail -n 5 "$work/apt.log")"
  # The tools of the check: a display with a window manager, and a Firebird server for a
  # private instance (the server package's own service is never started here).
  echo "firebird$fb-server shared/firebird/sysdba_password/first_install password masterkey" |
    debconf-set-selections
  apt_get install xvfb xauth xdotool x11-utils openbox procps iproute2 "firebird$fb-server" ||
    fail "installing the check's tools failed: $(tail -n 5 "$work/apt.log")"
  installed >"$work/packages.before"
  files >"$work/files.before"
  log "the packages' Depends and the check's tools installed in $SECONDS s"

  apt_get install $(debs "$packages") || fail "the packages do not install: $(tail -n 10 "$work/apt.log")"
  installed >"$work/packages.installed"
  expect "installing adds exactly the three packages" "corvane corvane-demo vantrel" \
    "$(comm -13 "$work/packages.before" "$work/packages.installed" | xargs)"

  start_server "$work/server"
  # The installed command, with the release's isql-fb and fbsvcmgr.
  name=$(HOME=$work DEMO_INVOICES=200 corvane-demo-db "$work/demo" "$port" 2>"$work/demo-db.log" | tail -n 1) ||
    fail "corvane-demo-db failed: $(cat "$work/demo-db.log")"
  for t in /usr/share/corvane-demo/db/templates/*.fr3; do
    cmp -s "$t" "$work/demo/${t##*/}" || not_ok "corvane-demo-db did not copy ${t##*/}"
  done
  regno=$(isql-fb -q -ch WIN1251 -user SYSDBA -password plumdrake "$name" <<<"set heading off; select id from firma;" |
    tr -d ' \r' | grep -v '^$' | head -n 1)
  [[ $regno =~ ^[0-9]+$ ]] || fail "no registration number in $name"
  start_display

  # starts_with_caption LABEL: both programs, as their desktop entries start them, show
  # the registration number in their captions; then they are stopped
  starts_with_caption() {
    local entry program exec_line id
    for entry in corvane vantrel; do
      exec_line=$(sed -n 's/^Exec=//p' "/usr/share/applications/$entry.desktop")
      program=$exec_line
      launch "$entry-$1" "$work/demo" env HOME="$work/home" "$exec_line" "$name"
      if id=$(window "$entry-$1" "^$program,  Рег.№ $regno\$" 60); then
        ok "$1: $(xdotool getwindowname "$id")"
      else
        shot "$entry-$1"
        not_ok "$1: no window of $exec_line captioned '$program,  Рег.№ $regno' (output: $(cat "$work/$entry-$1.log"))"
      fi
      # The client library keeps a program that has attached from ending on SIGTERM.
      kill -KILL "$(pid_of "$entry-$1")" 2>/dev/null || true
      wait_for 10 ended "$entry-$1" || true
    done
  }
  starts_with_caption installed
  log "installed and started at $SECONDS s"

  apt_get install $(debs "$bumped") || fail "the upgrade does not install: $(tail -n 10 "$work/apt.log")"
  for d in $(debs "$bumped"); do
    p=$(dpkg-deb -f "$d" Package)
    expect "$p upgraded" "$(dpkg-deb -f "$d" Version)" "$(dpkg-query -W -f '${Version}' "$p")"
  done
  starts_with_caption upgraded
  log "upgraded and started at $SECONDS s"

  apt_get purge corvane vantrel corvane-demo || fail "the purge failed: $(tail -n 10 "$work/apt.log")"
  expect "the purge leaves the packages that were there before" "" \
    "$(diff "$work/packages.before" <(installed) | grep '^[<>]' || true)"
  expect "the purge leaves no file behind, and removes none" "" \
    "$(diff "$work/files.before" <(files) | grep '^[<>]' || true)"
  checks_done
  exit 0
fi

prog=$(basename "$0")
say() { echo "$prog: $*" >&2; }
build=1
if [[ ${1:-} == --no-build ]]; then
  build=0
  shift
fi
release=${1:-$(. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")}
case $release in
  # Each release's own names of the Qt libraries (Debian 13 renamed Qt Core for its 64-bit
  # time_t), and the Firebird server version its check runs.
  bookworm) qt_libs=(libqt6core6 libqt6gui6 libqt6widgets6) fb=3.0 ;;
  trixie) qt_libs=(libqt6core6t64 libqt6gui6 libqt6widgets6) fb=4.0 ;;
  *) echo "$prog: RELEASE must be bookworm or trixie, not '${release:-unknown}'" >&2; exit 2 ;;
esac
packages=$src/build/packages/$release
bumped=$src/build/packages/$release-bumped
work=$src/build/package-check/$release
rm -rf "$work"
mkdir -p "$work"
source "$src/scripts/lib/harness.sh"

t0=$SECONDS
if ((build)); then
  "$src/scripts/package.sh" "$release" --bumped "$bumped" || fail "scripts/package.sh $release failed"
fi
build_time=$((SECONDS - t0))

# The versions are the programs' own, as the top CMakeLists.txt sets them.
constant() { sed -n "s/^set($1 \([0-9.]*\))$/\1/p" "$src/CMakeLists.txt"; }
corvane_version=$(constant CORVANE_FILE_VERSION)
vantrel_version=$(constant VANTREL_FILE_VERSION)
arch=$(dpkg --print-architecture)
declare -A deb=(
  [corvane]=$packages/corvane_${corvane_version}_$arch.deb
  [vantrel]=$packages/vantrel_${vantrel_version}_$arch.deb
  [corvane-demo]=$packages/corvane-demo_${corvane_version}_all.deb
)
for name in corvane vantrel corvane-demo; do
  [[ -f ${deb[$name]} ]] || fail "${deb[$name]} was not built; there are: $(ls "$packages")"
done
[[ -f $packages/corvane_$corvane_version.dsc ]] || not_ok "no source package corvane_$corvane_version.dsc"

# Contents: what each package must hold (paths as dpkg-deb -c lists them).
icons() { for s in 16 24 32 48 64 72 96 128 256; do echo "./usr/share/icons/hicolor/${s}x$s/apps/$1.png"; done; }
expect_contents() {
  local name=$1 listing path strays
  shift
  listing=$(dpkg-deb -c "${deb[$name]}" | awk '{ print $6 }')
  for path in "$@"; do
    grep -qxF "$path" <<<"$listing" || not_ok "$name lacks $path"
  done
  strays=$(grep -v -e '^\./$' -e '^\./usr/' <<<"$listing" || true)
  [[ -z $strays ]] || not_ok "$name installs files outside /usr: $strays"
}
program_contents() {
  local name=$1 program=$2
  expect_contents "$name" "./usr/bin/$program" "./usr/share/applications/$name.desktop" \
    "./usr/share/man/man1/$program.1.gz" "./usr/share/metainfo/org.corvane.$program.metainfo.xml" \
    "./usr/share/doc/$name/copyright" "./usr/share/doc/$name/changelog.gz" $(icons "$name")
}
program_contents corvane Corvane
program_contents vantrel Vantrel
demo_files=()
for t in "$src"/db/templates/*.fr3 "$src"/db/[0-9]*.sql; do
  demo_files+=("./usr/share/corvane-demo/db/${t#"$src"/db/}")
done
expect_contents corvane-demo ./usr/bin/corvane-demo-db ./usr/share/man/man1/corvane-demo-db.1.gz \
  ./usr/share/corvane-demo/scripts/create-demo-db.sh ./usr/share/doc/corvane-demo/copyright \
  ./usr/share/doc/corvane-demo/changelog.gz "${demo_files[@]}"

# Relations: the release's own library names, and what the programs load at run time.
depends_on() {
  local name=$1 depends want
  shift
  depends=$(dpkg-deb -f "${deb[$name]}" Depends)
  for want in "$@"; do
    grep -qE "(^|, )$want( |,|$)" <<<"$depends" || not_ok "$name does not depend on $want (Depends: $depends)"
  done
}
for name in corvane vantrel; do
  depends_on "$name" libc6 "${qt_libs[@]}" libfbclient2 qt6-translations-l10n
done
depends_on corvane-demo 'firebird4\.0-utils \| firebird3\.0-utils'

# lintian of the release itself, on the .changes: no errors, no warnings.
if grep -E '^[EW]: ' "$packages/lintian.txt" >&2; then
  not_ok "$(head -n 1 "$packages/lintian.txt") reports errors or warnings"
else
  ok "$(head -n 1 "$packages/lintian.txt"): no errors, no warnings ($(grep -cE '^[IPX]: ' "$packages/lintian.txt" || true) notes)"
fi

xroot=$work/extracted
for name in "${!deb[@]}"; do dpkg-deb -x "${deb[$name]}" "$xroot"; done
if grep -rlE "/build/corvane-[0-9]|$src" "$xroot" >"$work/refs.txt"; then
  not_ok "files refer to the build tree: $(tr '\n' ' ' <"$work/refs.txt")"
fi
desktop-file-validate "$xroot"/usr/share/applications/*.desktop || not_ok "desktop entries do not validate"
appstreamcli validate --no-net "$xroot"/usr/share/metainfo/*.metainfo.xml >"$work/appstream.txt" 2>&1 ||
  not_ok "AppStream metadata does not validate: $(cat "$work/appstream.txt")"
for page in "$xroot"/usr/share/man/man1/*.1.gz; do
  out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [[ -z $out ]] || not_ok "${page##*/} has troff warnings: $out"
done

log "installing, starting, upgrading and purging in a pristine $release root"
t0=$SECONDS
"$src/scripts/clean-root.sh" run "$release" "$src/scripts/check-packages.sh" --inside \
  "$packages" "$bumped" "$work/root" "$(id -u):$(id -g)" "$fb" || not_ok "the checks in the $release root failed"
check_time=$((SECONDS - t0))

for name in corvane vantrel corvane-demo; do
  log "${deb[$name]##*/}: Depends: $(dpkg-deb -f "${deb[$name]}" Depends)"
done
log "$release: build ${build_time} s, checks in the root ${check_time} s"
checks_done
