#!/usr/bin/env bash
# Starts the local stand-in service (when this build has it) and the program.
# On a machine with no display the window runs on a virtual display inside a
# private desktop session; a screenshot of it is saved and its path printed.
# Usage: scripts/demo.sh [build]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
exe=$build/vaxel
standin=$build/tools/standin/vaxel-standin
[ -x "$exe" ] || { echo "demo: missing $exe (run make demo)" >&2; exit 1; }

standin_pid=
cleanup() { [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null; wait 2>/dev/null || true; }
trap cleanup EXIT

port_open() { (exec 3<>/dev/tcp/127.0.0.1/48443) 2>/dev/null; }
if [ -x "$standin" ] && ! port_open; then
    "$standin" --port 48443 --cert-dir "$build/testca" >/dev/null 2>&1 &
    standin_pid=$!
    for _ in $(seq 1 200); do port_open && break; sleep 0.05; done
    port_open || { echo "demo: the stand-in service did not start" >&2; exit 1; }
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    "$exe"
    exit 0
fi

shot=$build/demo-screenshot.png
rm -f "$shot"
# Inside the session: run the program, wait for its page, photograph the display.
scripts/with-session bash -c '
    exe=$1 shot=$2
    log=$(mktemp)
    "$exe" >"$log" 2>/dev/null &
    pid=$!
    for _ in $(seq 1 600); do grep -q "^page: loaded" "$log" && break; sleep 0.05; done
    sleep 2  # the page renders its first screen after it has loaded
    import -window root "$shot"
    kill "$pid"; wait "$pid" 2>/dev/null || true
    rm -f "$log"
' demo "$exe" "$shot" 2>/dev/null
[ -f "$shot" ] || { echo "demo: no screenshot was taken" >&2; exit 1; }
echo "screenshot: $shot"
