#!/usr/bin/env bash
# Builds the Winelib client library for the Windows tests (bridge.c) as OUT_DIR/gds32.dll and
# OUT_DIR/fbclient.dll, with the Wine that runs the tests (an out-of-tree Winelib module can
# break across Wine releases). Made again only when an input changes: the sources here, the
# client's interface description, Wine's and the client library's versions.
#   build.sh OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")" && pwd -P)
out=$1
idl=/usr/include/firebird/FirebirdInterface.idl
prog=$(basename "$0")

stamp=$( {
  cat "$here/gen_thunks.py" "$here/bridge.c" "$here/exports.txt" "$here/build.sh" "$idl"
  dpkg-query -W -f='${Package} ${Version}\n' wine64-tools libwine-dev libfbclient2 gcc
} | sha256sum | cut -c1-16)
if [[ $(cat "$out/.stamp" 2>/dev/null) == "$stamp" && -f $out/gds32.dll && -f $out/fbclient.dll ]]; then
  echo "$prog: the client bridge is built ($stamp)" >&2
  exit 0
fi
rm -rf "$out"
mkdir -p "$out/obj"
python3 "$here/gen_thunks.py" "$idl" "$out/obj/bridge_thunks.h"
# Compiled once, linked under both names: a cold build takes 25 CPU s, not 37.
winegcc -m64 -c -O2 -Wall -Wextra -Werror -I"$out/obj" -o "$out/obj/bridge.o" "$here/bridge.c"
for name in gds32 fbclient; do
  # winegcc takes the exports from a file of Wine's own format and the module's name from that
  # file's name: each DLL knows itself by the name it is loaded as.
  exports=$out/obj/$name.spec
  cp "$here/exports.txt" "$exports"
  winegcc -m64 -shared -o "$out/obj/$name.dll.so" "$exports" "$out/obj/bridge.o" -ldl -lpthread
  cp "$out/obj/$name.dll.so" "$out/$name.dll"
done
echo "$stamp" >"$out/.stamp"
echo "$prog: client bridge built in $out" >&2
