#!/usr/bin/env bash
# PNG screenshots of registered engines in the real program under Xvfb: the opponent
# picker listing fairymax and stockfish, a game against each (the engine's answer on the
# board) and the settings window's External engines tab. Needs /usr/games/fairymax and
# /usr/games/stockfish. Usage: scripts/external_screenshots.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/screenshots/external}")"
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build build/release --target tst_external_xvfb -j2 >/dev/null
mkdir -p "$out"
ZEL_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1600x1000x24" build/release/tests/gui_external/tst_external_xvfb
ls -1 "$out"/*.png
