#!/usr/bin/env bash
# scripts/with-session ends what it started and removes its folder, whether the
# command ends by itself (its status passed on) or the session is interrupted.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Inside the session: wake the settings service through the bus, start a
# daemon that detaches from the session, note the session's folder.
inside='dbus-send --session --print-reply --dest=ca.desrt.dconf /ca/desrt/dconf/Writer/user org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
setsid sleep 300 </dev/null >/dev/null 2>&1 &
echo "$VAXEL_SESSION" >"$1"; sleep "$2"; exit 3'

left_behind() {
  local folder=$1 file
  [ -e "$folder" ] && echo "folder $folder"
  for file in $(grep -slzxF "VAXEL_SESSION=$folder" /proc/[0-9]*/environ); do
    echo "process $(tr '\0' ' ' <"${file%/environ}/cmdline" 2>/dev/null)"
  done
  return 0
}

failures=0
check() {
  local name=$1 status=$2 expected=$3 folder leftovers
  folder=$(cat "$work/folder" 2>/dev/null)
  leftovers=$([ -n "$folder" ] && left_behind "$folder")
  if [ -z "$folder" ] || [ "$status" -ne "$expected" ] || [ -n "$leftovers" ]; then
    echo "FAIL $name: status $status (expected $expected), session '$folder', left behind: $leftovers"
    failures=$((failures + 1))
  else
    echo "ok $name"
  fi
  rm -f "$work/folder"
}

"$root/scripts/with-session" sh -c "$inside" sh "$work/folder" 0
check "a command that ends" $? 3

"$root/scripts/with-session" sh -c "$inside" sh "$work/folder" 300 &
session=$!
for _ in $(seq 1 100); do [ -s "$work/folder" ] && break; sleep 0.1; done
kill -TERM "$session"
wait "$session"
check "an interrupted session" $? 143
exit $((failures > 0))
