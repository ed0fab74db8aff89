#!/bin/sh
# Per-move overhead of zel-tournament: the delay from an engine's "bestmove" to the next
# "go" of the same game, from the runner's I/O log, plus the overhead the runner prints
# itself (time not charged to the engines). With MATCH_DIR pointing at a copy of the shared
# match runner (npm ci done there), the same games are played by it for comparison.
#
#   bench/tournament_overhead.sh [games] [tc] [concurrency]
set -eu
GAMES=${1:-6}
TC=${2:-2+0.05}
CONC=${3:-1}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build/release}
ZT=$BUILD/gui/tools/tournament_cli/zel-tournament
ENG=$BUILD/stage/engines/ZEL_26.7/ZEL_26.7
EDIR=$(dirname "$ENG")
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
echo "load: $(uptime | sed 's/.*load/load/')"
"$ZT" -engine name=Mateo cmd="$ENG" option.Personality=Mateo -engine name=Hugo cmd="$ENG" option.Personality=Hugo \
    -each option.Threads=1 option.Hash=16 -tc "$TC" -games "$GAMES" -concurrency "$CONC" \
    -state "$OUT/state.json" -pgnout "$OUT/zt.pgn" -log "$OUT/zt_io.log" -quiet > "$OUT/zt.log" 2>&1
grep "runner overhead" "$OUT/zt.log"
gap() {
    python3 - "$1" "$2" <<'PY'
import re, sys, statistics
kind, path = sys.argv[1], sys.argv[2]
last, gaps = {}, []
for line in open(path, errors='replace'):
    if kind == 'zel-tournament':
        m = re.match(r'(\d+\.\d+) \[(\d+) [^\]]*\] \w+ (-->|<--) (.*)', line)
        if not m: continue
        t, tag, recv, text = float(m[1]), m[2], m[3] == '<--', m[4]
    else:
        m = re.match(r'(\d+\.\d+) \[([^\]]*)\] \S+ ([<>]) (.*)', line)
        if not m: continue
        t, tag, recv, text = float(m[1]) * 1000, m[2], m[3] == '>', m[4]
    if recv and text.startswith('bestmove'):
        last[tag] = t
    elif not recv and text.startswith('go ') and tag in last:
        gaps.append(t - last.pop(tag))
gaps.sort()
print(f"{kind}: {len(gaps)} moves, bestmove -> next go: mean {statistics.mean(gaps):.2f} ms, "
      f"median {statistics.median(gaps):.2f} ms, p90 {gaps[int(len(gaps) * 0.9)]:.2f} ms")
PY
}
gap zel-tournament "$OUT/zt_io.log"
if [ -n "${MATCH_DIR:-}" ]; then
    (cd "$MATCH_DIR" && node match.js -engine name=Mateo cmd="$ENG" dir="$EDIR" option.Personality=Mateo \
        -engine name=Hugo cmd="$ENG" dir="$EDIR" option.Personality=Hugo -each option.Threads=1 option.Hash=16 \
        -tc "$TC" -games "$GAMES" -concurrency "$CONC" -timemargin 100 -pgnout "$OUT/mj.pgn" -json "$OUT/mj.json" \
        -log "$OUT/mj_io.log" > "$OUT/mj.log" 2>&1)
    gap match.js "$OUT/mj_io.log"
fi
echo "load: $(uptime | sed 's/.*load/load/')"
