#!/usr/bin/env bash
# PNG screenshots of the board in its main situations (start, a game with the last-move
# arrow, arrows and the evaluation bar, promotion dialog, result dialog, set-up editor)
# on two board themes and two piece sets. Usage: scripts/board_screenshots.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots/board}"
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build build/release --target board_screenshots -j2 >/dev/null
xvfb-run -a -s "-screen 0 1600x1000x24" build/release/tests/gui_game/board_screenshots "$PWD/build/release/stage" "$out"
