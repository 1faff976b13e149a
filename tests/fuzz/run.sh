#!/usr/bin/env bash
# Builds the fuzz targets with libFuzzer and the address and undefined-behaviour
# sanitizers, then runs each for a bounded time: the event-stream reader, and a
# service answer's road through the JSON reader and the reply writer.
#   tests/fuzz/run.sh [build-dir] [seconds per target]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
seconds=${2:-60}
out=$build/fuzz
mkdir -p "$out"

# target name, then its sources besides the fuzz file
targets=(
  "event_stream src/api/event_stream.cpp src/core/json_read.cpp src/core/utf8.cpp src/core/white_space.cpp"
  "reply src/api/service_reply.cpp src/core/json_read.cpp"
)
for target in "${targets[@]}"; do
  read -r name sources <<<"$target"
  clang++ -std=c++2b -O1 -g -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" \
    "$root/tests/fuzz/${name}_fuzz.cpp" $(printf "$root/%s " $sources) -lsimdjson \
    -o "$out/${name}_fuzz"
done

# The targets run side by side, each on one core, and each prints its own log.
# New inputs go to the build folder; the committed seeds stay as they are.
# Inputs may be long enough to nest past the reader's limit of 512 levels.
pids=()
for target in "${targets[@]}"; do
  read -r name _ <<<"$target"
  mkdir -p "$out/corpus/$name"
  "$out/${name}_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/$name-" "$out/corpus/$name" "$root/tests/fuzz/corpus/$name" \
    >"$out/$name.log" 2>&1 &
  pids+=("$!")
done
status=0
for i in "${!pids[@]}"; do
  read -r name _ <<<"${targets[$i]}"
  # A passing run ends with its statistics; a failing one with its report.
  if wait "${pids[$i]}"; then result=passed lines=12; else result=FAILED lines=150 status=1; fi
  echo "--- fuzz target $name: $result"
  tail -n "$lines" "$out/$name.log"
done
exit $status
