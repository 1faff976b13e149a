#!/usr/bin/env bash
# scripts/apt-get-waiting against a stand-in apt-get that prints apt 2.6's own
# lines: for a lock another process holds (dpkg's, which apt waits for up to
# DPkg::Lock::Timeout, or the package lists', which it does not), for a lock it
# may not open, and for another failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/apt-get" <<'SH'
#!/bin/sh
# FAKE_APT: "dpkg" or "lists" (the lock is held until the epoch second in
# $FAKE_APT_DIR/free-at), "denied", "read-only" or "broken".
timeout=0
for a; do case $a in DPkg::Lock::Timeout=*) timeout=${a#*=} ;; esac; done
free_at=$(cat "$FAKE_APT_DIR/free-at")
held() { [ "$(date +%s)" -lt "$free_at" ]; }
cannot_open() {
  echo "E: Could not open lock file /var/lib/dpkg/lock-frontend - open ($1)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), are you root?" >&2
  exit 100
}
case $FAKE_APT in
  dpkg)
    give_up=$(($(date +%s) + timeout))
    while held && [ "$(date +%s)" -lt "$give_up" ]; do sleep 0.1; done
    if held; then
      echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
      echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
      exit 100
    fi ;;
  lists)
    if held; then
      echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2
      echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
      exit 100
    fi ;;
  denied) cannot_open "13: Permission denied" ;;
  read-only) cannot_open "30: Read-only file system" ;;
  broken) echo "E: Unable to locate package no-such-package" >&2; exit 100 ;;
esac
echo "installed $*"
SH
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/apt-get" "$work/bin/sudo"

# run MODE HELD VAXEL_APT_WAIT SINCE_AGO: runs the script in the background
# against a lock held for HELD more seconds, the set-up having begun SINCE_AGO
# seconds before (empty: unset); its output goes to $work/err.
run() {
  echo $(($(date +%s) + $2)) >"$work/free-at"
  local since=${4:+$(($(date +%s) - $4))}
  PATH="$work/bin:$PATH" FAKE_APT=$1 FAKE_APT_DIR=$work VAXEL_APT_WAIT=$3 VAXEL_APT_SINCE=$since \
    "$root/scripts/apt-get-waiting" install -y thing >/dev/null 2>"$work/err" &
  running=$!
}

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

# name | FAKE_APT | lock held (s) | VAXEL_APT_WAIT | set-up began (s ago) | expected status (0 or fail) |
#   expected text in stderr | most time it may take (s)
while IFS='|' read -r name fake held wait_for since expect text most; do
  started=$(date +%s%N)
  run "$fake" "$held" "$wait_for" "$since"
  wait "$running"
  status=$?
  took=$((($(date +%s%N) - started) / 1000000))
  err=$(cat "$work/err")
  if { [ "$expect" = 0 ] && [ "$status" -ne 0 ]; } || { [ "$expect" = fail ] && [ "$status" -eq 0 ]; } ||
    ! grep -qF -- "$text" <<<"$err" || ((took > most * 1000)); then
    fail "$name: status $status after $took ms, stderr: $err"
  else
    echo "ok $name"
  fi
done <<'CASES'
dpkg's lock freed within the limit is waited for|dpkg|2|60||0|holds apt's lock; waiting for it|10
the package lists' lock freed within the limit is waited for|lists|2|60||0|holds apt's lock; waiting for it|10
a lock held past the limit gives up and says why|dpkg|99|2||fail|still holds apt's lock after the 2 s this set-up waits|8
the limit is the set-up's: a later call waits only for the time left|dpkg|99|12|10|fail|still holds apt's lock|8
a lock apt may not open (no rights) fails at once in apt's words|denied|0|20||fail|E: Could not open lock file /var/lib/dpkg/lock-frontend - open (13: Permission denied)|8
a lock apt may not open (read-only) fails at once in apt's words|read-only|0|20||fail|(30: Read-only file system)|8
another failure is reported at once|broken|0|60||fail|E: Unable to locate package no-such-package|8
a limit with a unit is refused|dpkg|0|10m||fail|VAXEL_APT_WAIT is '10m', not a whole number of seconds|8
a limit that is no number is refused|dpkg|0|abc||fail|VAXEL_APT_WAIT is 'abc', not a whole number of seconds|8
CASES

# The waiting line comes when the wait begins, not when it ends.
run dpkg 5 60 ''
sleep 3
said=$(cat "$work/err")
if ! grep -qF "holds apt's lock; waiting" <<<"$said" || ! wait "$running"; then
  fail "the waiting line as the wait begins: 3 s in, stderr: $said; at the end: $(cat "$work/err")"
else
  echo "ok the waiting line comes as the wait begins"
fi
exit $((failures > 0))
