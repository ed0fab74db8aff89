#!/usr/bin/env bash
# Search speed: bench nodes per second with 1 and 2 threads, the time to depth 18
# from the start position, and the transposition table's hit rate over the bench.
# Usage: bench/search_bench.sh [bench depth, default 15] [start-position depth, default 18]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -d build/release ] || cmake --preset release -DBUILD_GUI=OFF >/dev/null
cmake --build build/release -j2 --target search_bench zel_engine >/dev/null
build/release/tests/engine/search_bench "${1:-15}" "${2:-18}" >/dev/null
echo
echo "The program's own bench (six positions, depth ${1:-15}, one thread):"
build/release/stage/engines/ZEL_26.7/ZEL_26.7 bench 16 1 "${1:-15}" 2>&1 >/dev/null | grep -E "Total time|Nodes"
