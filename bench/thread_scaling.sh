#!/usr/bin/env bash
# Nodes per second with one and with two threads, of the engine's bench and of
# Debian's stockfish in the same run (taken in alternation, RUNS rounds, median),
# and the two-thread speed-up of each.
#
#   bench/thread_scaling.sh [ENGINE ...]
#
# ENGINE: program files to measure (default: the release build's program). Environment:
# RUNS (default 3), MS (milliseconds per bench position, default 1000), STOCKFISH
# (default /usr/games/stockfish).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-3}
ms=${MS:-1000}
stockfish=${STOCKFISH:-/usr/games/stockfish}
engines=("$@")
[ ${#engines[@]} -gt 0 ] || engines=(build/release/stage/engines/ZEL_26.7/ZEL_26.7)

zel_nps() { (cd "$(dirname "$1")" && "./$(basename "$1")" bench 64 "$2" "$ms" default time 2>&1) |
  sed -n 's/.*Nodes \/ second *: *//p'; }
# Stockfish's 47 bench positions at a quarter of the time each: about the same total.
sf_nps() { "$stockfish" bench 64 "$1" $((ms / 4)) default movetime 2>&1 | sed -n 's/^Nodes\/second *: *//p'; }

declare -A figures
for ((r = 0; r < runs; ++r)); do
  for t in 1 2; do
    for e in "${engines[@]}"; do figures["$e/$t"]+="$(zel_nps "$e" "$t") "; done
    figures["stockfish/$t"]+="$(sf_nps "$t") "
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
printf '%-50s %12s %12s %8s\n' "program" "nps 1 thread" "nps 2" "speed-up"
for e in "${engines[@]}" stockfish; do
  one=$(echo "${figures[$e/1]}" | median) two=$(echo "${figures[$e/2]}" | median)
  printf '%-50s %12s %12s %8s\n' "$e" "$one" "$two" "$(awk -v a="$one" -v b="$two" 'BEGIN {printf "%.2fx", b / a}')"
done
