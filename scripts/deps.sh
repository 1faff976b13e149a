#!/usr/bin/env bash
# Installs what is missing, from Debian's packages and the npm registry.
#   scripts/deps.sh program   what builds and runs the program, the stand-in
#                             service and the demo (on a virtual display too),
#                             with every command the demo runs (curl: the
#                             stand-in browser's sign-in)
#   scripts/deps.sh test      that, and the tools the tests use (the default)
# When another package install holds apt's lock, waits for it, up to one
# limit for the whole set-up (scripts/apt-get-waiting).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
set_name=${1:-test}

program_packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates openssl curl
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver xvfb xauth
  libcurl4-openssl-dev nlohmann-json3-dev libsimdjson-dev libssl-dev libbrotli-dev libsodium-dev minisign
  libsecret-1-dev gnome-keyring libidn2-dev libfmt-dev libcpp-httplib-dev dbus dbus-x11
)
# Unit and integration tests (the window's with a pointer driven through XTest),
# page-weight and screenshot checks, the fuzzers,
# clang-tidy, private networks, an HTTP/2 front end, and the Windows layer's cross-build under Wine.
test_packages=(
  libgtest-dev libgmock-dev googletest libbenchmark-dev libxtst-dev brotli x11-utils imagemagick libsecret-tools
  python3 python3-gi gir1.2-glib-2.0 clang libclang-rt-14-dev clang-tidy-16 iproute2
  nginx g++-mingw-w64-x86-64-posix wine wine64
)
case $set_name in
  program) packages=("${program_packages[@]}") ;;
  test) packages=("${program_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: scripts/deps.sh [program|test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js may come from another packager; only a machine without npm gets Debian's.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  # One limit on the wait for apt's lock, shared by both calls.
  export VAXEL_APT_SINCE=$EPOCHSECONDS
  "$here/scripts/apt-get-waiting" update -qq
  "$here/scripts/apt-get-waiting" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The page's packages, from the committed lock file.
if [ -f "$here/ui/package-lock.json" ]; then
  stamp="$here/ui/node_modules/.deps-stamp"
  if [ ! -f "$stamp" ] || [ "$here/ui/package-lock.json" -nt "$stamp" ]; then
    (cd "$here/ui" && npm ci --no-audit --no-fund --loglevel=error)
    touch "$stamp"
  fi
fi
