#!/usr/bin/env bash
# Runs every suite: native unit and integration tests (ctest), the page's tests
# (Vitest), whole-program tests (node:test over WebKitWebDriver) and the Windows
# platform layer under Wine, and, given the product build's folder, the check of
# the product (scripts/release-check.sh). Fails when any suite fails.
#   scripts/run-tests.sh [test build] [product build]
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
release=${2:-}
export VAXEL_BUILD="$(cd "$build" && pwd)"  # the whole-program tests start this build's program
failed=()
passed=0

run() {
  local name=$1; shift
  echo "=== $name"
  if "$@"; then passed=$((passed + 1)); else failed+=("$name"); fi
}

run native ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
if [ -f ui/package.json ]; then
  run page bash -c 'cd ui && npx vitest run'
fi
if compgen -G "tests/e2e/*.test.mjs" >/dev/null; then
  run e2e scripts/with-session node --test --test-concurrency=1 tests/e2e/
fi
if [ -x tests/fuzz/run.sh ]; then
  run fuzz tests/fuzz/run.sh "$build" 60
fi
if [ -n "$release" ]; then
  run release scripts/release-check.sh "$release" "$build"
fi
if [ -x scripts/windows-tests.sh ]; then
  run windows scripts/windows-tests.sh "$build"
fi

echo "suites: $passed passed, ${#failed[@]} failed"
if ((${#failed[@]})); then
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
