#!/usr/bin/env bash
# Runs test suites and fails when any of them fails; ends with one summary line.
#   scripts/run-tests.sh [build] [suite...]
# Suites (without any named: native page e2e fuzz windows):
#   native    native unit and integration tests (ctest)
#   page      the page's tests (Vitest)
#   e2e       whole-program tests (node:test over WebKitWebDriver)
#   fuzz      the fuzz targets, a minute each
#   release   the check of the product build in $RELEASE_BUILD (scripts/release-check.sh)
#   windows   the Windows platform layer under Wine
#   tidy      clang-tidy on our sources
#   asan      native tests on an AddressSanitizer + UBSan build in <build>-asan
#   e2e-asan  whole-program tests against that build (after asan)
#   tsan      the concurrency tests on a ThreadSanitizer build in <build>-tsan
#             (tests/CMakeLists.txt names their files)
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
suites=("$@")
((${#suites[@]})) || suites=(native page e2e fuzz windows)
failed=()
passed=0

run() {
  local name=$1; shift
  echo "=== $name"
  if "$@"; then passed=$((passed + 1)); else failed+=("$name"); fi
}

# Whole-program tests bind the stand-in's fixed port: each run gets a network
# namespace of its own, so two runs on one machine never meet.
e2e=(scripts/private-net scripts/with-session node --test --test-concurrency=1 tests/e2e/)


for suite in "${suites[@]}"; do
  case $suite in
    native) run native ctest --test-dir "$build" --output-on-failure -j "$(nproc)" ;;
    page) run page bash -c 'cd ui && npx vitest run' ;;
    e2e) run e2e env VAXEL_BUILD="$(realpath -m "$build")" "${e2e[@]}" ;;
    fuzz) run fuzz tests/fuzz/run.sh "$build" 60 ;;
    release) run release scripts/release-check.sh "${RELEASE_BUILD:-build-release}" "$build" ;;
    windows) run windows scripts/windows-tests.sh "$build" ;;
    tidy) run tidy scripts/clang-tidy.sh "$build" ;;
    asan) run asan bash -c 'scripts/sanitizer-build.sh asan "$1" &&
      scripts/sanitize asan ctest --test-dir "$1" --output-on-failure -j "$(nproc)"' sh "$build-asan" ;;
    e2e-asan) run e2e-asan env ASAN_OPTIONS=fast_unwind_on_malloc=0 \
      scripts/sanitize asan env VAXEL_BUILD="$(realpath -m "$build-asan")" "${e2e[@]}" ;;
    tsan) run tsan bash -c 'scripts/sanitizer-build.sh tsan "$1" &&
      scripts/sanitize tsan ctest --test-dir "$1" --output-on-failure -j "$(nproc)" -L "unit|integration"' sh "$build-tsan" ;;
    *) echo "unknown suite: $suite"; failed+=("$suite") ;;
  esac
done

echo "suites: $passed passed, ${#failed[@]} failed"
if ((${#failed[@]})); then
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
