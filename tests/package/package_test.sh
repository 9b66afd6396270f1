#!/usr/bin/env bash
# Builds the Debian packages with scripts/package.sh, checks what they hold and what they
# depend on, runs lintian on them, extracts them into a temporary root and starts the
# extracted programs on a demo database that the extracted corvane-demo-db made on the
# test server: each window's caption must carry the office's registration number.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR   (env FB_TEST_ROOT: the running test server)
set -euo pipefail

src=$1
build=$2
packages=$build/packages
work=$build/package-test
port=$(<"$FB_TEST_ROOT/port")
rm -rf "$work"
mkdir -p "$work"
source "$src/tests/support/harness.sh"

log "building the packages (a Release tree in $build/release)"
t0=$SECONDS
PACKAGE_BUILD_DIR=$build/release PACKAGE_OUT_DIR=$packages "$src/scripts/package.sh" >"$work/package.log" 2>&1 ||
  { tail -n 40 "$work/package.log" >&2; fail "scripts/package.sh failed"; }
log "packages built in $((SECONDS - t0)) s"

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
  [[ $(dpkg-deb -f "${deb[$name]}" Package) == "$name" ]] || not_ok "${deb[$name]} is not the package $name"
  log "${deb[$name]##*/}: $(stat -c %s "${deb[$name]}") bytes; Depends: $(dpkg-deb -f "${deb[$name]}" Depends)"
done

# Contents: what each package must hold (paths as dpkg-deb -c lists them).
icons() { for s in 16 24 32 48 64 72 96 128 256; do echo "./usr/share/icons/hicolor/${s}x$s/apps/$1.png"; done; }
expect_contents() {
  local name=$1 listing
  shift
  listing=$(dpkg-deb -c "${deb[$name]}" | awk '{ print $6 }')
  for path in "$@"; do
    grep -qxF "$path" <<<"$listing" || not_ok "$name lacks $path"
  done
  local strays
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
templates=()
for t in "$src"/db/templates/*.fr3; do templates+=("./usr/share/corvane-demo/db/templates/${t##*/}"); done
scripts=()
for s in "$src"/db/[0-9]*.sql; do scripts+=("./usr/share/corvane-demo/db/${s##*/}"); done
expect_contents corvane-demo ./usr/bin/corvane-demo-db ./usr/share/man/man1/corvane-demo-db.1.gz \
  ./usr/share/corvane-demo/scripts/create-demo-db.sh ./usr/share/doc/corvane-demo/copyright \
  ./usr/share/doc/corvane-demo/changelog.gz "${templates[@]}" "${scripts[@]}"

# Relations: the shared libraries, and what the programs load at run time.
depends_on() {
  local name=$1 depends
  shift
  depends=$(dpkg-deb -f "${deb[$name]}" Depends)
  for want in "$@"; do
    grep -qE "(^|, )$want( |,|$)" <<<"$depends" || not_ok "$name does not depend on $want (Depends: $depends)"
  done
}
for name in corvane vantrel; do
  depends_on "$name" libc6 libqt6core6 libqt6gui6 libqt6widgets6 libfbclient2 qt6-translations-l10n
done
depends_on corvane-demo firebird3.0-utils

# lintian: no errors (warnings are reported, not failed on).
if ! lintian --fail-on error --tag-display-limit 0 "${deb[@]}" >"$work/lintian.txt" 2>&1; then
  not_ok "lintian reports errors"
fi
cat "$work/lintian.txt" >&2

# Extracted into a root of their own: nothing in it may point back to the sources.
xroot=$work/root
for name in "${!deb[@]}"; do dpkg-deb -x "${deb[$name]}" "$xroot"; done
if grep -rlF "$src" "$xroot" >"$work/refs.txt"; then
  not_ok "files refer to the source tree $src: $(tr '\n' ' ' <"$work/refs.txt")"
fi
desktop-file-validate "$xroot"/usr/share/applications/*.desktop || not_ok "desktop entries do not validate"
appstreamcli validate --no-net "$xroot"/usr/share/metainfo/*.metainfo.xml >&2 || not_ok "AppStream metadata does not validate"
for page in "$xroot"/usr/share/man/man1/*.1.gz; do
  out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [[ -z $out ]] || not_ok "${page##*/} has troff warnings: $out"
done

# The extracted demo command makes the demo database on the test server.
demo=$work/demo
name=$(DEMO_INVOICES=200 "$xroot/usr/bin/corvane-demo-db" "$demo" "$port" | tail -n 1) ||
  fail "corvane-demo-db failed"
for t in "$src"/db/templates/*.fr3; do
  cmp -s "$t" "$demo/${t##*/}" || not_ok "corvane-demo-db did not copy ${t##*/} into $demo"
done
regno=$(isql-fb -q -ch WIN1251 -user SYSDBA -password plumdrake "$name" <<<"set heading off; select id from firma;" |
  tr -d ' \r' | grep -v '^$' | head -n 1)
[[ $regno =~ ^[0-9]+$ ]] || fail "no registration number in $name"

# The extracted programs, as their desktop entries name them, given the demo database; the
# caption shows the registration number once the registration row has been read.
start_display
for name_program in corvane:Corvane vantrel:Vantrel; do
  entry=${name_program%%:*}
  program=${name_program#*:}
  exec_line=$(sed -n 's/^Exec=//p' "$xroot/usr/share/applications/$entry.desktop")
  [[ $exec_line == "$program" ]] || not_ok "$entry.desktop starts '$exec_line', not $program"
  launch "$program" "$demo" "$xroot/usr/bin/$program" "$name"
  caption="^$program,  Рег.№ $regno\$"
  if id=$(window "$program" "$caption" 60); then
    log "$program's caption: $(xdotool getwindowname "$id")"
  else
    import -window root "$work/$program-missing.png" 2>/dev/null || true
    not_ok "no window captioned '$program,  Рег.№ $regno' (windows: $(xdotool search --name . getwindowname 2>/dev/null | tr '\n' '|'); output: $(cat "$work/$program.log"))"
  fi
done

checks_done
