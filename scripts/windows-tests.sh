#!/usr/bin/env bash
# Cross-builds the Windows platform layer and its tests with mingw-w64
# (statically linked) and runs them under Wine in a fresh, private prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" 2>/dev/null && pwd || { mkdir -p "${1:-build}"; cd "${1:-build}"; pwd; })
out=$build/windows
mkdir -p "$out"
cxx=x86_64-w64-mingw32-g++-posix
flags=(-std=c++23 -O1 -static -I"$root/src" -DUNICODE -D_UNICODE)

# GoogleTest has no mingw build in Debian: build it once from its source package.
gtest_src=/usr/src/googletest/googletest
if [ ! -f "$out/libgtest.a" ]; then
  "$cxx" -std=c++23 -O1 -I"$gtest_src/include" -I"$gtest_src" -c "$gtest_src/src/gtest-all.cc" -o "$out/gtest-all.o"
  "$cxx" -std=c++23 -O1 -I"$gtest_src/include" -I"$gtest_src" -c "$gtest_src/src/gtest_main.cc" -o "$out/gtest_main.o"
  x86_64-w64-mingw32-ar rcs "$out/libgtest.a" "$out/gtest-all.o" "$out/gtest_main.o"
fi

"$cxx" "${flags[@]}" -I"$gtest_src/include" \
  "$root"/src/platform/windows/*.cpp "$root"/tests/windows/*.cpp \
  "$out/libgtest.a" -ladvapi32 -o "$out/windows_platform_tests.exe"

prefix=$(mktemp -d /tmp/vaxel-wine.XXXXXX)
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all TMPDIR=$prefix/tmp
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$TMPDIR"
unset DISPLAY WAYLAND_DISPLAY
cleanup() { wineserver -k >/dev/null 2>&1 || true; rm -rf "$prefix"; }
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
wine "$out/windows_platform_tests.exe"
