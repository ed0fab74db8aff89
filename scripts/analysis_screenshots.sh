#!/usr/bin/env bash
# PNG pictures of live analysis and game review in the real program with the real engine
# under Xvfb: the evaluation bar and numbered arrows, a live move badge, the review's
# progress and summary windows, and the board on a reviewed mistake with its badge and
# best-move arrow. Usage: scripts/analysis_screenshots.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots/analysis}"
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build build/release --target analysis_shots ZEL_Tavrel_Chess zel_engine -j2 >/dev/null
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1600x1000x24" build/release/gui/tools/analysis_shots/analysis_shots \
    "$PWD/build/release/stage" "$PWD/tests/data/analysis/lichess_db-sample-eval-clk.pgn" "$out"
