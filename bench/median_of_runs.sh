#!/usr/bin/env bash
# Runs a sub-benchmark several times, each in a process of its own, and keeps
# the table row of the run with the median ratio: a figure that varies more
# from one process to the next than within one settles this way. Any failed
# run fails the row.
#   bench/median_of_runs.sh <runs> <command> [args...]
set -uo pipefail
count=$1
shift
rows=""
for ((i = 1; i <= count; i++)); do
    out=$("$@" 2>&1)
    grep -v '^bench-row' <<<"$out" | sed "s/^/run $i: /"
    row=$(grep '^bench-row' <<<"$out")
    if [ -z "$row" ] || [ "$(cut -f3 <<<"$row")" = FAILED ]; then
        echo "${row:-$(printf 'bench-row\t%s\tFAILED\t%s' "$*" "no result: $(tail -n1 <<<"$out")")}"
        exit 1
    fi
    rows+="$row"$'\n'
done
printf '%s' "$rows" | sort -t$'\t' -k5,5g | sed -n "$(((count + 1) / 2))p"
