#!/usr/bin/env bash
# Time of one full repaint of the main board at 60- and 100-pixel squares (median and
# 90th percentile of many repaints into an image; the goal is under 4 ms): the flat theme
# with the "Clip" font set, and the "ZEL Studio Pro" image theme with the "cardinal" set.
# Usage: bench/board_repaint.sh [repaints]   (default 300)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build build/release --target board_repaint_bench -j2 >/dev/null
bin=build/release/tests/gui_board/board_repaint_bench
export QT_QPA_PLATFORM=offscreen
n="${1:-300}"
"$bin" "$n" --assets data/assets --theme "ZEL Default" --pieces Clip
"$bin" "$n" --assets data/assets --theme "ZEL Studio Pro" --pieces cardinal
