#!/usr/bin/env bash
# PNG screenshots of the competitions in the real program under Xvfb (1600x1000): the
# result of a rated game, the tournament hub, the preset tournament form, a running
# event's standings and crosstable, the player's tournament game on the board, the stop
# window of a watched tournament game, the match window, and the event's HTML report as headless Chromium renders it. The run is the
# test tst_competitions_xvfb (which also checks what it shows).
# Usage: scripts/competition_screenshots.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots/competitions}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build build/release --target tst_competitions_xvfb zel_engine ZEL_Tavrel_Chess -j2 >/dev/null
ZEL_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1600x1000x24" build/release/tests/gui_competitions/tst_competitions_xvfb
ls -1 "$out"/*.png
