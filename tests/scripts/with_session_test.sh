#!/usr/bin/env bash
# scripts/with-session ends what it started and removes its folder, whether the
# command ends by itself (its status passed on), the session is interrupted
# (once, or again during its clean-up: by INT, TERM or HUP), or it runs inside
# another session that is interrupted, in a folder of any name; a session whose
# processes have all ended returns at once.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
session=$root/scripts/with-session
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Inside the session: wake the settings service through the bus, start a
# daemon that detaches from the session (with "stubborn", one that ignores
# TERM too), note the session's folder, then sleep and note when it ends.
inside='dbus-send --session --print-reply --dest=ca.desrt.dconf /ca/desrt/dconf/Writer/user org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
setsid sleep 300 </dev/null >/dev/null 2>&1 &
[ "${3:-}" = stubborn ] && setsid sh -c "trap \"\" TERM; exec sleep 300" </dev/null >/dev/null 2>&1 &
printf "%s\\n" "$VAXEL_SESSION" >"$1"; sleep "$2"; date +%s%N >"$1.ended"; exit 3'

left_behind() {
  local folder=$1 file
  [ -e "$folder" ] && echo "folder $folder"
  for file in $(grep -slzxF "VAXEL_SESSION=$folder" /proc/[0-9]*/environ); do
    echo "process $(tr '\0' ' ' <"${file%/environ}/cmdline" 2>/dev/null)"
  done
  return 0
}

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
# check NAME STATUS EXPECTED [SESSIONS]: the session (and SESSIONS more around
# it, each the folder of the next) left nothing behind.
check() {
  local name=$1 status=$2 expected=$3 folder leftovers='' level
  folder=$(cat "$work/folder" 2>/dev/null)
  for ((level = 0; level <= ${4:-0}; level++)); do
    leftovers+=$([ -n "$folder" ] && left_behind "$folder")
    folder=$(dirname "$folder")
  done
  if [ ! -s "$work/folder" ] || [ "$status" -ne "$expected" ] || [ -n "$leftovers" ]; then
    fail "$name: status $status (expected $expected), session '$(cat "$work/folder" 2>/dev/null)', left behind: $leftovers"
  else
    echo "ok $name"
  fi
  rm -f "$work/folder" "$work/folder.ended"
}
# Starts a session in the background; it is running once it has noted its folder.
start() {
  "$@" &
  started=$!
  for _ in $(seq 1 100); do [ -s "$work/folder" ] && break; sleep 0.1; done
}

"$session" sh -c "$inside" sh "$work/folder" 0
status=$?
# The clean-up's time: from the command's end to the session's.
cleanup_ms=$((($(date +%s%N) - $(cat "$work/folder.ended")) / 1000000))
((cleanup_ms < 1800)) || fail "a session whose processes have ended took $cleanup_ms ms to return"
check "a command that ends" $status 3

start "$session" sh -c "$inside" sh "$work/folder" 300
kill -TERM "$started"
wait "$started"
check "an interrupted session" $? 143

# A terminal closed during the clean-up sends HUP.
# the signal that ends the session | the one that comes during its clean-up | expected status
while read -r first again expected; do
  start "$session" sh -c "$inside" sh "$work/folder" 300 stubborn
  kill -s "$first" "$started"
  sleep 0.5
  kill -s "$again" "$started"
  wait "$started"
  check "a session ended by $first, then sent $again during its clean-up" $? "$expected"
done <<'SIGNALS'
TERM TERM 143
HUP HUP 129
TERM HUP 143
SIGNALS

start "$session" "$session" sh -c "$inside" sh "$work/folder" 300 stubborn
kill -TERM "$started"
wait "$started"
check "a session inside an interrupted one" $? 143 1

# A session inside a folder whose name holds characters that patterns give a
# meaning to.
while IFS= read -r name; do
  mkdir "$work/$name"
  VAXEL_SESSION=$work/$name "$session" sh -c "$inside" sh "$work/folder" 0
  check "a session in a folder named $name" $? 3
done <<'FOLDERS'
c++
[x]*?
(a|b)^$\
FOLDERS

# When Xvfb cannot start, the command does not run on a display that is not there.
mkdir "$work/bin"
printf '#!/bin/sh\necho "(EE) Fatal server error:" >&2\nexit 1\n' >"$work/bin/Xvfb"
chmod +x "$work/bin/Xvfb"
err=$(PATH="$work/bin:$PATH" "$session" touch "$work/ran" 2>&1)
status=$?
if [ "$status" -eq 0 ] || [ -e "$work/ran" ] || ! grep -qF "the virtual display did not start" <<<"$err"; then
  fail "a display that does not start: status $status, ran: $([ -e "$work/ran" ] && echo yes || echo no), stderr: $err"
else
  echo "ok a display that does not start"
fi
exit $((failures > 0))
