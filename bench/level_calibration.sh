#!/usr/bin/env bash
# Calibration of the strength levels against Stockfish's own strength limit
# (UCI_LimitStrength with UCI_Elo, which Stockfish's authors fitted to a rating
# list at long time controls), with the shared match runner.
#
#   bench/level_calibration.sh levels  [GAMES] [TC] [OUT]
#   bench/level_calibration.sh targets [GAMES] [TC] [TABLE]
#   bench/level_calibration.sh fit TC OUT FOLDER...
#
# levels:  each level (LEVELS, default all twelve from 500 to full strength at 2900: a
#          table that leaves a level out lets that level keep its name's strength, so
#          characters drift onto a level nobody measured) plays
#          GAMES games (default 100) at TC (default 10+0.1) against Stockfish, shared
#          among references at the level's named Elo plus each of OFFSETS (default
#          "0 300 600"; held within Stockfish's 1350..2850), so that a level far from
#          its name still meets an opponent of its strength. The measured Elo is the
#          maximum-likelihood fit of the logistic Elo curve to all its games, with a 95 %
#          error from the fit's curvature. Prints the table and,
#          with OUT, writes it as a calibration file ("level L = Elo error games"
#          lines, with the date, time control and games it came from) for the engine
#          to ship as personality/level_calibration.txt.
# targets: personalities with a target Elo (TARGETS, default 1400 1600 ... 2800) play
#          Stockfish at that Elo with the calibration file TABLE (default the shipped
#          one) in place, so the engine picks each target's level through the table:
#          how far each target is from what it plays.
#
# fit:     fits the levels again from the games of earlier runs kept with KEEP=1
#          (their work folders), for example a second run of some levels against
#          other references (OFFSETS), and writes the table OUT.
#
# Environment: ENGINE (default build/release/stage/engines/ZEL_26.7/ZEL_26.7), MATCH_TOOL
# (default ../shared/tools/match), STOCKFISH (default /usr/games/stockfish),
# CONCURRENCY (games at once, default 4, at most 6), SF_OVERHEAD (Stockfish's Move
# Overhead, default 100 ms: on a busy machine its default loses games on time),
# KEEP=1 keeps the work folder.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:?levels, targets or fit}
games=${2:-100}
tc=${3:-10+0.1}
if [ "$mode" = fit ]; then
  tc=${2:?time control} out=${3:?table file}
  shift 3
  results=()
  for folder in "$@"; do results+=("$folder/results.txt"); done
fi
stockfish=${STOCKFISH:-/usr/games/stockfish}
concurrency=${CONCURRENCY:-4}
[ "$concurrency" -le 6 ] || concurrency=6
case "$mode" in
  fit) ;;
  levels) list=${LEVELS:-500 800 1000 1300 1500 1800 2000 2300 2500 2700 2850 2900}; out=${4:-} ;;
  targets) list=${TARGETS:-1400 1600 1800 2000 2200 2400 2600 2800}
           table=$(realpath "${4:-data/engines/ZEL_26.7/personality/level_calibration.txt}") ;;
  *) echo "unknown mode: $mode (levels, targets or fit)" >&2; exit 2 ;;
esac
if [ "$mode" != fit ]; then
# Refitting needs neither the engine nor the match runner.
engine=$(realpath "${ENGINE:-build/release/stage/engines/ZEL_26.7/ZEL_26.7}")
tool=$(realpath "${MATCH_TOOL:-../shared/tools/match}")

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

offsets=${OFFSETS:-0 300 600}
[ "$mode" = targets ] && offsets=${OFFSETS:-0}
for elo in $list; do
  refs=$(for o in $offsets; do r=$((elo + o)); echo $(( r < 1350 ? 1350 : r > 2850 ? 2850 : r )); done | sort -un)
  n=$(echo "$refs" | wc -l)
  per=$(( (games + n - 1) / n ))
  per=$(( per + per % 2 ))  # both colours of each opening
  for sf in $refs; do
    node "$work/match/match.js" \
      -engine name="ZEL $elo" cmd="$work/engine/ZEL_26.7" dir="$work/engine" option.Personality="Elo_$elo" \
      -engine name="Stockfish $sf" cmd="$stockfish" option.UCI_LimitStrength=true option.UCI_Elo="$sf" \
      "option.Move Overhead=${SF_OVERHEAD:-100}" \
      -each option.Hash=16 option.Threads=1 \
      -tc "$tc" -games "$per" -concurrency "$concurrency" -openings "$work/openings.epd" \
      -pgnout "$work/$elo-$sf.pgn" -json "$work/$elo-$sf.json" > "$work/$elo-$sf.log" 2>&1 || true
    echo "$elo $sf $work/$elo-$sf.json" >> "$work/results.txt"
  done
done
results=("$work/results.txt")
fi

python3 - "$mode" "$tc" "${out:-}" "$(date -u +%Y-%m-%d)" "$("$stockfish" quit 2>/dev/null | head -1 | sed 's/ by .*//')" "${results[@]}" <<'PY'
import json, math, sys
mode, tc, out, date, sfname = sys.argv[1:6]
levels = {}  # level -> list of (reference, games, points), faults
for line in (l for r in sys.argv[6:] for l in open(r)):
    elo, sf, path = line.split()
    try:
        s = json.load(open(path))
    except Exception as e:
        print("%s against %s: match failed (%s)" % (elo, sf, e)); continue
    n = s["wins"] + s["losses"] + s["draws"]
    if not n: continue
    entry = levels.setdefault(int(elo), {"games": [], "faults": {}})
    entry["games"].append((int(sf), n, s["wins"] + 0.5 * s["draws"]))
    for who, f in (s.get("faults") or {}).items():
        if isinstance(f, dict):
            for k, v in f.items():
                if v: entry["faults"][who + " " + k] = entry["faults"].get(who + " " + k, 0) + v

def expected(r, ref):
    return 1 / (1 + 10 ** ((ref - r) / 400))

def fit(games):
    # Maximum likelihood of the rating r given the points against each reference;
    # a perfect or empty score is moved half a point in, so the fit stays finite.
    total = sum(n for _, n, _ in games)
    pts = sum(p for _, _, p in games)
    adj = 0.5 if pts == 0 else -0.5 if pts == total else 0
    def grad(r):
        return sum(p - n * expected(r, ref) for ref, n, p in games) + adj
    lo, hi = 0.0, 4500.0
    for _ in range(100):
        mid = (lo + hi) / 2
        if grad(mid) > 0: lo = mid
        else: hi = mid
    r = (lo + hi) / 2
    info = sum(n * expected(r, ref) * (1 - expected(r, ref)) for ref, n, _ in games) * (math.log(10) / 400) ** 2
    return r, 1.96 / math.sqrt(info) if info > 0 else 400.0

rows = []
for elo in sorted(levels):
    g = levels[elo]["games"]
    r, err = fit(g)
    rows.append((elo, g, sum(n for _, n, _ in g), r, err, levels[elo]["faults"]))
head = "target" if mode == "targets" else "level"
print("%-7s %-34s %6s %16s  %s" % (head, "reference: points/games", "games", "Elo (95 %)", "off target" if mode == "targets" else ""))
for elo, g, n, r, err, faults in rows:
    refs = " ".join("%d: %g/%d" % (ref, p, k) for ref, k, p in g)
    extra = "%+.0f" % (r - elo) if mode == "targets" else ""
    print("%-7d %-34s %6d %7.0f +/- %4.0f  %s%s" % (elo, refs, n, r, err, extra, "  faults: " + json.dumps(faults) if faults else ""))
if mode != "targets" and out:
    with open(out, "w") as f:
        f.write("# Strength levels of ZEL 26.7 measured against %s with UCI_LimitStrength and UCI_Elo.\n" % sfname)
        f.write("# Written by bench/level_calibration.sh; the engine picks, for a personality's Elo,\n")
        f.write("# the level whose measured Elo is nearest.\n")
        f.write("date = %s\ntime control = %s\ngames per level = %d\n" % (date, tc, max(r[2] for r in rows) if rows else 0))
        f.write("# level L = measured Elo, 95 % error, games\n")
        for elo, g, n, r, err, faults in rows:
            f.write("level %d = %.0f %.0f %d\n" % (elo, r, err, n))
    print("written: " + out)
PY
