#!/usr/bin/env bash
# Reading speed of the PGN reader with full move validation, next to pgn-extract on the
# same file in the same run. The collection is the sample files of tests/data/pgn
# concatenated until it holds at least GAMES games (default 5000).
# Usage: bench/pgn_bench.sh [GAMES] [RUNS]
# PGNTOOL=path/to/zel_pgntool measures that build of the tool instead of building this one.
set -euo pipefail
cd "$(dirname "$0")/.."
want=${1:-5000}
runs=${2:-3}
tool=${PGNTOOL:-}
if [ -z "$tool" ]; then
    cmake --build build/release --target zel_pgntool >/dev/null
    tool=build/release/gui/tools/pgntool/zel_pgntool
fi
extract=$(command -v pgn-extract || echo /usr/games/pgn-extract)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/collection.pgn

one=$work/samples.pgn
for f in tests/data/pgn/*.pgn; do cat "$f"; printf '\n\n'; done > "$one"
per=$("$tool" read "$one" | sed -n 's/.*: \([0-9]*\) games.*/\1/p')
copies=$(( (want + per - 1) / per ))
for _ in $(seq "$copies"); do cat "$one"; done > "$file"
echo "collection: $copies copies of the samples ($per games each), $(wc -c < "$file") bytes"

now() { date +%s.%N; }
# CPU seconds (user + system) of one command, its standard output kept in $2.
cpu() { local t; t=$( { TIMEFORMAT='%3U %3S'; time "${@:3}" > "$2" 2>/dev/null; } 2>&1 ); echo "$t" | awk '{print $1 + $2}'; }
best_ours=; best_extract=; cpu_ours=; cpu_extract=
min() { if [ -z "$1" ] || (( $(echo "$2 < $1" | bc -l) )); then echo "$2"; else echo "$1"; fi; }
for run in $(seq "$runs"); do
    t0=$(now); out=$("$tool" read "$file"); t1=$(now)
    "$extract" -s -o/dev/null "$file" 2> "$work/extract.err" || true; t2=$(now)
    ours=$(echo "$t1 - $t0" | bc -l); theirs=$(echo "$t2 - $t1" | bc -l)
    c_ours=$(cpu x "$work/o.txt" "$tool" read "$file")
    c_extract=$(cpu x "$work/e.txt" "$extract" -s -o/dev/null "$file")
    echo "run $run: zel_pgntool $(printf '%.3f' "$ours") s wall, $c_ours s CPU ($(head -1 <<< "$out"))"
    echo "run $run: pgn-extract $(printf '%.3f' "$theirs") s wall, $c_extract s CPU"
    best_ours=$(min "$best_ours" "$ours"); best_extract=$(min "$best_extract" "$theirs")
    cpu_ours=$(min "$cpu_ours" "$c_ours"); cpu_extract=$(min "$cpu_extract" "$c_extract")
done
games=$(echo "$out" | sed -n 's/.*: \([0-9]*\) games.*/\1/p' | head -1)
extract_games=$("$extract" -s "$file" 2>/dev/null | grep -c '^\[Event ' || true)
printf 'zel_pgntool: %d games, best %.3f s wall (%.0f games/s), best %.3f s CPU (%.0f games/s)\n' "$games" \
    "$best_ours" "$(echo "$games / $best_ours" | bc -l)" "$cpu_ours" "$(echo "$games / $cpu_ours" | bc -l)"
printf 'pgn-extract: %d games written, best %.3f s wall (%.0f games/s), best %.3f s CPU (%.0f games/s)\n' \
    "$extract_games" "$best_extract" "$(echo "$extract_games / $best_extract" | bc -l)" "$cpu_extract" \
    "$(echo "$extract_games / $cpu_extract" | bc -l)"
printf 'speed ratio ours / pgn-extract: %.2f by wall time, %.2f by CPU time\n' \
    "$(echo "$best_extract / $best_ours" | bc -l)" "$(echo "$cpu_extract / $cpu_ours" | bc -l)"
