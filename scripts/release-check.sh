#!/usr/bin/env bash
# Checks the product build (`make release`) from outside, the way a user's
# machine runs it (tests/release): WebDriver cannot drive it, a server
# certified by the test builds' CA is not trusted, plain http on loopback is
# refused, and its window opens its page. The test build beside it is the
# control and lends its test CA. Runs in a private network whose /etc/hosts
# sends the product's service hosts to this machine, in a private desktop
# session.
#   scripts/release-check.sh [release build] [test build]
set -euo pipefail
cd "$(dirname "$0")/.."
release=$(cd "${1:-build-release}" && pwd)
test_build=$(cd "${2:-build}" && pwd)
for need in "$release/vaxel" "$test_build/vaxel" "$test_build/testca/ca.key"; do
  [ -e "$need" ] || { echo "release-check: missing $need (make build release)" >&2; exit 1; }
done

if [ -z "${VAXEL_RELEASE_CHECK_INSIDE:-}" ]; then
  # The check of the product's own settings is built in the product's folder.
  cmake --build "$release" --target vaxel_product_checks >/dev/null
  VAXEL_RELEASE_CHECK_INSIDE=1 exec unshare --mount --net "$0" "$release" "$test_build"
fi

ip link set lo up
hosts=$(mktemp /tmp/vaxel-release-hosts.XXXXXX)
echo "127.0.0.1 localhost" >"$hosts"
for name in VAXEL_IDENTITY_HOST VAXEL_API_HOST VAXEL_RELEASE_HOST; do
  value=$(sed -n "s/^$name:[A-Z]*=//p" "$release/CMakeCache.txt")
  echo "127.0.0.1 ${value%%:*}" >>"$hosts"
done
mount --bind "$hosts" /etc/hosts
rm -f "$hosts"

VAXEL_BUILD=$test_build VAXEL_RELEASE_BUILD=$release \
  exec scripts/with-session timeout -k 10 600 node --test --test-concurrency=1 tests/release/
