#!/usr/bin/env bash
# Runs inside a private desktop session (scripts/with-session). For each
# program: start to "page: painted" (its first painted screen) in milliseconds,
# one line "<name> <ms>" per run, or "<name> FAIL" when the line never came.
# (Memory is bench/memory.mjs's: it measures the signed-in program.)
# Usage: measure.sh <runs> <name>=<command> ...
set -euo pipefail
runs=$1; shift

for ((i = 0; i < runs; i++)); do
    for spec in "$@"; do
        name=${spec%%=*}
        cmd=${spec#*=}
        out=$(mktemp)
        start=$(date +%s%N)
        # A fresh runtime and data folder per run: no second-copy hand-over, no warm caches.
        run_home=$(mktemp -d)
        mkdir -m700 "$run_home/run"
        XDG_RUNTIME_DIR=$run_home/run XDG_DATA_HOME=$run_home/data \
            XDG_CONFIG_HOME=$run_home/config XDG_CACHE_HOME=$run_home/cache $cmd >"$out" 2>/dev/null &
        pid=$!
        painted=
        deadline=$((start + 30000000000))
        while [ "$(date +%s%N)" -lt "$deadline" ]; do
            grep -q '^page: painted' "$out" && { painted=1; break; }
            sleep 0.005
        done
        end=$(date +%s%N)
        if [ -n "$painted" ]; then
            echo "$name $(((end - start) / 1000000))"
        else
            echo "$name FAIL"
        fi
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        sleep 0.3
        rm -rf "$out" "$run_home"
    done
done
