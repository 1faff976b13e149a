#!/usr/bin/env bash
# Every command the demo and the tests run comes with the package set of
# scripts/deps.sh that runs it: its package is in the set, is one of the set's
# dependencies, or is part of every Debian system (priority "required").
# The packages are looked up on this machine (dpkg, apt-cache); the dependencies
# count every alternative of an "a | b".
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

# The set's packages, as scripts/deps.sh lists them.
packages_of() {
  sed -n "/^$1_packages=(/,/^)/p" "$root/scripts/deps.sh" | sed '1d;$d' | tr -s ' \n' '\n' | grep -v '^$'
}
with_dependencies() {
  apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
    --no-enhances "$@" | grep -v -e '^ ' -e '^<' | sort -u
}
declare -A closure
closure[program]=$(with_dependencies $(packages_of program))
closure[test]=$(with_dependencies $(packages_of program) $(packages_of test))

# command | the set that runs it | where. Node.js is left out: it may come from
# another packager, and deps.sh installs Debian's only when there is no npm.
commands=$(cat <<'COMMANDS'
curl|program|the demo's stand-in browser (tests/e2e/lib/fake_browser.sh)
timeout|program|the demo's stand-in browser
xvfb-run|program|scripts/with-session
Xvfb|program|scripts/with-session (through xvfb-run)
xauth|program|scripts/with-session (through xvfb-run)
mcookie|program|scripts/with-session (through xvfb-run)
getopt|program|scripts/with-session (through xvfb-run)
dbus-run-session|program|scripts/with-session
dbus-daemon|program|scripts/with-session
gnome-keyring-daemon|program|scripts/with-session
WebKitWebDriver|program|tests/e2e/lib/app.mjs
minisign|program|the build's update key, the stand-in service's update route
cmake|program|Makefile
ninja|program|Makefile
dpkg-query|program|scripts/deps.sh
apt-get|program|scripts/apt-get-waiting
dbus-send|test|tests/scripts/with_session_test.sh
setsid|test|tests/scripts/with_session_test.sh
ip|test|scripts/private-net
unshare|test|scripts/private-net, scripts/release-check.sh
mount|test|scripts/release-check.sh
secret-tool|test|tests/e2e/lib/session.mjs
convert|test|tests/e2e/page_loading.test.mjs
python3|test|the notification tests' stand-in service
openssl|program|the build's test certificates (cmake/test_ca.cmake)
nginx|test|tests/unit/http2_front_end_test.cpp
clang-tidy-16|test|scripts/clang-tidy.sh
run-clang-tidy-16|test|scripts/clang-tidy.sh
x86_64-w64-mingw32-g++-posix|test|scripts/windows-tests.sh
wine|test|scripts/windows-tests.sh
wineserver|test|scripts/windows-tests.sh
COMMANDS
)

# The package that holds each command's file, from one dpkg query: the file in
# Debian's folders (not one that another packager put first on PATH), under
# /bin (merged into /usr/bin, dpkg may know it there), or where its links lead.
declare -A paths owner package
while IFS='|' read -r command _; do
  for dir in /usr/bin /usr/sbin; do
    [ -e "$dir/$command" ] && paths[$command]="$dir/$command ${dir#/usr}/$command $(readlink -f "$dir/$command")"
  done
done <<<"$commands"
# Lines read "package[:arch][, package[:arch]...]: path".
while read -r line; do
  owner[${line##*: }]=${line%%[:,]*}
done < <(dpkg -S ${paths[@]} 2>/dev/null | grep -v '^diversion')
for command in "${!paths[@]}"; do
  for path in ${paths[$command]}; do
    [ -n "${owner[$path]:-}" ] && package[$command]=${owner[$path]} && break
  done
done
required=$(dpkg-query -W -f='${Package} ${Priority}\n' | awk '$2 == "required" {print $1}')

failures=0
while IFS='|' read -r command set where; do
  name=${package[$command]:-}
  if [ -z "$name" ]; then
    echo "FAIL $command ($where): not installed on this machine"
  elif grep -qx "$name" <<<"${closure[$set]}"$'\n'"$required"; then
    echo "ok $command ($name) with the $set set"
    continue
  else
    echo "FAIL $command ($where): its package $name comes with no package of the $set set"
  fi
  failures=$((failures + 1))
done <<<"$commands"
exit $((failures > 0))
