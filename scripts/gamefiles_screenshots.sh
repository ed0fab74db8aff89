#!/usr/bin/env bash
# PNG screenshots of the games-on-disk windows of the real program on a 1600x1000 X
# display: the collection window (a six-game file named on the command line), the move
# list of a commented game in the fixed and the running format, the main window while
# browsing, the PGN preview window, and the move list with variations added in edit mode
# (the lock button open) in both formats. Usage: scripts/gamefiles_screenshots.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots/gamefiles}"
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build build/release --target gamefiles_screenshots -j2 >/dev/null
xvfb-run -a -s "-screen 0 1600x1000x24" build/release/tests/gui_files/gamefiles_screenshots \
  "$PWD/build/release/stage" tests/data/pgn/python-chess_kasparov-deep-blue-1997.pgn \
  tests/data/pgn/lichess_db-sample-eval-clk.pgn "$out"
