#!/usr/bin/env bash
# Kills zel_career_season with SIGKILL between the two writes of starting a career event
# (tournament state, then the career's current event) and of finishing one (tournament
# completion, then the career's score), N times each, resuming after every kill. Then
# checks that no event was lost or counted twice: every event of the career's history is
# in the tournament history exactly once and no id repeats.
# Usage: bench/career_kills.sh [N=20] [BUILD=build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
n="${1:-20}"
build="${2:-build/release}"
tool="$build/gui/tools/career_season/zel_career_season"
[ -x "$tool" ] || cmake --build "$build" --target zel_career_season -j2 >/dev/null
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
pool="$data/pool"
mkdir -p "$pool"
# A small pool keeps every event short (the whole pool plays).
for entry in Ada:520 Bea:600 Cleo:680; do
  name=${entry%%:*}
  elo=${entry##*:}
  printf '[INFO]\nName = "%s"\nCountry = "Italy"\nElo = %s\n\n[TIME]\nThinkingPace = 35\n' "$name" "$elo" \
    > "$pool/$name.epr"
done
kills=0
for pair in start finish; do
  for i in $(seq 1 "$n"); do
    err="$data/err.txt"
    "$tool" --data "$data/c" --personalities "$pool" --events 1 --seed "$RANDOM" --linger-ms 5000 \
      >/dev/null 2>"$err" &
    pid=$!
    for _ in $(seq 1 500); do
      grep -q "between writes: $pair" "$err" 2>/dev/null && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.01
    done
    if grep -q "between writes: $pair" "$err"; then
      kill -9 "$pid" 2>/dev/null || true
      kills=$((kills + 1))
      echo "kill $kills: between the writes of the event's $pair"
    fi
    wait "$pid" 2>/dev/null || true
    # The next run resumes (or scores) the interrupted event and plays one more.
    "$tool" --data "$data/c" --personalities "$pool" --events 1 --seed "$RANDOM" >/dev/null 2>>"$data/resume.txt"
  done
done
python3 - "$data/c/zeldb/career_state.json" "$data/c/zeldb/tournament_history.jsonl" "$kills" <<'PY'
import json, sys
career = json.load(open(sys.argv[1]))
history = [json.loads(l) for l in open(sys.argv[2]) if l.strip()]
ids = [h["id"] for h in career["history"]]
tour = [h.get("career", {}).get("id") or h.get("extra", {}).get("career", {}).get("id") for h in history]
tour = [t for t in tour if t]
lost = [i for i in ids if i not in tour]
twice = sorted({i for i in ids if ids.count(i) > 1} | {t for t in tour if tour.count(t) > 1})
unscored = [t for t in tour if t not in ids]
print(f"kills={sys.argv[3]} career_events={len(ids)} tournament_events={len(history)} "
      f"lost={len(lost)} counted_twice={len(twice)} unscored={len(unscored)}")
sys.exit(1 if lost or twice or unscored else 0)
PY
