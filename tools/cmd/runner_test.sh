#!/usr/bin/env bash
# The runner's line contract: one outcome per line, events before their call's
# answer, errors as JSON strings. Uses only commands that need no service.
set -euo pipefail
runner=$1
if [[ ! -x "$runner" ]]; then
  echo "no runner at $runner: build the vaxel-cmd target" >&2
  exit 1
fi
expected='{"error":"Command no_such_command not found"}
{"reply":1}
{"event":"x","payload":{"a":1,"b":[true]}}
{"reply":null}
{"error":"expected one call per line: {\"cmd\":\"NAME\",\"args\":{...}}"}
{"error":"Command plugin:window|set_title not allowed by ACL"}
{"error":"invalid args `event` for command `plugin:event|listen`: command plugin:event|listen missing required key event"}'
actual=$("$runner" --api-base https://127.0.0.1:9/ --identity-base https://127.0.0.1:9 <<'IN'
{"cmd":"no_such_command","args":{}}
{"cmd":"plugin:event|listen","args":{"event":"x","target":{"kind":"Any"},"handler":3}}

{"cmd":"plugin:event|emit","args":{"event":"x","payload":{"b":[true],"a":1}}}
not json
{"cmd":"plugin:window|set_title","args":{"title":"t"}}
{"cmd":"plugin:event|listen","args":[]}
IN
)
if [[ "$actual" != "$expected" ]]; then
  diff <(echo "$expected") <(echo "$actual") || true
  exit 1
fi
