#!/usr/bin/env bash
# Longest event-loop stall of the GUI during a 1+0 engine game with live analysis
# running, on a 1600x1000 Xvfb display, beside an idle Qt program probed the same way on
# the same machine (what the machine itself allows). Builds what it needs first.
#   bench/gui_stall.sh [runs]   (default 1)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-1}
cmake --build build/release --target gui_stall_bench >/dev/null
bench=build/release/tests/gui_game/gui_stall_bench
for run in $(seq 1 "$runs"); do
  echo "run $run"
  QT_QPA_PLATFORM=offscreen "$bench" --idle 150 > /tmp/gui_stall_idle.$$ &
  idle=$!
  xvfb-run -a -s "-screen 0 1600x1000x24" "$bench" "$PWD/build/release/stage"
  kill "$idle" 2>/dev/null || true
  wait "$idle" 2>/dev/null || true
  tail -n 1 /tmp/gui_stall_idle.$$ 2>/dev/null || true
  rm -f /tmp/gui_stall_idle.$$
done
