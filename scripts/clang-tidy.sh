#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) on our sources in a configured
# build folder's compile commands; fails on any finding.
#   scripts/clang-tidy.sh [build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
root=$(pwd)
# The headers checked are this checkout's own, wherever it lives: the layers'
# headers are included through their links in the build folder, the tests',
# tools' and benchmarks' from their folders. The filter is anchored to both
# folders' absolute paths, so the folders above the checkout (a ~/src, say)
# change nothing.
escape() { sed 's/[][\.|$(){}?+*^]/\\&/g' <<<"$1"; }
layers=$(escape "$(realpath -m "$build")/layers")
sources=$(escape "$root")
headers="^($layers/[^/]+|$sources/(src|tools|tests|bench|config))/"
# clang 16 parses libstdc++ 12's <expected> once told that it implements C++20
# concepts (it does, but still announces the older value); -std=c++23 is g++'s
# spelling of clang's c++2b; the g++-only warning flags mean nothing to clang.
# A header's finding is printed once, not once for every file that includes it.
run-clang-tidy-16 -p "$build" -quiet -j "${JOBS:-$(nproc)}" -header-filter "$headers" \
  -extra-arg=-std=c++2b -extra-arg=-U__cpp_concepts -extra-arg=-D__cpp_concepts=202002L \
  -extra-arg=-Wno-unknown-warning-option \
  "^$sources/(src|tools|tests|bench|config)/" 2>&1 |
  sed -E '/^clang-tidy-16 |^[0-9]+ warnings? generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter/d' |
  scripts/once-per-finding
