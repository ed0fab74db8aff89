#!/usr/bin/env bash
# Configures and builds the release tree in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
extra=()
[ "${CI:-}" = "true" ] && extra+=(-DZEL_WERROR=ON)
cmake --preset release "${extra[@]}" >/dev/null
cmake --build build/release -j "$jobs"
