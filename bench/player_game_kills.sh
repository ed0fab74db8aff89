#!/usr/bin/env bash
# Kills zel_player_games with SIGKILL between the two writes of the player's rated game of
# a preset tournament (the event's state with the result and its pending rating changes,
# then his profile with the rating and the history record), N times, resuming after every
# kill. Then checks that no game was lost or counted twice: every finished pairing of the
# player has one history record, the records' ratings follow each other, the profile's
# rating is the event's, and each opponent's rated-game count matches its pairings.
# Usage: bench/player_game_kills.sh [N=20] [BUILD=build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
n="${1:-20}"
build="${2:-build/release}"
tool="$build/gui/tools/player_games/zel_player_games"
[ -x "$tool" ] || cmake --build "$build" --target zel_player_games -j2 >/dev/null
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
pool="$data/pool"
mkdir -p "$pool"
# Enough opponents that every game of the run belongs to one event.
for i in $(seq 1 $((2 * n + 5))); do
  printf '[INFO]\nName = "P%02d"\nCountry = "Italy"\nElo = %s\n' "$i" $((1400 + 7 * i)) > "$pool/P$(printf %02d "$i").epr"
done
kills=0
for i in $(seq 1 "$n"); do
  err="$data/err.txt"
  "$tool" --data "$data/c" --personalities "$pool" --games 1 --seed "$RANDOM" --linger-ms 5000 >/dev/null 2>"$err" &
  pid=$!
  for _ in $(seq 1 500); do
    grep -q "between writes: profile" "$err" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  if grep -q "between writes: profile" "$err"; then
    kill -9 "$pid" 2>/dev/null || true
    kills=$((kills + 1))
    echo "kill $kills: between the event's state and the profile"
  fi
  wait "$pid" 2>/dev/null || true
  # The next run finishes the interrupted writes and plays one more game.
  "$tool" --data "$data/c" --personalities "$pool" --games 1 --seed "$RANDOM" >/dev/null 2>>"$data/resume.txt"
done
python3 - "$data/c" "$kills" <<'PY'
import json, sys
d = sys.argv[1]
state = json.load(open(d + "/zeldb/tournament_state.json"))
profile = json.load(open(d + "/profile.json"))
ledger = json.load(open(d + "/zeldb/rating_games.json"))
games = ledger.get("games", ledger) if isinstance(ledger, dict) else {}
history = profile["history"]
pairings = [p for r in state["rounds"] for p in r if p.get("result") and p.get("black")]
mine = [p for p in pairings if "__human__" in (p["white"], p["black"])]
opponents = [p["black"] if p["white"] == "__human__" else p["white"] for p in mine]
lost = max(0, len(mine) - len(history))
twice = max(0, len(history) - len(mine)) + sum(1 for o in set(opponents) if opponents.count(o) > 1)
broken = sum(1 for a, b in zip(history, history[1:]) if a["elo_after"] != b["elo_before"])
me = [p for p in state["players"] if p["id"] == "__human__"][0]
elo_ok = profile["player_elo"] == history[-1]["elo_after"] == me["rating"]
count_bad = 0
for pl in state["players"]:
    if pl["id"] == "__human__":
        continue
    played = sum(1 for p in pairings if pl["id"] in (p["white"], p["black"]))
    if games.get(pl["id"], 0) != played:
        count_bad += 1
pending = len(state.get("pending_ratings", {}))
print(f"kills={sys.argv[2]} player_games={len(mine)} history_records={len(history)} lost={lost} "
      f"counted_twice={twice} rating_chain_breaks={broken} profile_rating_ok={elo_ok} "
      f"opponent_counts_wrong={count_bad} pending_left={pending}")
sys.exit(1 if lost or twice or broken or not elo_ok or count_bad or pending else 0)
PY
