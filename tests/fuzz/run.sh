#!/usr/bin/env bash
# Builds the event-stream reader's fuzz target with libFuzzer and the address
# and undefined-behaviour sanitizers, then runs it for a bounded time.
#   tests/fuzz/run.sh [build-dir] [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
seconds=${2:-60}
out=$build/fuzz
mkdir -p "$out/corpus"

clang++ -std=c++2b -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/src" \
  "$root/tests/fuzz/event_stream_fuzz.cpp" "$root/src/api/event_stream.cpp" \
  -o "$out/event_stream_fuzz"

# New inputs go to the build folder; the committed seeds stay as they are.
"$out/event_stream_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus" "$root/tests/fuzz/corpus/event_stream"
