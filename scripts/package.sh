#!/usr/bin/env bash
# Builds the Debian package zel-tavrel-chess_<version>_<arch>.deb from the release tree
# (CPack's DEB generator over `cmake --install`; library dependencies computed by
# dpkg-shlibdeps) and checks it with lintian: errors fail the script, warnings and
# notes are listed.
# Usage: scripts/package.sh [output-folder]   (default: build/release/package)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/release/package}")
scripts/setup.sh
# dpkg-shlibdeps (dpkg-dev) computes the dependencies, file tells CPack which files are
# programs, lintian checks the result.
need=()
for p in dpkg-dev file lintian; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if ((${#need[@]})); then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi
scripts/build.sh
mkdir -p "$out"
cpack --config build/release/CPackConfig.cmake -B "$out" >/dev/null
rm -rf "$out/_CPack_Packages"
deb=$(ls -t "$out"/zel-tavrel-chess_*.deb | head -n 1)
echo "$deb"
lintian --display-info "$deb" || { echo "lintian found errors in $deb" >&2; exit 1; }
