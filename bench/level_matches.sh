#!/usr/bin/env bash
# Short matches between adjacent strength levels of the engine (500 against 800,
# 800 against 1000, ... 2850 against 2900) with the shared match runner, and a
# table of the stronger level's score. Each level plays as a personality with
# neutral weights and no book, so only the strength setting differs.
#
#   bench/level_matches.sh [GAMES_PER_PAIR] [TIME_CONTROL]     (defaults: 20, 2+0.05)
#
# Environment: ENGINE (default build/release/stage/engines/ZEL_26.7/ZEL_26.7),
# MATCH_TOOL (default ../shared/tools/match), STOCKFISH (for the openings,
# default /usr/games/stockfish), CONCURRENCY (default 2), PAIRS ("500:800 ..."),
# KEEP=1 keeps the work folder (games, logs) and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
games=${1:-20}
tc=${2:-2+0.05}
engine=$(realpath "${ENGINE:-build/release/stage/engines/ZEL_26.7/ZEL_26.7}")
tool=$(realpath "${MATCH_TOOL:-../shared/tools/match}")
stockfish=${STOCKFISH:-/usr/games/stockfish}
concurrency=${CONCURRENCY:-2}
levels=(500 800 1000 1300 1500 1800 2000 2300 2500 2700 2850 2900)
pairs=${PAIRS:-}
if [ -z "$pairs" ]; then
  for ((i = 1; i < ${#levels[@]}; ++i)); do pairs+="${levels[i-1]}:${levels[i]} "; done
fi

work=$(mktemp -d /tmp/zel_levels_XXXXXX)
if [ "${KEEP:-0}" = 1 ]; then echo "work folder: $work"; else trap 'rm -rf "$work"' EXIT; fi

# The runner, installed once in a writable copy.
cp -r "$tool" "$work/match"
(cd "$work/match" && npm ci --silent --no-audit --no-fund >/dev/null)

# Balanced, unbookish start positions (seeded, reproducible).
(cd "$work/match" && SEED=20260722 STOCKFISH="$stockfish" node make-openings.js "$(( (games + 1) / 2 ))" > "$work/openings.epd")

# One engine folder with a personality per level.
mkdir -p "$work/engine/personality"
cp "$engine" "$work/engine/ZEL_26.7"
for level in "${levels[@]}"; do
  printf '[INFO]\nName = "Level %s"\nElo = %s\n[BOOK]\nBookEnabled = false\n' "$level" "$level" \
    > "$work/engine/personality/Level_$level.epr"
done
cp "$work/engine/personality/Level_2900.epr" "$work/engine/personality/ZEL_26.7_Tavrel.epr"

printf '\n%-13s %6s %6s %6s %8s %16s\n' "pair" "wins" "losses" "draws" "score" "Elo (95%)"
for pair in $pairs; do
  low=${pair%%:*} high=${pair##*:}
  node "$work/match/match.js" \
    -engine name="L$high" cmd="$work/engine/ZEL_26.7" dir="$work/engine" option.Personality="Level_$high" \
    -engine name="L$low" cmd="$work/engine/ZEL_26.7" dir="$work/engine" option.Personality="Level_$low" \
    -each option.Hash=16 option.Threads=1 \
    -tc "$tc" -games "$games" -concurrency "$concurrency" -openings "$work/openings.epd" \
    -pgnout "$work/$pair.pgn" -json "$work/$pair.json" > "$work/$pair.log" 2>&1 || true
  python3 - "$work/$pair.json" "$high against $low" <<'PY' || true
import json, sys
try:
    s = json.load(open(sys.argv[1]))
except Exception as e:
    print("%-13s match failed: %s" % (sys.argv[2], e)); sys.exit(0)
n = s["wins"] + s["losses"] + s["draws"]
score = 100.0 * (s["wins"] + 0.5 * s["draws"]) / n if n else 0
def num(v):
    try:
        return float(v)
    except (TypeError, ValueError):
        return float("nan")
elo, err = num(s.get("elo")), num(s.get("eloError95"))
elo = ("%+.0f" % elo if elo == elo and abs(elo) != float("inf") else str(s.get("elo"))) + \
      " +/- " + ("%.0f" % err if err == err and err != float("inf") else "inf")
faults = s.get("faults", {})
print("%-13s %6d %6d %6d %7.1f%% %16s%s" % (sys.argv[2], s["wins"], s["losses"], s["draws"], score, elo,
      "  faults: " + json.dumps(faults) if any(any(v.values()) if isinstance(v, dict) else v for v in faults.values()) else ""))
PY
done
