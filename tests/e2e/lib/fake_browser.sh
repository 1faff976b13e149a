#!/usr/bin/env bash
# A stand-in default web browser for whole-program tests. The desktop starts it
# with one URL, as it would a browser. It fetches that page from the local
# stand-in service (trusting only the build's test root), and when the answer
# sends it on to the program's own scheme it starts the program with that
# address as the only argument, as a desktop does for a scheme handler.
#
# Set by the per-test launcher (see fake_browser.mjs):
#   FAKE_BROWSER_LOG      file that receives one line per step
#   FAKE_BROWSER_CA       root certificate for the stand-in's TLS
#   FAKE_BROWSER_PROGRAM  the program's executable
#   FAKE_BROWSER_MODE     file holding the behaviour: "follow" (default) or
#                         "forged-first" (first hand the program the callback
#                         with its state altered, then the genuine one)
#
# The callback carries a one-time code: the log names addresses only up to
# their query and lists the query's keys, never a value.
set -u
log() { printf '%s\n' "$*" >> "$FAKE_BROWSER_LOG"; }
without_query() { local u=${1%%\#*}; printf '%s' "${u%%\?*}"; }
query_keys() {
  local u=${1%%\#*} q keys=() pair
  [[ $u == *\?* ]] || return 0
  q=${u#*\?}
  IFS='&' read -r -a pairs <<< "$q"
  for pair in "${pairs[@]}"; do keys+=("${pair%%=*}"); done
  (IFS=,; printf '%s' "${keys[*]}")
}

if [ "$#" -ne 1 ]; then
  log "error: started with $# arguments"
  exit 2
fi
url=$1
mode=follow
[ -f "${FAKE_BROWSER_MODE:-}" ] && mode=$(< "$FAKE_BROWSER_MODE")
log "opened $(without_query "$url") keys=$(query_keys "$url")"

headers=$(mktemp)
trap 'rm -f "$headers"' EXIT
status=$(curl --silent --show-error --max-time 10 --cacert "$FAKE_BROWSER_CA" \
  --dump-header "$headers" --output /dev/null --write-out '%{http_code}' -- "$url" 2>&1)
if [ $? -ne 0 ]; then
  log "error: fetch failed: $status"
  exit 1
fi
location=$(sed -n 's/^[Ll]ocation:[[:space:]]*//p' "$headers" | tr -d '\r' | head -n 1)
log "answer $status $(without_query "$location") keys=$(query_keys "$location")"
case $location in
  vaxel:*) ;;
  *) exit 0 ;;  # a page to show, not a hand-over to the program
esac

# A copy that finds no running program would open a window of its own: the
# time limit keeps it from outliving the test.
start_program() {
  timeout --kill-after=2 20 "$FAKE_BROWSER_PROGRAM" "$1" > /dev/null 2>&1 < /dev/null
  log "$2 exit $?"
}

case $mode in
  forged-first)
    # Same code, but a state the program never made.
    start_program "${location/state=/state=forged}" "started program (altered state):"
    start_program "$location" "started program:"
    ;;
  *)
    start_program "$location" "started program:"
    ;;
esac
