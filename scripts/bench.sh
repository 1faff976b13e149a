#!/usr/bin/env bash
# `make bench`: each figure against its floor measured in the same run, ending
# with one table (name, floor, measured, ratio, goal). A figure over its goal
# or one that failed says so on its own row; the script itself does not fail.
# Benchmarks are not tests: `make test` never runs this.
# The program's figures are measured on the test build: start-up waits for its
# "page: painted" line, memory signs in through the local stand-in, and the
# command channel drives its page through WebDriver (--automation); the
# product has none of these.
#   scripts/bench.sh [build]
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
runs=${BENCH_RUNS:-7}
rows=$(mktemp)
trap 'rm -f "$rows"' EXIT

failed_row() { printf 'bench-row\t%s\tFAILED\t%s\n' "$1" "$2" >>"$rows"; }
# Runs a sub-benchmark, prints its report and keeps its table rows; one that
# ends without a row gets a failed row under its name.
collect() {
    local name=$1 out
    shift
    out=$("$@" 2>&1)
    grep -v '^bench-row' <<<"$out" | sed 's/^/  /'
    if grep -q '^bench-row' <<<"$out"; then grep '^bench-row' <<<"$out" >>"$rows"; else failed_row "$name" "no result: $(tail -n1 <<<"$out")"; fi
}

echo "machine load (1, 5, 15 min): $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"

echo "--- start-up (process start to the first painted screen); test build"
startup="start-up to the first painted screen"
if [ -x "$build/vaxel" ] && [ -x "$build/bench/vaxel_bench_bare" ]; then
    results=$(scripts/with-session bench/measure.sh "$runs" "app=$build/vaxel" "bare=$build/bench/vaxel_bench_bare" 2>/dev/null |
        grep -E '^(app|bare) ')
    echo "$results" | sed 's/^/  /'
    if echo "$results" | grep -q ' FAIL$' || [ -z "$results" ]; then
        failed_row "$startup" "a run never printed \"page: painted\""
    else
        median() { echo "$results" | grep "^$1 " | awk '{print $2}' | sort -n |
            awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
        awk -v a="$(median app)" -v b="$(median bare)" \
            'BEGIN {printf "bench-row\t%s\t%d ms\t%d ms\t%.2f\t1.15\n", ARGV[1], b, a, a / b}' "$startup" >>"$rows"
    fi
else
    failed_row "$startup" "build first: $build/vaxel or the bare window is missing"
fi

echo "--- memory (PSS, program + web processes: the idle signed-in program vs the bare window); test build"
# The stand-in listens on its fixed port: a private network namespace keeps
# this run from meeting another one.
collect "memory" env VAXEL_BUILD="$build" scripts/private-net scripts/with-session node bench/memory.mjs "$(((runs + 1) / 2))"

echo "--- command channel (round trip and a burst of events vs the bare window); test build"
collect "command channel" bench/ipc_bench.sh "$build"

# The pass-through figure varies more from one process to the next than within
# one: its row is the median of seven runs of 31 pairs each.
for bench in service_passthrough stream_relay; do
    echo "--- $bench"
    program=$build/bench/vaxel_bench_$bench
    if [ ! -x "$program" ]; then
        failed_row "$bench" "not built"
    elif [ "$bench" = service_passthrough ]; then
        collect "$bench" bench/median_of_runs.sh 7 "$program" 31
    else
        collect "$bench" "$program"
    fi
done

echo "--- the page's weight (production build in ui/dist)"
collect "page weight" node bench/page_weight.mjs ui/dist

echo
echo "machine load after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -F'\t' '
    BEGIN { printf "%-52s %14s %14s %8s %8s\n", "figure", "floor", "measured", "ratio", "goal" }
    $3 == "FAILED" { printf "%-52s FAILED: %s\n", $2, $4; next }
    {
        goal = $6 == "-" ? "-" : sprintf("≤ %.2f×", $6)
        over = ($6 != "-" && $5 + 0 > $6 + 0) ? "   over goal" : ""
        printf "%-52s %14s %14s %7.2f× %8s%s\n", $2, $3, $4, $5, goal, over
    }' "$rows"
