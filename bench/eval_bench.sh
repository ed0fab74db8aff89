#!/usr/bin/env bash
# Evaluation speed: evaluations per second over a fixed set of about 8000 positions
# (the perft and WAC suites and a seeded 12-ply random walk from each), and the pawn
# and material table hit rates of one walk through them with fresh tables.
# Usage: bench/eval_bench.sh [passes]   (default 50 passes over the set)
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/release/build.ninja ] || cmake --preset release -DBUILD_GUI=OFF >/dev/null
cmake --build build/release --target eval_bench -j2 >/dev/null
build/release/tests/engine/eval_bench tests/data "${1:-50}"
