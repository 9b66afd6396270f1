#!/usr/bin/env bash
# The Windows release of Corvane and Vantrel from their cross build, in the Debian 13 root
# (scripts/windows.sh release runs it there):
#
#   scripts/windows/make-release.sh BUILD_DIR
#
# Takes BUILD_DIR/src/console/Corvane.exe and BUILD_DIR/src/monitor/Vantrel.exe and makes
# BUILD_DIR/release/ afresh:
#   Corvane-VERSION/                    what runs: both programs, the Qt and MinGW DLLs they
#                                       import, Qt's Windows platform plugin, qt.conf,
#                                       Qt's Bulgarian translation; every binary stripped
#   Corvane-VERSION-windows-x86_64.zip  that folder
#   Corvane-VERSION-setup.exe           the installer (resources/windows/installer.nsi)
#   Corvane-VERSION-debug-symbols.zip   each binary's debug information as FILE.debug, at
#                                       FILE's place: unzipped over the programs, gdb finds it
#   installer-files.nsh                 the installer's File and Delete lines, made from the folder
# and prints the shipped files with their sizes. VERSION is CORVANE_FILE_VERSION of the top
# CMakeLists.txt; each program's version resource must say its own version from there, or
# the build is not the one being released. Qt for Windows comes from $CORVANE_QT_PREFIX
# (default /opt/qt6-mingw).
set -euo pipefail
project=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../.." && pwd -P)
prog=$(basename "$0")
say() { echo "$prog: $*" >&2; }
die() { say "$*"; exit 1; }

(($# == 1)) || die "usage: $prog BUILD_DIR"
[[ -d $1 ]] || die "no build folder $1"
build=$(cd "$1" && pwd -P)
qt=${CORVANE_QT_PREFIX:-/opt/qt6-mingw}
translations=/usr/share/qt6/translations
triplet=x86_64-w64-mingw32
objdump=$triplet-objdump objcopy=$triplet-objcopy strip=$triplet-strip
for tool in "$objdump" "$objcopy" "$strip" "$triplet-g++-posix" wrestool makensis zip unzip; do
  command -v "$tool" >/dev/null || die "$tool is missing: scripts/windows.sh installs it"
done
# NSIS reads the folder's path inside its own strings, where these characters mean something.
[[ $build != *[\$\"\;]* ]] || die "the build folder's path may not hold \$, \" or ;: $build"

# file_version NAME: NAME's version from the top CMakeLists.txt, the one place it is written.
file_version() {
  local v
  v=$(sed -n "s/^set(${1}_FILE_VERSION \([^)]*\))$/\1/p" "$project/CMakeLists.txt")
  [[ $v =~ ^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$ ]] || die "no ${1}_FILE_VERSION a.b.c.d in $project/CMakeLists.txt"
  echo "$v"
}
version=$(file_version CORVANE)
name=Corvane-$version
exes=("$build/src/console/Corvane.exe" "$build/src/monitor/Vantrel.exe")
vantrel_version=$(file_version VANTREL)
declare -A exe_version=([Corvane.exe]=$version [Vantrel.exe]=$vantrel_version)
# Loaded by Qt, so no binary imports them: named here, under Qt's plugins folder. No style
# plugin: the programs draw with Qt's own Fusion style, which Qt Widgets holds.
plugins=(platforms/qwindows.dll)
# What Windows 10 and 11 bring, so never shipped (lower case). Anything else a binary imports
# must be found in Qt's or MinGW's folders.
system_dlls=" advapi32.dll authz.dll bcrypt.dll cfgmgr32.dll comctl32.dll comdlg32.dll crypt32.dll
  d2d1.dll d3d9.dll d3d11.dll d3d12.dll d3dcompiler_47.dll dcomp.dll dnsapi.dll dwmapi.dll
  dwrite.dll dxgi.dll gdi32.dll imm32.dll iphlpapi.dll kernel32.dll mpr.dll msimg32.dll
  msvcrt.dll ncrypt.dll netapi32.dll ntdll.dll ole32.dll oleacc.dll oleaut32.dll opengl32.dll
  powrprof.dll propsys.dll rpcrt4.dll secur32.dll setupapi.dll shcore.dll shell32.dll
  shlwapi.dll ucrtbase.dll user32.dll userenv.dll uxtheme.dll version.dll winmm.dll
  winspool.drv wintrust.dll ws2_32.dll wtsapi32.dll "
is_system_dll() {
  [[ $1 == api-ms-win-* || $1 == ext-ms-win-* || $system_dlls == *[[:space:]]"$1"[[:space:]]* ]]
}

# pe_version FILE: the file version in FILE's version resource, from its fixed part, which
# starts with the signature FEEF04BD and holds the four numbers as 16-bit little-endian
# words in the order b a, d c.
pe_version() {
  local bytes
  bytes=$(wrestool -x --raw -t 16 "$1" 2>/dev/null | od -An -v -tx1 | tr -s ' \n' '  ') || true
  [[ $bytes =~ \ bd\ 04\ ef\ fe\ ..\ ..\ ..\ ..\ (..)\ (..)\ (..)\ (..)\ (..)\ (..)\ (..)\ (..)\  ]] || return 1
  local m=("${BASH_REMATCH[@]:1}")
  echo "$((16#${m[3]}${m[2]})).$((16#${m[1]}${m[0]})).$((16#${m[7]}${m[6]})).$((16#${m[5]}${m[4]}))"
}

# imports FILE: sets dlls to the DLLs FILE imports, as written in it. Not in a subshell, so
# that a file objdump cannot read stops the script rather than import nothing.
imports() {
  local out
  out=$("$objdump" -p "$1" 2>&1) || die "$objdump cannot read $1: $out"
  mapfile -t dlls < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$out")
}

# Whole outputs matched, not piped to grep -q: its early exit would fail objdump under pipefail.
is_pe64() { [[ $("$objdump" -f "$1" 2>/dev/null) == *"file format pei-x86-64"* ]]; }
has_section() { [[ $("$objdump" -h "$2") == *" $1"* ]]; }
has_debug_info() { has_section ".debug_info " "$1"; }
# Debug information of the program's own code, compiled as C++: MinGW's start-up code, in C,
# brings some of its own to every program, -g or not.
has_own_debug_info() {
  local cus
  cus=$("$objdump" --dwarf=info --dwarf-depth=1 "$1" 2>/dev/null) || return 1
  grep -q 'DW_AT_producer *: GNU C++' <<<"$cus"
}

for exe in "${exes[@]}"; do
  [[ -f $exe ]] || die "no $exe: build the programs first (scripts/windows.sh build)"
  is_pe64 "$exe" || die "$exe is not an x86-64 Windows program"
  v=$(pe_version "$exe") || die "$exe has no version resource"
  [[ $v == "${exe_version[${exe##*/}]}" ]] ||
    die "$exe says version $v, CMakeLists.txt ${exe_version[${exe##*/}]}: an old build? build again"
  # Without it the symbols zip would be empty and a crash report unreadable.
  has_own_debug_info "$exe" || die "$exe has no debug information: build it RelWithDebInfo"
done
[[ -f $qt/bin/Qt6Core.dll ]] || die "no Qt for Windows in $qt: run scripts/windows.sh qt"
[[ -f $translations/qtbase_bg.qm ]] ||
  die "no $translations/qtbase_bg.qm: install qt6-translations-l10n"

# Where imported DLLs are found, first folder first: Qt's, then the run time of the very
# compiler the build used. Windows matches DLL names without regard to case, and so does this.
declare -A found=()
dirs=()
for lib in libstdc++-6.dll libwinpthread-1.dll; do
  path=$("$triplet-g++-posix" -print-file-name="$lib")
  [[ $path == /* && -f $path ]] || die "the MinGW compiler has no $lib"
  dirs+=("$(dirname "$(readlink -f "$path")")")
done
for dir in "$qt/bin" "${dirs[@]}"; do
  for path in "$dir"/*.dll "$dir"/*.DLL; do
    [[ -f $path ]] || continue
    key=${path##*/}
    [[ -n ${found[${key,,}]:-} ]] || found[${key,,}]=$path
  done
done

# The DLLs to ship: everything found that the programs and plugins import, and what those
# import in turn.
declare -A ship=() # lower-case name -> source path
queue=("${exes[@]}")
for p in "${plugins[@]}"; do
  [[ -f $qt/plugins/$p ]] || die "no $qt/plugins/$p in Qt for Windows"
  queue+=("$qt/plugins/$p")
done
while ((${#queue[@]})); do
  file=${queue[0]}
  queue=("${queue[@]:1}")
  imports "$file"
  for dll in "${dlls[@]}"; do
    key=${dll,,}
    if [[ -n ${ship[$key]:-} ]]; then
      continue
    elif [[ -n ${found[$key]:-} ]]; then
      ship[$key]=${found[$key]}
      queue+=("${found[$key]}")
    elif ! is_system_dll "$key"; then
      die "${file##*/} imports $dll, which is neither in $qt/bin nor MinGW's folders nor a Windows DLL"
    fi
  done
done

release=$build/release
stage=$release/$name
symbols=$release/.symbols/$name
rm -rf "$release"
mkdir -p "$stage/translations"
cp "${exes[@]}" "$stage/"
for key in "${!ship[@]}"; do cp "${ship[$key]}" "$stage/"; done
for p in "${plugins[@]}"; do
  mkdir -p "$stage/plugins/${p%/*}"
  cp "$qt/plugins/$p" "$stage/plugins/$p"
done
cp "$translations/qtbase_bg.qm" "$stage/translations/"
# Qt's paths from the programs' folder, so the installed copy finds its plugins and the
# translation wherever it is put.
printf '[Paths]\r\nPrefix=.\r\nPlugins=plugins\r\nTranslations=translations\r\n' >"$stage/qt.conf"

# Debug information apart, then stripped, with a link by name and checksum that gdb follows.
mapfile -t binaries < <(cd "$stage" && find . -type f \( -iname '*.exe' -o -iname '*.dll' \) | sed 's|^\./||' | LC_ALL=C sort)
for rel in "${binaries[@]}"; do
  f=$stage/$rel
  if has_debug_info "$f"; then
    mkdir -p "$(dirname "$symbols/$rel")"
    "$objcopy" --only-keep-debug "$f" "$symbols/$rel.debug"
  fi
  if [[ $rel == *.exe ]]; then "$strip" --strip-all "$f"; else "$strip" --strip-unneeded "$f"; fi
  if [[ -f $symbols/$rel.debug ]]; then
    "$objcopy" --add-gnu-debuglink="$symbols/$rel.debug" "$f"
  fi
done

# The folder checked as it stands, not as made: each binary 64-bit and stripped, each import
# shipped beside the programs (where Windows looks for a plugin's DLLs too) or Windows' own,
# each DLL imported by something shipped or a named plugin, and nothing else in it.
mapfile -t files < <(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
declare -A imported=() top=()
for rel in "${binaries[@]}"; do
  [[ $rel == */* ]] || top[${rel,,}]=1
done
for rel in "${binaries[@]}"; do
  f=$stage/$rel
  is_pe64 "$f" || die "shipped $rel is not an x86-64 Windows binary"
  ! has_section .debug_ "$f" || die "shipped $rel still holds debug information"
  imports "$f"
  for dll in "${dlls[@]}"; do
    key=${dll,,}
    imported[$key]=1
    [[ -n ${top[$key]:-} ]] || is_system_dll "$key" || die "shipped $rel imports $dll, which is not shipped"
  done
done
for rel in "${files[@]}"; do
  # Plain names only: they go into the installer's strings unquoted.
  [[ $rel =~ ^[A-Za-z0-9._+/-]+$ ]] || die "shipped $rel has a name the installer cannot take"
  case $rel in
    Corvane.exe | Vantrel.exe | qt.conf | translations/qtbase_bg.qm) ;;
    plugins/*)
      [[ " ${plugins[*]} " == *" ${rel#plugins/} "* ]] || die "shipped $rel is not one of the plugins" ;;
    *.dll | *.DLL)
      [[ $rel != */* && -n ${imported[${rel,,}]:-} ]] || die "shipped $rel is imported by nothing shipped" ;;
    *) die "shipped $rel should not be there" ;;
  esac
done
for exe in Corvane.exe Vantrel.exe; do
  has_section ".gnu_debuglink " "$stage/$exe" || die "$exe has no link to its debug information"
done

# The installer's lines from the same list, so the uninstaller deletes exactly what was
# installed: folders made by SetOutPath, removed only when empty, and deepest first, which
# reverse order gives (a folder's name begins its subfolders' names, so sorts before them).
size=0
for rel in "${files[@]}"; do size=$((size + $(stat -c %s "$stage/$rel"))); done
nsh=$release/installer-files.nsh
{
  echo "; Made by scripts/windows/make-release.sh from the files of $name."
  echo "!define INSTALLED_SIZE_KB $(((size + 1023) / 1024))"
  echo '!macro CORVANE_INSTALL_FILES'
  dir=-
  for rel in "${files[@]}"; do
    d=$(dirname "$rel")
    if [[ $d != "$dir" ]]; then
      dir=$d
      if [[ $d == . ]]; then echo "  SetOutPath \"\$INSTDIR\""; else echo "  SetOutPath \"\$INSTDIR\\${d//\//\\}\""; fi
    fi
    echo "  File \"\${STAGE}/$rel\""
  done
  echo '!macroend'
  echo '!macro CORVANE_UNINSTALL_FILES'
  for rel in "${files[@]}"; do echo "  Delete \"\$INSTDIR\\${rel//\//\\}\""; done
  for rel in "${files[@]}"; do
    d=$(dirname "$rel")
    while [[ $d != . ]]; do echo "$d"; d=$(dirname "$d"); done
  done | LC_ALL=C sort -ru | while read -r d; do echo "  RMDir \"\$INSTDIR\\${d//\//\\}\""; done
  echo '!macroend'
} >"$nsh"

say "zipping $name"
listed=$(printf '%s\n' "${files[@]/#/$name/}")
(cd "$release" && zip -X -q -9 "$name-windows-x86_64.zip" -@ <<<"$listed")
[[ $(unzip -Z1 "$release/$name-windows-x86_64.zip" | grep -v '/$' | LC_ALL=C sort) == "$listed" ]] ||
  die "$name-windows-x86_64.zip does not hold exactly the staged files"
(cd "$release/.symbols" && find "$name" -type f | LC_ALL=C sort | zip -X -q -9 "$release/$name-debug-symbols.zip" -@)
rm -rf "$release/.symbols"

say "making $name-setup.exe"
setup=$release/$name-setup.exe
# Warnings are errors: one would mean a page or string not as written.
if ! out=$(makensis -WX -V2 -INPUTCHARSET UTF8 "-DVERSION=$version" "-DSTAGE=$stage" "-DFILES=$nsh" \
  "-DOUTFILE=$setup" "$project/resources/windows/installer.nsi" 2>&1); then
  echo "$out" >&2
  die "makensis failed"
fi
is_pe64 "$setup" || die "$setup is not a 64-bit Windows program"
[[ $(pe_version "$setup" || true) == "$version" ]] || die "$setup does not carry version $version"

{
  printf '%12s  %s\n' bytes "$name/"
  for rel in "${files[@]}"; do printf '%12s  %s\n' "$(stat -c %s "$stage/$rel")" "$rel"; done
  printf '%12s  %s\n' "$size" "in all, ${#files[@]} files"
  echo
  for f in "$name-windows-x86_64.zip" "$name-setup.exe" "$name-debug-symbols.zip"; do
    printf '%12s  %s\n' "$(stat -c %s "$release/$f")" "$f"
  done
}
say "release $version in $release"
