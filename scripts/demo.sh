#!/usr/bin/env bash
# Starts the local stand-in service (when this build has it) and the program,
# signed in as the stand-in's demo account and showing Home. On a machine with
# no display the window runs on a virtual display inside a private desktop
# session; a screenshot of it is saved and its path printed.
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

# The program signs in through the stand-in's sign-in page with a stand-in
# browser (scripts/demo.mjs), so the demo opens on Home as the demo account.
export VAXEL_BUILD=$build
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    node scripts/demo.mjs
    exit $?
fi

shot=$build/demo-screenshot.png
rm -f "$shot"
log=$build/demo.log
if ! scripts/with-session node scripts/demo.mjs --screenshot "$shot" 2>"$log" || [ ! -f "$shot" ]; then
    grep -v -e '^dbus-daemon' -e 'SpiRegistry' "$log" | tail -n 20 >&2
    echo "demo: no screenshot was taken" >&2
    exit 1
fi
echo "screenshot: $shot"
