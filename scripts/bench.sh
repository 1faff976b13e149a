#!/usr/bin/env bash
# Start-up (process start to the page's load) and memory (PSS of the program
# and its web processes) of the program, each as a ratio against a bare
# WebKitGTK window measured in the same run. Usage: scripts/bench.sh [build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
runs=${BENCH_RUNS:-5}
for exe in "$build/vaxel" "$build/bench/vaxel_bench_bare"; do
    [ -x "$exe" ] || { echo "bench: missing $exe (build first)" >&2; exit 1; }
done
results=$(mktemp)
trap 'rm -f "$results"' EXIT
scripts/with-session bench/measure.sh "$runs" "app=$build/vaxel" "bare=$build/bench/vaxel_bench_bare" 2>/dev/null \
    | grep -E '^(app|bare) ' >"$results"

median() { grep "^$1 " "$results" | awk "{print \$$2}" | sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
app_ms=$(median app 2); bare_ms=$(median bare 2)
app_kib=$(median app 3); bare_kib=$(median bare 3)
echo "runs: $runs each (medians)"
echo "start-up: app ${app_ms} ms, bare window ${bare_ms} ms"
echo "memory:   app $((app_kib / 1024)) MiB, bare window $((bare_kib / 1024)) MiB (PSS, program + web processes)"
awk -v a="$app_ms" -v b="$bare_ms" 'BEGIN {printf "start-up ratio: %.2f\n", a / b}'
awk -v a="$app_kib" -v b="$bare_kib" 'BEGIN {printf "memory ratio:   %.2f\n", a / b}'

# Further figures, each against its own floor measured in the same run.
echo "--- command channel (round trip and events per second vs the engine's bare round trip)"
bench/ipc_bench.sh "$build" || echo "bench: command channel benchmark failed"
if [ -x "$build/bench/vaxel_bench_service_passthrough" ]; then
    echo "--- service pass-through (5 MB reply through a command vs a bare fetch)"
    "$build/bench/vaxel_bench_service_passthrough" || echo "bench: pass-through benchmark failed"
fi
if [ -x "$build/bench/vaxel_bench_stream_relay" ]; then
    echo "--- stream relay (20,000 delta frames through the runner vs a bare reader)"
    "$build/bench/vaxel_bench_stream_relay" || echo "bench: stream relay benchmark failed"
fi
