#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) on our sources in a configured
# build folder's compile commands; fails on any finding.
#   scripts/clang-tidy.sh [build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || { echo "no configured build in $build" >&2; exit 1; }
# The headers checked are this checkout's own, wherever it lives: the layers'
# headers are included through their links in the build folder, the tests',
# tools' and benchmarks' from their folders. The filters are anchored to both
# folders' absolute paths, as CMake wrote them into the compile commands, so
# the folders above the checkout (a ~/src, say) change nothing.
cached() { sed -n "s/^$1:INTERNAL=//p" "$build/CMakeCache.txt"; }
escape() { sed 's/[][\.|$(){}?+*^]/\\&/g' <<<"$1"; }
sources="$(escape "$(cached CMAKE_HOME_DIRECTORY)")/(src|tools|tests|bench|config)/"
headers="^($(escape "$(cached CMAKE_CACHEFILE_DIR)")/layers/[^/]+/|$sources)"
# clang 16 parses libstdc++ 12's <expected> once told that it implements C++20
# concepts (it does, but still announces the older value); -std=c++23 is g++'s
# spelling of clang's c++2b; the g++-only warning flags mean nothing to clang.
# A header's finding is printed once, not once for every file that includes it.
run-clang-tidy-16 -p "$build" -quiet -j "${JOBS:-$(nproc)}" -header-filter "$headers" \
  -extra-arg=-std=c++2b -extra-arg=-U__cpp_concepts -extra-arg=-D__cpp_concepts=202002L \
  -extra-arg=-Wno-unknown-warning-option \
  "^$sources" 2>&1 |
  sed -E '/^clang-tidy-16 |^[0-9]+ warnings? generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter/d' |
  scripts/once-per-finding
