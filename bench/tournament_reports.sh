#!/usr/bin/env bash
# Time and bytes written per recorded game of zel-tournament's event bookkeeping (state
# file, PGN, reports) for Swiss events of 30, 200 and 800 players: the reports at the end
# of each round (the runner's way) and, for comparison, after every game.
# Usage: bench/tournament_reports.sh [rounds] [players...]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-9}
shift || true
players=${*:-30 200 800}
[ -d build/release ] || scripts/build.sh >/dev/null
cmake --build build/release --target tournament_reports_bench >/dev/null
bench=build/release/tests/gui_customtour/tournament_reports_bench
echo "Reports at the end of each round:"
$bench "$rounds" $players
echo "Reports after every game:"
$bench "$rounds" $players --every-game
