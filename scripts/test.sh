#!/usr/bin/env bash
# Sets up, builds and runs every test (CTest, all labels).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/release --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" "$@"
