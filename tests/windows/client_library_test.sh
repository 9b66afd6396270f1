#!/usr/bin/env bash
# The start-up block of both programs, under Wine, when the client library cannot be used:
# no such file, a file of that name that is no library, a 32-bit client (a 64-bit program
# cannot load it), a 64-bit DLL that is no client, a client that gives no master interface. Each time the program must run on with
# "Not Connected to DB" in status panel 2: no crash, no box of the system's.
# Then a gds32.dll and an fbclient.dll planted in the folder the programs are started in (an
# office's work folder, often writable by every clerk), each leaving a mark when it is loaded:
# the programs must never load them.
# Usage: client_library_test.sh STARTUP_PROBE.exe NOT_A_CLIENT.dll SOURCE_DIR
set -euo pipefail
probe=$1
not_a_client=$2
src=$(cd "$3" && pwd)
work=$(dirname "$probe")/client-library
rm -rf "$work"
mkdir -p "$work"/{text,win32,other,nomaster,workfolder}
# shellcheck source=scripts/lib/harness.sh
source "$src/scripts/lib/harness.sh"
run=$src/scripts/windows/wine-run.sh

printf 'This is not a library.\r\n' >"$work/text/gds32.dll"
# A 32-bit build of a client's entry points.
printf 'void* fb_get_master_interface(void) { return 0; }\nlong fb_interpret(char* b, unsigned n, const void* v) { return 0; }\n' \
  >"$work/win32/client.c"
i686-w64-mingw32-gcc-posix -shared -o "$work/win32/gds32.dll" "$work/win32/client.c" ||
  fail "no 32-bit DLL could be made"
cp "$not_a_client" "$work/other/gds32.dll"
# A 64-bit DLL with a client's entry points whose master interface is null, and that, loaded
# by anyone, leaves a file beside itself (NAME.dll.loaded).
cat >"$work/planted.c" <<'EOF'
#include <windows.h>
BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    wchar_t mark[MAX_PATH];
    DWORD n = GetModuleFileNameW(self, mark, MAX_PATH);
    if (n > 0 && n + 8 < MAX_PATH) {
      lstrcatW(mark, L".loaded");
      CloseHandle(CreateFileW(mark, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
    }
  }
  return TRUE;
}
void* fb_get_master_interface(void) { return 0; }
long fb_interpret(char* b, unsigned n, const void* v) { (void)b; (void)n; (void)v; return 0; }
EOF
x86_64-w64-mingw32-gcc-posix -shared -o "$work/workfolder/gds32.dll" "$work/planted.c" ||
  fail "no planted DLL could be made"
cp "$work/workfolder/gds32.dll" "$work/workfolder/fbclient.dll"
cp "$work/workfolder/gds32.dll" "$work/nomaster/gds32.dll"

windows_path() { winepath -w "$1" 2>/dev/null; }
cases=(
  "missing|C:\\nowhere\\gds32.dll"
  "not a library|$(windows_path "$work/text/gds32.dll")"
  "32-bit client|$(windows_path "$work/win32/gds32.dll")"
  "not a client|$(windows_path "$work/other/gds32.dll")"
  "no master interface|$(windows_path "$work/nomaster/gds32.dll")"
)
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  library=${entry#*|}
  for program in Corvane Vantrel; do
    status=0
    out=$(FB_CLIENT_LIBRARY=$library timeout 120 "$run" "$probe" "$program" 127.0.0.1:C:\\data\\Tarvel.FDB 2>"$work/err.log") ||
      status=$?
    ((status == 0)) || fail "$program, $name: the start-up ended with status $status: $(tail -n 5 "$work/err.log")"
    panel=${out#*$'\t'}
    panel=${panel%$'\r'}
    [[ $panel == "Not Connected to DB" ]] || fail "$program, $name: status panel 2 shows '$panel'"
    log "$program, $name client library: \"Not Connected to DB\""
  done
done
for program in Corvane Vantrel; do
  status=0
  out=$(cd "$work/workfolder" && FB_CLIENT_LIBRARY='' timeout 120 "$run" "$probe" "$program" \
    127.0.0.1:C:\\data\\Tarvel.FDB 2>"$work/err.log") || status=$?
  ((status == 0)) || fail "$program, planted DLLs: the start-up ended with status $status: $(tail -n 5 "$work/err.log")"
  marks=$(find "$work/workfolder" -name '*.loaded' -printf '%f ')
  [[ -z $marks ]] || fail "$program loaded a DLL from the folder it was started in: $marks"
  panel=${out#*$'\t'}
  panel=${panel%$'\r'}
  [[ $panel == "Not Connected to DB" ]] || fail "$program, planted DLLs: status panel 2 shows '$panel'"
  log "$program started in a folder with a planted gds32.dll and fbclient.dll: neither loaded"
done
log PASS
