#!/usr/bin/env bash
# Tablebases in play: from won positions of the sample tables, ZEL_26.7 with the
# tables (White, the winning side) plays stockfish without tables (Black, defending),
# one game per position. Every game must end 1-0 (the referee applies the fifty-move
# rule, so a slow conversion is a draw). Prints one line per game and a summary;
# exits 1 when a game was not converted.
# Usage: bench/tb_play.sh [time control, default 10+0.1] [repetitions, default 1]
# Needs node/npm (the shared match runner) and stockfish (installed when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
tc=${1:-10+0.1}
reps=${2:-1}
match_src=${MATCH_DIR:-$root/../shared/tools/match}
work=${TMPDIR:-/tmp}/zel_tb_play
export PATH="$PATH:/usr/games"

if ! command -v stockfish >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends stockfish >/dev/null
fi
[ -x build/release/stage/engines/ZEL_26.7/ZEL_26.7 ] || scripts/build.sh >/dev/null
engine_dir=$root/build/release/stage/engines/ZEL_26.7
tables=$root/tests/data/syzygy

mkdir -p "$work"
if [ ! -d "$work/match/node_modules" ]; then
  rm -rf "$work/match"
  cp -r "$match_src" "$work/match"
  chmod -R u+w "$work/match"
  (cd "$work/match" && npm ci --silent >/dev/null)
fi

# White to move and winning in every position (distance to zeroing in the comment).
positions=(
  "2K5/8/8/3k4/1r6/8/8/2Q5 w - - 0 1"   # KQvKR, 53
  "K7/8/8/3R4/4k3/8/8/8 w - - 0 1"      # KRvK, 31
  "8/8/8/N4B2/k7/8/8/7K w - - 0 1"      # KBNvK, 60
  "6K1/8/6k1/8/8/3N4/8/1B6 w - - 0 1"   # KBNvK, 48
  "8/2n5/K7/8/4k3/8/8/6Q1 w - - 0 1"    # KQvKN, 31
  "8/8/8/k7/B7/7K/7B/8 w - - 0 1"       # KBBvK, 32
  "1k6/5n2/8/1K6/8/8/8/R7 w - - 0 1"    # KRvKN, 32
)

converted=0
total=0
for ((rep = 0; rep < reps; ++rep)); do
  for fen in "${positions[@]}"; do
    total=$((total + 1))
    echo "$fen" > "$work/opening.epd"
    # "syzygypath" in lower case: the exact option name is refused by setoption.
    node "$work/match/match.js" \
      -engine name=ZEL cmd="$engine_dir/ZEL_26.7" dir="$engine_dir" "option.syzygypath=$tables" \
      -engine name=Stockfish cmd=stockfish option.Threads=1 \
      -each option.Hash=16 -tc "$tc" -games 1 -openings "$work/opening.epd" \
      -pgnout "$work/game$total.pgn" -json "$work/game$total.json" >/dev/null 2>&1 || true
    result=$(node -e '
      const j = require(process.argv[1]); const g = (j.games || [])[0] || {};
      console.log([g.white, g.result, g.reason, g.plies].join(" "));' "$work/game$total.json" 2>/dev/null || echo "no result")
    case "$result" in
      "ZEL 1-0 "*) converted=$((converted + 1)); status=converted ;;
      *) status=FAILED ;;
    esac
    printf '%-9s %-40s %s\n' "$status" "$fen" "$result"
  done
done
echo "converted $converted of $total games (tc $tc; PGN and JSON in $work)"
[ "$converted" -eq "$total" ]
