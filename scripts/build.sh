#!/usr/bin/env bash
# Configures and builds the project with a preset of CMakePresets.json (default: "default",
# in build/; CORVANE_BUILD_SUFFIX, when set, is added to the folder's name).
#   scripts/build.sh [--preset NAME] [TARGET...]   (default: every target)
# Uses ccache when it is installed; the build preset takes its paths relative to the
# checkout, so another checkout of the same sources on this machine builds from the same cache.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=default
if [[ ${1:-} == --preset ]]; then
  preset=${2:?"$0: --preset needs a name"}
  shift 2
fi
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cd "$root"
# A build folder that an older checkout configured for make is configured afresh for Ninja
# (CMake refuses to change a folder's generator); its objects are rebuilt, from ccache.
dir=$(ctest --preset "$preset" -N 2>/dev/null | sed -n 's/^Test project //p')
if [[ -n $dir ]] && grep -q '^CMAKE_GENERATOR:INTERNAL=Unix Makefiles$' "$dir/CMakeCache.txt" 2>/dev/null; then
  echo "$(basename "$0"): $dir was configured for make: configuring it afresh for Ninja" >&2
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles" "$dir/Makefile"
fi
cmake --preset "$preset" "${launcher[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build --preset "$preset" -j"$(nproc 2>/dev/null || echo 2)" "${targets[@]}"
