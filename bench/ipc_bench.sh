#!/usr/bin/env bash
# The command channel's benchmark in the real program (see ipc_bench.mjs).
# Usage: bench/ipc_bench.sh [build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
[ -x "$build/vaxel" ] || { echo "bench: missing $build/vaxel (build first)" >&2; exit 1; }
VAXEL_BUILD="$build" scripts/with-session node bench/ipc_bench.mjs
