#!/usr/bin/env bash
# scripts/apt-get-waiting against a stand-in apt-get that prints apt 2.6's own
# lines, in the language the user's settings ask for: for a lock another
# process holds (dpkg's, which apt waits for up to DPkg::Lock::Timeout, or the
# package lists', which it does not), for a lock it may not open, and for
# another failure. Also the limits it refuses before running apt.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/apt-get" <<'SH'
#!/bin/sh
# FAKE_APT: "dpkg" or "lists" (the lock is held until the epoch second in
# $FAKE_APT_DIR/free-at), "denied", "read-only" or "broken".
# What apt 2.6 says (seen with a lock held by another process), and what its
# German catalogue (with libc's for the system's errors) makes of it.
messages='held|Could not get lock %s. It is held by process 4242 (apt-get)|Sperre %s konnte nicht erlangt werden. Sie wird von Prozess 4242 (apt-get) gehalten.
waiting|Waiting for cache lock: %s...|Warten auf Sperre für Zwischenspeicher: %s…
frontend busy|Unable to acquire the dpkg frontend lock (%s), is another process using it?|Erlangen der Sperre für die Dpkg-Oberfläche (%s) nicht möglich; wird sie von einem anderen Prozess verwendet?
frontend root|Unable to acquire the dpkg frontend lock (%s), are you root?|Erlangen der Sperre für die Dpkg-Oberfläche (%s) nicht möglich; sind Sie root?
directory|Unable to lock directory %s|Das Verzeichnis %s kann nicht gesperrt werden.
open|Could not open lock file %s - open (%s)|Sperrdatei %s konnte nicht geöffnet werden. - open (%s)
EACCES|13: Permission denied|13: Keine Berechtigung
EROFS|30: Read-only file system|30: Das Dateisystem ist nur lesbar
no package|Unable to locate package %s|Paket %s kann nicht gefunden werden.'
# gettext's choice: no translation under the C locale; else LANGUAGE's first
# language, else the locale's (a German desktop's locale is installed).
locale=${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}}
case $locale in C | POSIX) language=C ;; *) language=${LANGUAGE:-$locale} ;; esac
case $language in de*) column=3 ;; *) column=2 ;; esac
text() { printf '%s\n' "$messages" | awk -F'|' -v key="$1" -v column="$column" '$1 == key { print $column }'; }
# shellcheck disable=SC2059
say() { format=$(text "$1"); shift; printf "$format\n" "$@"; }
error() { echo "E: $(say "$@")" >&2; }
frontend=/var/lib/dpkg/lock-frontend
lists=/var/lib/apt/lists/
timeout=0
for a; do case $a in DPkg::Lock::Timeout=*) timeout=${a#*=} ;; esac; done
free_at=$(cat "$FAKE_APT_DIR/free-at")
held() { [ "$(date +%s)" -lt "$free_at" ]; }
cannot_open() {
  error open "$frontend" "$(text "$1")"
  error "frontend root" "$frontend"
  exit 100
}
case $FAKE_APT in
  dpkg)
    if held && [ "$timeout" -eq 0 ]; then
      error held "$frontend"
      error "frontend busy" "$frontend"
      exit 100
    fi
    # Waiting, apt tries every second and says so on its output; when the
    # wait runs out it says only that it could not take the lock.
    give_up=$(($(date +%s) + timeout))
    while held && [ "$(date +%s)" -lt "$give_up" ]; do
      say waiting "$(say held "$frontend")"
      sleep 1
    done
    if held; then
      error "frontend busy" "$frontend"
      exit 100
    fi ;;
  lists)
    if held; then
      error held "${lists}lock"
      error directory "$lists"
      exit 100
    fi ;;
  denied) cannot_open EACCES ;;
  read-only) cannot_open EROFS ;;
  broken) error "no package" no-such-package; exit 100 ;;
esac
echo "installed $*"
SH
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/apt-get" "$work/bin/sudo"

# run MODE HELD VAXEL_APT_WAIT SINCE_AGO [SETTING...]: runs the script in the
# background against a lock held for HELD more seconds, the set-up having begun
# SINCE_AGO seconds before (empty: unset), with the user's language SETTINGs
# (none: none); its output goes to $work/err.
run() {
  echo $(($(date +%s) + $2)) >"$work/free-at"
  local since=${4:+$(($(date +%s) - $4))}
  env -u LANG -u LANGUAGE -u LC_ALL -u LC_MESSAGES "${@:5}" \
    PATH="$work/bin:$PATH" FAKE_APT="$1" FAKE_APT_DIR="$work" VAXEL_APT_WAIT="$3" VAXEL_APT_SINCE="$since" \
    "$root/scripts/apt-get-waiting" install -y thing >/dev/null 2>"$work/err" &
  running=$!
}

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}

# name | FAKE_APT | lock held (s) | VAXEL_APT_WAIT | set-up began (s ago) | expected status (0 or fail) |
#   expected text in stderr | most time it may take (s) | the user's language settings
while IFS='|' read -r name fake held wait_for since expect text most settings; do
  started=$(date +%s%N)
  # shellcheck disable=SC2086 # the settings are words
  run "$fake" "$held" "$wait_for" "$since" $settings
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
a German desktop's lock is waited for|dpkg|2|60||0|holds apt's lock; waiting for it|10|LANG=de_DE.UTF-8
a language asked for over an English locale is no matter|dpkg|2|60||0|holds apt's lock; waiting for it|10|LC_ALL=C.UTF-8 LANGUAGE=de
a language for messages alone is no matter|lists|2|60||0|holds apt's lock; waiting for it|10|LANG=en_US.UTF-8 LC_MESSAGES=de_DE.UTF-8
a German desktop gives up and says why|dpkg|99|2||fail|still holds apt's lock after the 2 s this set-up waits|8|LANG=de_DE.UTF-8 LANGUAGE=de:en
a limit of a day is taken|dpkg|2|86400||0|holds apt's lock; waiting for it|10
a limit of none gives up at once|dpkg|99|0||fail|still holds apt's lock after the 0 s this set-up waits|8
a limit with leading zeros is read in decimal|dpkg|99|0000000000000000000000002||fail|still holds apt's lock after the 2 s this set-up waits|8
a limit beyond a day is refused|dpkg|0|86401||fail|VAXEL_APT_WAIT is '86401', beyond a day (86400 s)|8
a limit beyond a day with leading zeros is refused|dpkg|0|0000000000000000000086401||fail|VAXEL_APT_WAIT is '0000000000000000000086401', beyond a day|8
a limit of 2^63 s (past bash's numbers) is refused|dpkg|0|9223372036854775808||fail|VAXEL_APT_WAIT is '9223372036854775808', beyond a day|8
a limit of 2^64-1 s is refused|dpkg|0|18446744073709551615||fail|VAXEL_APT_WAIT is '18446744073709551615', beyond a day|8
a set-up that begins later than now is refused|dpkg|0|60|-3600|fail|', beyond now|8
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
