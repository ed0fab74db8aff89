#!/usr/bin/env bash
# Time of one full repaint of the main board at 60- and 100-pixel squares (median and
# 90th percentile of many repaints into an image; the goal is under 4 ms), with the flat
# theme and, when the assets are staged, an image theme and an image piece set.
# Usage: bench/board_repaint.sh [repaints]   (default 300)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build build/release --target board_repaint_bench gui_assets -j2 >/dev/null
bin=build/release/tests/gui_board/board_repaint_bench
assets=build/release/stage/assets
export QT_QPA_PLATFORM=offscreen
n="${1:-300}"
clip=()
[ -f "$assets/fonts/Clip.ttf" ] && clip=(--clip "$assets/fonts/Clip.ttf")
"$bin" "$n" "${clip[@]}"
theme=$(ls "$assets"/chessboard/boards/*.png 2>/dev/null | grep -vi overlay | head -1 || true)
pieces=$(ls -d "$assets"/chessboard/pieces/*/ 2>/dev/null | head -1 || true)
if [ -n "$theme" ] && [ -n "$pieces" ]; then
  "$bin" "$n" --theme "$theme" --pieces "$pieces"
fi
