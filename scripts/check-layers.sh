#!/usr/bin/env bash
# Checks that every source includes only its own layer and those beneath it:
#
#   data/client       the Firebird client library's wrappers; the only place that includes
#                     Firebird's headers; nothing above it
#   data/components   the components, over data/client
#   data              the data module, over both
#   app/core, console/core, monitor/core
#                     the programs' logic without widgets (the build gives them Qt Core only)
#   app, console, monitor
#                     the windows
#
# Above src/data only the data module, the components and DbError are seen, and no client
# wrapper's type is named: the client wrappers stay inside the data layer. A core never includes a window's header, and
# app/core (shared by both programs) neither program's. Prints each include that breaks a
# rule; exits 1 when there is any.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root/src"

# allowed FOLDER: the include prefixes (paths from src/) that FOLDER's own files may use
allowed() {
  local data_above='data/DataModule.h data/components/ data/client/DbError.h'
  case $1 in
    data/client) echo 'data/client/' ;;
    data/components) echo 'data/client/ data/components/' ;;
    data) echo 'data/' ;;
    app/core) echo 'app/core/' ;;
    console/core) echo "app/core/ console/core/ $data_above" ;;
    monitor/core) echo "app/core/ monitor/core/ $data_above" ;;
    app) echo "app/ $data_above" ;;
    console) echo "app/ console/ $data_above" ;;
    monitor) echo "app/ monitor/ $data_above" ;;
    *) return 1 ;;
  esac
}

bad=0
checked=0
while IFS= read -r file; do
  folder=$(dirname "$file")
  rules=$(allowed "$folder") || {
    echo "$file: in a folder without layer rules ($folder)"
    bad=1
    continue
  }
  checked=$((checked + 1))
  while IFS=: read -r line include; do
    [[ $include =~ ^#include\ \"([^\"]+)\" ]] || continue
    path=${BASH_REMATCH[1]}
    [[ $path == */* ]] || continue # the file's own header, beside it
    ok=0
    for prefix in $rules; do
      [[ $path == "$prefix"* ]] && { ok=1; break; }
    done
    ((ok)) || { echo "$file:$line: $folder includes $path"; bad=1; }
  done < <(grep -n '^#include "' "$file" || true)
  if [[ $folder != data/client ]] && grep -nE '^#include <(firebird/|ibase\.h|iberror\.h)' "$file"; then
    echo "$file: Firebird's headers outside data/client"
    bad=1
  fi
done < <(find . -name '*.cpp' -o -name '*.h' | sed 's#^\./##' | grep '/' | sort)

# Includes alone cannot tell: the components' headers bring the client wrappers' types with
# them. Above src/data none of those types is named; values come through the components.
client_types=$(sed -nE 's/^(class|struct|enum class) ([A-Za-z0-9_]+)( [:{]| final|$).*/\2/p' data/client/*.h |
  grep -vx DbError | sort -u | paste -sd'|')
if grep -rnwE "fb::($client_types)" --include='*.cpp' --include='*.h' app console monitor; then
  echo "above src/data: a client wrapper's type named (read values through data/components)"
  bad=1
fi

((bad == 0)) && echo "all $checked sources include only their own layer and those beneath it"
exit "$bad"
