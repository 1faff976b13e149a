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
# idle:<suite> runs that suite in the background at the lowest priority.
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

# A suite named idle:<suite> starts in the background at the lowest priority and
# prints its output when it ends: it takes the processor time the suites after
# it leave idle (whole-program tests mostly wait on the window).
idle_names=() idle_pids=() idle_logs=()
start_idle() {
  local name=$1 log; shift
  log=$(mktemp)
  echo "=== $name (in the background, at idle priority)"
  nice -n 19 "$@" >"$log" 2>&1 &
  idle_names+=("$name") idle_pids+=("$!") idle_logs+=("$log")
}
finish_idle() {
  local i
  for i in "${!idle_pids[@]}"; do
    echo "=== ${idle_names[$i]} (from the background)"
    if wait "${idle_pids[$i]}"; then passed=$((passed + 1)); else failed+=("${idle_names[$i]}"); fi
    cat "${idle_logs[$i]}"
    rm -f "${idle_logs[$i]}"
  done
}

# Whole-program tests bind the stand-in's fixed port: each run gets a network
# namespace of its own, so two runs on one machine never meet.
e2e=(scripts/private-net scripts/with-session node --test --test-concurrency=1 tests/e2e/)

# Sets `command` to the suite's command line.
suite_command() {
  case $1 in
    native) command=(ctest --test-dir "$build" --output-on-failure -j "$(nproc)") ;;
    page) command=(bash -c 'cd ui && npx vitest run') ;;
    e2e) command=(env VAXEL_BUILD="$(realpath -m "$build")" "${e2e[@]}") ;;
    fuzz) command=(tests/fuzz/run.sh "$build" 60) ;;
    release) command=(scripts/release-check.sh "${RELEASE_BUILD:-build-release}" "$build") ;;
    windows) command=(scripts/windows-tests.sh "$build") ;;
    tidy) command=(scripts/clang-tidy.sh "$build") ;;
    asan) command=(bash -c 'scripts/sanitizer-build.sh asan "$1" &&
      scripts/sanitize asan ctest --test-dir "$1" --output-on-failure -j "$(nproc)"' sh "$build-asan") ;;
    e2e-asan) command=(env ASAN_OPTIONS=fast_unwind_on_malloc=0
      scripts/sanitize asan env VAXEL_BUILD="$(realpath -m "$build-asan")" "${e2e[@]}") ;;
    tsan) command=(bash -c 'scripts/sanitizer-build.sh tsan "$1" &&
      scripts/sanitize tsan ctest --test-dir "$1" --output-on-failure -j "$(nproc)" -L "unit|integration"' sh "$build-tsan") ;;
    *) return 1 ;;
  esac
}

for suite in "${suites[@]}"; do
  name=${suite#idle:}
  if ! suite_command "$name"; then
    echo "unknown suite: $name"; failed+=("$name")
  elif [[ $suite == idle:* ]]; then
    start_idle "$name" "${command[@]}"
  else
    run "$name" "${command[@]}"
  fi
done
finish_idle

echo "suites: $passed passed, ${#failed[@]} failed"
if ((${#failed[@]})); then
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
