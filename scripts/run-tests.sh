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
#   e2e-asan  whole-program tests against that build
#   tsan      the concurrency tests on a ThreadSanitizer build in <build>-tsan
#             (tests/CMakeLists.txt names their files)
# idle:<suite> runs that suite in the background at the lowest priority and
# prints its output when it ends.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
suites=("$@")
((${#suites[@]})) || suites=(native page e2e fuzz windows)
failed=()
passed=0

# The background: the sanitizer builds the suites need, then the idle suites,
# one after another at the lowest priority, each writing its output and then its
# exit status to files of their own. They take the processor time the suites in
# the foreground leave unused (whole-program tests mostly wait on the window);
# a suite that needs a build waits for it and prints its output first.
background=$(mktemp -d /tmp/vaxel-run-tests.XXXXXX)
background_pid=
steps=()
cleanup() {
  [ -n "$background_pid" ] && kill -- "-$background_pid" 2>/dev/null
  rm -rf "$background"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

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
    asan) command=(scripts/sanitize asan ctest --test-dir "$build-asan" --output-on-failure -j "$(nproc)") ;;
    e2e-asan) command=(env ASAN_OPTIONS=fast_unwind_on_malloc=0
      scripts/sanitize asan env VAXEL_BUILD="$(realpath -m "$build-asan")" "${e2e[@]}") ;;
    tsan) command=(scripts/sanitize tsan ctest --test-dir "$build-tsan" --output-on-failure -j "$(nproc)"
      -L "unit|integration") ;;
    *) return 1 ;;
  esac
}

# The sanitizer build a suite needs, if any.
suite_build() {
  case $1 in
    asan | e2e-asan) echo asan ;;
    tsan) echo tsan ;;
  esac
}

# Background steps are named build:<kind> or idle:<suite>.
step_command() {
  case $1 in
    build:*) command=(scripts/sanitizer-build.sh "${1#build:}" "$build-${1#build:}") ;;
    idle:*) suite_command "${1#idle:}" ;;
  esac
}

# Prints a finished background step's output and returns its exit status,
# waiting for it first; fails if the background ended without finishing it.
finish_step() {
  local step=$1
  until [ -e "$background/$step.status" ]; do
    if ! kill -0 "$background_pid" 2>/dev/null && [ ! -e "$background/$step.status" ]; then
      echo "the background steps ended before $step finished"
      cat "$background/$step.log" 2>/dev/null
      return 1
    fi
    sleep 1
  done
  cat "$background/$step.log"
  return "$(cat "$background/$step.status")"
}

# Runs a suite in the foreground, after the sanitizer build it needs.
run_suite() {
  local name=$1 kind
  kind=$(suite_build "$name")
  suite_command "$name"
  echo "=== $name"
  if [ -n "$kind" ] && ! built "$kind"; then
    echo "the $kind build failed"
    failed+=("$name")
  elif "${command[@]}" 2>&1 | tee "$background/$name.out"; then
    passed=$((passed + 1))
  else
    failed+=("$name")
  fi
}

# Whether the sanitizer build of this kind succeeded; the first suite that asks
# waits for it and prints its output.
declare -A build_status=()
built() {
  local kind=$1
  if [ -z "${build_status[$kind]:-}" ]; then
    echo "--- the $kind build (made in the background)"
    finish_step "build:$kind"
    build_status[$kind]=$?
  fi
  return "${build_status[$kind]}"
}

for suite in "${suites[@]}"; do
  if ! suite_command "${suite#idle:}"; then
    echo "unknown suite: ${suite#idle:}"; failed+=("${suite#idle:}")
    continue
  fi
  kind=$(suite_build "${suite#idle:}")
  if [ -n "$kind" ] && [[ " ${steps[*]} " != *" build:$kind "* ]]; then steps+=("build:$kind"); fi
done
idle=()
for suite in "${suites[@]}"; do
  if [[ $suite == idle:* ]] && suite_command "${suite#idle:}"; then idle+=("$suite"); fi
done
steps+=("${idle[@]}")

if ((${#steps[@]})); then
  for step in "${steps[@]}"; do
    if [[ $step == idle:* ]]; then echo "=== ${step#idle:} (in the background, at idle priority)"; fi
  done
  chain=()
  for step in "${steps[@]}"; do
    step_command "$step"
    chain+=("$step" "${#command[@]}" "${command[@]}")
  done
  # One step at a time: each uses every core, and one build's memory is enough.
  # The steps run in a process group of their own (so that an interrupted run
  # ends them) but in this session: where the scheduler groups processes by
  # session, a session of their own would share the processor equally with the
  # foreground whatever their nice value.
  set -m
  bash -c '
    dir=$1; shift
    while (($#)); do
      step=$1 n=$2; shift 2
      nice -n 19 "${@:1:n}" >"$dir/$step.log" 2>&1
      echo $? >"$dir/$step.status.tmp" && mv "$dir/$step.status.tmp" "$dir/$step.status"
      shift "$n"
    done' sh "$background" "${chain[@]}" </dev/null &
  background_pid=$!
  set +m
fi

for suite in "${suites[@]}"; do
  [[ $suite == idle:* ]] && continue
  suite_command "$suite" || continue
  run_suite "$suite"
done

for step in "${idle[@]}"; do
  name=${step#idle:}
  echo "=== $name (from the background)"
  if finish_step "$step"; then passed=$((passed + 1)); else failed+=("$name"); fi
  cp "$background/$step.log" "$background/$name.out" 2>/dev/null
done
background_pid=

# Which tests failed, last, where a cut-short record of the run still shows them.
for name in "${failed[@]}"; do
  [ -s "$background/$name.out" ] && echo "--- failed in $name:" && scripts/failed-tests "$background/$name.out"
done

echo "suites: $passed passed, ${#failed[@]} failed"
if ((${#failed[@]})); then
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
