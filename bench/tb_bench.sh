#!/usr/bin/env bash
# Tablebase probe speed over the test vectors (WDL and DTZ probes per second) and the
# time of the first probe of each table (file mapping and header reading).
# Usage: bench/tb_bench.sh [table folder] [seconds per measurement]
set -euo pipefail
cd "$(dirname "$0")/.."
tables=${1:-tests/data/syzygy}
[ -d build/release ] || scripts/build.sh >/dev/null
cmake --build build/release --target tb_bench >/dev/null
build/release/tests/engine/tb_bench "$tables" tests/data/syzygy/vectors.tsv "${2:-2}" | grep -v '^info string'
