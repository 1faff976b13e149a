#!/usr/bin/env bash
# Runs inside a private desktop session (scripts/with-session). For each
# program: start to "page: painted" (its first painted screen) in milliseconds,
# then the total PSS in KiB of the program and its WebKitWebProcess and
# WebKitNetworkProcess, one line "<name> <ms> <kib>" per run, or "<name> FAIL"
# when the line never came. Usage: measure.sh <runs> <name>=<command> ...
set -euo pipefail
runs=$1; shift

descendants() {
    local pid=$1 child
    for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do
        echo "$child"
        descendants "$child"
    done
}

pss_kib() {
    local total=0 pid comm
    for pid in "$1" $(descendants "$1"); do
        comm=$(cat /proc/"$pid"/comm 2>/dev/null || true)
        if [ "$pid" = "$1" ] || [ "$comm" = WebKitWebProces ] || [ "$comm" = WebKitNetworkPr ]; then
            total=$((total + $(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup 2>/dev/null || echo 0)))
        fi
    done
    echo "$total"
}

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
            XDG_CONFIG_HOME=$run_home/config $cmd >"$out" 2>/dev/null &
        pid=$!
        painted=
        deadline=$((start + 30000000000))
        while [ "$(date +%s%N)" -lt "$deadline" ]; do
            grep -q '^page: painted' "$out" && { painted=1; break; }
            sleep 0.005
        done
        end=$(date +%s%N)
        if [ -n "$painted" ]; then
            sleep 2  # let the processes settle before reading memory
            echo "$name $(((end - start) / 1000000)) $(pss_kib "$pid")"
        else
            echo "$name FAIL"
        fi
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        sleep 0.3
        rm -rf "$out" "$run_home"
    done
done
