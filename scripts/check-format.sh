#!/usr/bin/env bash
# Checks that every C++ source of the project follows the checked-in .clang-format.
# Prints the files that differ and exits 1 when there are any; --fix rewrites them instead.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
formatter=${CLANG_FORMAT:-clang-format}
mapfile -t listed < <(git ls-files -- '*.cpp' '*.h' 2>/dev/null || find src tests bench -name '*.cpp' -o -name '*.h')
# A source deleted from the work tree but not yet from git's index is no longer a source.
files=()
for f in "${listed[@]}"; do [[ -f $f ]] && files+=("$f"); done
if [ "${1:-}" = "--fix" ]; then
  "$formatter" -i "${files[@]}"
  exit 0
fi
# One clang-format for every file: a process a file cost twenty times the CPU.
if out=$("$formatter" --dry-run --Werror "${files[@]}" 2>&1); then
  echo "all ${#files[@]} sources formatted"
  exit 0
fi
# Its diagnostics name each file as "FILE:LINE:COLUMN: error: ..."; anything else is shown whole.
mapfile -t bad < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*clang-format.*/\1/p' <<<"$out" | sort -u)
if ((${#bad[@]} == 0)); then
  echo "${out:-$formatter failed without a message}"
  exit 1
fi
printf 'not formatted: %s\n' "${bad[@]}"
# Whatever else failed (a file it could not read, a crash part of the way) would hide behind
# those files: the others are checked once more, and their failure is shown whole.
declare -A named
for f in "${bad[@]}"; do named[$f]=1; done
rest=()
for f in "${files[@]}"; do [[ -n ${named[$f]:-} ]] || rest+=("$f"); done
if ((${#rest[@]})) && ! out=$("$formatter" --dry-run --Werror "${rest[@]}" 2>&1); then
  echo "${out:-$formatter failed without a message}"
fi
exit 1
