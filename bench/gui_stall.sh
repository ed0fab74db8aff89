#!/usr/bin/env bash
# Longest event-loop stall of the GUI during a 1+0 engine game with analysis running,
# on a 1600x1000 Xvfb display. Builds what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build/release --target gui_stall_bench >/dev/null
exec xvfb-run -a -s "-screen 0 1600x1000x24" build/release/tests/gui_game/gui_stall_bench "$PWD/build/release/stage"
