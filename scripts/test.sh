#!/usr/bin/env bash
# Sets up, builds and runs every test (CTest, all labels), then the GUI's tests under
# sanitizers (scripts/sanitize_gui.sh: ASan+UBSan and TSan builds of a subset; set
# ZEL_SKIP_SANITIZERS=1 to leave them out of a local run).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/release --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" "$@"
if [ "${ZEL_SKIP_SANITIZERS:-0}" != 1 ]; then
  scripts/sanitize_gui.sh
fi
