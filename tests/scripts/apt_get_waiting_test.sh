#!/usr/bin/env bash
# scripts/apt-get-waiting against a stand-in apt-get that reports a held lock
# a given number of times before it succeeds.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/apt-get" <<'SH'
#!/bin/sh
# FAKE_APT: "lock N" fails N times with a held lock, "broken" fails with another error.
count=$(cat "$FAKE_APT_DIR/calls" 2>/dev/null || echo 0)
echo $((count + 1)) >"$FAKE_APT_DIR/calls"
case $FAKE_APT in
  broken) echo "E: Unable to locate package no-such-package" >&2; exit 100 ;;
  lock*) if [ "$count" -lt "${FAKE_APT#lock }" ]; then
           echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2; exit 100
         fi ;;
esac
echo "installed $*"
SH
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/apt-get" "$work/bin/sudo"

failures=0
# name | FAKE_APT | VAXEL_APT_WAIT | expected status (0 or fail) | expected text in stderr | expected calls (* any)
while IFS='|' read -r name fake wait_for expect text calls; do
  rm -f "$work/calls"
  err=$(PATH="$work/bin:$PATH" FAKE_APT=$fake FAKE_APT_DIR=$work VAXEL_APT_WAIT=$wait_for \
    "$root/scripts/apt-get-waiting" install -y thing 2>&1 >/dev/null)
  status=$?
  got_calls=$(cat "$work/calls")
  if { [ "$expect" = 0 ] && [ "$status" -ne 0 ]; } || { [ "$expect" = fail ] && [ "$status" -eq 0 ]; } ||
    ! grep -qF -- "$text" <<<"$err" || [[ $got_calls != $calls ]]; then
    echo "FAIL $name: status $status, $got_calls calls, stderr: $err"
    failures=$((failures + 1))
  else
    echo "ok $name"
  fi
done <<'CASES'
a lock freed after two tries is waited for|lock 2|60|0|holds apt's lock; waiting for it|3
a lock held past the bound gives up and says why|lock 99|3|fail|has held apt's lock for 3 s|*
another failure is reported at once|broken|60|fail|Unable to locate package no-such-package|1
CASES
exit $((failures > 0))
