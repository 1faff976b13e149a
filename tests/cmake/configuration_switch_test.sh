#!/usr/bin/env bash
# A build folder's settings follow a change between the product and a test
# build: configures a scratch project that reads cmake/settings.cmake, step by
# step, and checks the cached hosts and key after each step.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
cat >"$T/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(settings_probe NONE)
include($source_dir/cmake/settings.cmake)
message(STATUS "settings: \${VAXEL_API_HOST} \${VAXEL_IDENTITY_HOST} \${VAXEL_RELEASE_HOST} \${VAXEL_CSP_PAY_HOOKS_HOST} key=\${VAXEL_UPDATE_PUBKEY}")
CMAKE
failures=0
step() {
  local what=$1 expected=$2; shift 2
  local got
  got=$(cmake -S "$T" -B "$T/b" "$@" 2>&1 | sed -n 's/^-- settings: //p')
  if [ "$got" != "$expected" ]; then
    echo "FAIL $what: expected '$expected', got '${got:-a failed configure}'"
    failures=$((failures + 1))
  fi
}
standin="127.0.0.1:48443 127.0.0.1:48443 127.0.0.1:48443 127.0.0.1:48443"
product="api.vaxel.io clerk.vaxel.io releases.vaxel.io hooks.stripe.com"

step "a fresh test build" "$standin key=" -DVAXEL_TEST_BUILD=ON
step "the same folder as the product" "$product key=" -DVAXEL_TEST_BUILD=OFF
step "a key set for the product" "$product key=K1" -DVAXEL_UPDATE_PUBKEY=K1
step "a host set for the product" "api2.vaxel.io clerk.vaxel.io releases.vaxel.io hooks.stripe.com key=K1" -DVAXEL_API_HOST=api2.vaxel.io
step "both kept on a later run" "api2.vaxel.io clerk.vaxel.io releases.vaxel.io hooks.stripe.com key=K1"
step "back to a test build: nothing of the product's stays" "$standin key=" -DVAXEL_TEST_BUILD=ON
step "the stand-in's port moves its hosts" "127.0.0.1:4000 127.0.0.1:4000 127.0.0.1:4000 127.0.0.1:4000 key=" -DVAXEL_STANDIN_PORT=4000
step "a host set for the test build" "staging.example 127.0.0.1:4000 127.0.0.1:4000 127.0.0.1:4000 key=" -DVAXEL_API_HOST=staging.example
step "switching and setting in one run" "api3.vaxel.io clerk.vaxel.io releases.vaxel.io hooks.stripe.com key=" \
  -DVAXEL_TEST_BUILD=OFF -DVAXEL_API_HOST=api3.vaxel.io
if cmake -S "$T" -B "$T/b" -DVAXEL_IDENTITY_HOST=127.0.0.1:48443 >/dev/null 2>&1; then
  echo "FAIL a product build accepted a loopback host"
  failures=$((failures + 1))
fi
rm -rf "$T/b"
step "a folder configured as the product from the start" "$product key=" -DVAXEL_TEST_BUILD=OFF
exit $((failures > 0))
