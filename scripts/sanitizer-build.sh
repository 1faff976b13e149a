#!/usr/bin/env bash
# Configures and builds a sanitizer build of the test targets in a folder of its own.
#   scripts/sanitizer-build.sh asan|tsan [folder]
# asan builds what the native tests and the whole-program tests run (the program
# embeds the page already built in ui/dist); tsan builds the native test binaries.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=$1
dir=${2:-build-$kind}
case $kind in
  asan) targets=(vaxel_unit_tests vaxel_integration_tests vaxel-cmd vaxel vaxel-standin) ;;
  tsan) targets=(vaxel_unit_tests vaxel_integration_tests) ;;
  *) echo "usage: $0 asan|tsan [folder]" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja -DVAXEL_TEST_BUILD=ON -DVAXEL_SANITIZER="$kind" -DCMAKE_BUILD_TYPE=Debug \
  -DVAXEL_WERROR="${VAXEL_WERROR:-OFF}" >/dev/null
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target "${targets[@]}"
