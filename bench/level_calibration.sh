#!/usr/bin/env bash
# Calibration of the strength levels against Stockfish's own strength limit
# (UCI_LimitStrength with UCI_Elo, which Stockfish's authors fitted to a rating
# list at long time controls), with the shared match runner.
#
#   bench/level_calibration.sh levels  [GAMES] [TC] [OUT]
#   bench/level_calibration.sh targets [GAMES] [TC] [TABLE]
#
# levels:  each internal level (LEVELS, default the eight from 1300 to 2850) plays
#          GAMES games (default 100) at TC (default 10+0.1) against Stockfish at the
#          level's named Elo (held within Stockfish's 1350..2850); the measured Elo of
#          a level is that Elo plus the score's Elo difference. Prints the table and,
#          with OUT, writes it as a calibration file ("level L = Elo error games"
#          lines, with the date, time control and games it came from) for the engine
#          to ship as personality/level_calibration.txt.
# targets: personalities with a target Elo (TARGETS, default 1400 1600 ... 2800) play
#          Stockfish at that Elo with the calibration file TABLE (default the shipped
#          one) in place, so the engine picks each target's level through the table:
#          how far each target is from what it plays.
#
# Environment: ENGINE (default build/release/stage/engines/ZEL_26.7/ZEL_26.7), MATCH_TOOL
# (default ../shared/tools/match), STOCKFISH (default /usr/games/stockfish),
# CONCURRENCY (games at once, default 4, at most 6), KEEP=1 keeps the work folder.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:?levels or targets}
games=${2:-100}
tc=${3:-10+0.1}
engine=$(realpath "${ENGINE:-build/release/stage/engines/ZEL_26.7/ZEL_26.7}")
tool=$(realpath "${MATCH_TOOL:-../shared/tools/match}")
stockfish=${STOCKFISH:-/usr/games/stockfish}
concurrency=${CONCURRENCY:-4}
[ "$concurrency" -le 6 ] || concurrency=6
case "$mode" in
  levels) list=${LEVELS:-1300 1500 1800 2000 2300 2500 2700 2850}; out=${4:-} ;;
  targets) list=${TARGETS:-1400 1600 1800 2000 2200 2400 2600 2800}
           table=$(realpath "${4:-data/engines/ZEL_26.7/personality/level_calibration.txt}") ;;
  *) echo "unknown mode: $mode (levels or targets)" >&2; exit 2 ;;
esac

work=$(mktemp -d /tmp/zel_calibration_XXXXXX)
if [ "${KEEP:-0}" = 1 ]; then echo "work folder: $work"; else trap 'rm -rf "$work"' EXIT; fi

cp -r "$tool" "$work/match" && chmod -R u+w "$work/match"
(cd "$work/match" && npm ci --silent --no-audit --no-fund >/dev/null)
(cd "$work/match" && SEED=20260722 STOCKFISH="$stockfish" node make-openings.js "$(( (games + 1) / 2 ))" > "$work/openings.epd")

# One engine folder; each player is a personality with neutral weights and no book,
# so only the strength differs. Without a table a personality's Elo is its level.
mkdir -p "$work/engine/personality"
cp "$engine" "$work/engine/ZEL_26.7"
for elo in $list 2900; do
  printf '[INFO]\nName = "Elo %s"\nElo = %s\n[BOOK]\nBookEnabled = false\n' "$elo" "$elo" \
    > "$work/engine/personality/Elo_$elo.epr"
done
cp "$work/engine/personality/Elo_2900.epr" "$work/engine/personality/ZEL_26.7_Tavrel.epr"
[ "$mode" = targets ] && cp "$table" "$work/engine/personality/level_calibration.txt"

for elo in $list; do
  sf=$(( elo < 1350 ? 1350 : elo > 2850 ? 2850 : elo ))
  node "$work/match/match.js" \
    -engine name="ZEL $elo" cmd="$work/engine/ZEL_26.7" dir="$work/engine" option.Personality="Elo_$elo" \
    -engine name="Stockfish $sf" cmd="$stockfish" option.UCI_LimitStrength=true option.UCI_Elo="$sf" \
    -each option.Hash=16 option.Threads=1 \
    -tc "$tc" -games "$games" -concurrency "$concurrency" -openings "$work/openings.epd" \
    -pgnout "$work/$elo.pgn" -json "$work/$elo.json" > "$work/$elo.log" 2>&1 || true
  echo "$elo $sf $work/$elo.json" >> "$work/results.txt"
done

python3 - "$mode" "$tc" "$work/results.txt" "${out:-}" "$(date -u +%Y-%m-%d)" "$("$stockfish" quit 2>/dev/null | head -1 | sed 's/ by .*//')" <<'PY'
import json, math, sys
mode, tc, results, out, date, sfname = sys.argv[1:7]
rows = []
for line in open(results):
    elo, sf, path = line.split()
    try:
        s = json.load(open(path))
    except Exception as e:
        print("%s: match failed (%s)" % (elo, e)); continue
    n = s["wins"] + s["losses"] + s["draws"]
    if not n: continue
    score = (s["wins"] + 0.5 * s["draws"]) / n
    # The score's Elo difference, clipped where a perfect score has none.
    p = min(max(score, 0.5 / n), 1 - 0.5 / n)
    diff = -400 * math.log10(1 / p - 1)
    try:
        err = float(s.get("eloError95"))
    except (TypeError, ValueError):
        err = float("inf")
    if not math.isfinite(err): err = 400.0
    faults = s.get("faults", {})
    rows.append((int(elo), int(sf), n, score, int(sf) + diff, err, faults))
head = "level" if mode == "levels" else "target"
print("%-7s %9s %6s %7s %14s  %s" % (head, "reference", "games", "score", "Elo (95 %)", "off target" if mode == "targets" else ""))
for elo, sf, n, score, measured, err, faults in rows:
    extra = "%+.0f" % (measured - elo) if mode == "targets" else ""
    bad = {who: {k: v for k, v in f.items() if v} for who, f in faults.items()} if isinstance(faults, dict) else {}
    bad = {who: f for who, f in bad.items() if f}
    print("%-7d %9d %6d %6.1f%% %7.0f +/- %3.0f  %s%s" % (elo, sf, n, 100 * score, measured, err, extra,
          "  faults: " + json.dumps(bad) if bad else ""))
if mode == "levels" and out:
    with open(out, "w") as f:
        f.write("# Strength levels of ZEL 26.7 measured against %s with UCI_LimitStrength and UCI_Elo.\n" % sfname)
        f.write("# Written by bench/level_calibration.sh; the engine picks, for a personality's Elo,\n")
        f.write("# the level whose measured Elo is nearest.\n")
        f.write("date = %s\ntime control = %s\ngames per level = %d\n" % (date, tc, max(r[2] for r in rows) if rows else 0))
        f.write("# level L = measured Elo, 95 % error, games, reference Elo\n")
        for elo, sf, n, score, measured, err, faults in rows:
            f.write("level %d = %.0f %.0f %d %d\n" % (elo, measured, err, n, sf))
    print("written: " + out)
PY
