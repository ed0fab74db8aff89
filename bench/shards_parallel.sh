#!/usr/bin/env bash
# A 400-game event in four shards run at once by GNU parallel on this machine, then merged
# and checked (games, every pairing once, standings against the merged PGN).
# Usage: bench/shards_parallel.sh [work folder]
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(realpath -m "${1:-/tmp/zel-shards-parallel}")
rm -rf "$work" && mkdir -p "$work"
source bench/shards_common.sh
build_targets
export -f event_args
export runner mover openings shards work
start=$(date +%s.%N)
parallel -j "$shards" --halt now,fail=1 '$runner $(event_args {}) > $work/shard{}.out' ::: $(seq 1 "$shards")
echo "shards played in $(echo "$(date +%s.%N) - $start" | bc) s"
$runner -merge "$work"/shard?.json -state "$work/merged.json" -name "Shards merged" -pgnout "$work/merged.pgn" \
  | tee "$work/merge.out"
bench/check_merge.py "$work/merged.pgn" "$work/merge.out" "$games"
