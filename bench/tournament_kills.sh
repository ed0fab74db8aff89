#!/usr/bin/env bash
# Kills zel-tournament with SIGKILL at random moments of real engine games (our engine
# against stockfish at a fixed depth) and resumes it with -resume after every kill, until
# N kills have been made; an event that completes in between is checked and a new one
# started. After every kill the state file must still parse, keep every game it had
# recorded, and the PGN must hold every recorded game (a finished game is never lost). At the end of each
# event: the PGN holds every game exactly once (rounds 1..G, no repeat) and the state says
# "Completed" with G recorded games.
# Usage: bench/tournament_kills.sh [N=55] [GAMES=16] [BUILD=build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
n="${1:-55}"
games="${2:-16}"
build="${3:-build/release}"
runner="$build/gui/tools/tournament_cli/zel-tournament"
engine="$build/stage/engines/ZEL_26.7/ZEL_26.7"
sf=$(command -v stockfish || echo /usr/games/stockfish)
[ -x "$runner" ] && [ -x "$engine" ] || { echo "build $build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Counts complete games (a result after the moves) and checks rounds; prints "games rounds_ok".
check_pgn() {
  python3 - "$1" "$2" <<'EOF'
import re, sys
path, expected = sys.argv[1], int(sys.argv[2])
try:
    text = open(path, encoding="utf-8", errors="replace").read()
except FileNotFoundError:
    print(0, "none"); sys.exit()
rounds = re.findall(r'^\[Round "([^"]*)"\]', text, re.M)
ends = re.findall(r'(?:^|\s)(1-0|0-1|1/2-1/2|\*)\s*$', text, re.M)
ok = "ok" if len(rounds) == len(set(rounds)) else "repeated"
if expected and len(rounds) != expected:
    ok = "count%d" % len(rounds)
print(min(len(rounds), len(ends)), ok)
EOF
}

state_ok() {
  python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print(d.get('runtime_state',''), len(d.get('recorded_matches',[])))" "$1" 2>/dev/null \
    || echo "unreadable 0"
}

kills=0 events=0 lost=0 repeated=0 unreadable=0 incomplete=0 total_games=0
while [ "$kills" -lt "$n" ]; do
  events=$((events + 1))
  dir="$work/e$events"
  mkdir -p "$dir"
  args=(-engine personality=Akosua -engine "cmd=$sf" name=SF option.UCI_LimitStrength=true option.UCI_Elo=1600
        -each tc=inf depth=7 -games "$games" -concurrency 2 -pgnout "$dir/m.pgn" -state "$dir/st.json"
        -zel "$engine" -quiet)
  before=0
  first=1
  while :; do
    if [ "$first" = 1 ]; then
      setsid "$runner" "${args[@]}" >/dev/null 2>&1 &
      first=0
    else
      setsid "$runner" -resume -state "$dir/st.json" -zel "$engine" -quiet >/dev/null 2>&1 &
    fi
    pid=$!
    # 0.2 to 2.2 s: inside games, between them and at the writes of a finished game.
    sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.2f", 0.2 + (r % 200) / 100 }')"
    if kill -0 "$pid" 2>/dev/null && [ "$kills" -lt "$n" ]; then
      kill -9 -- "-$pid" 2>/dev/null || kill -9 "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      kills=$((kills + 1))
      read -r inpgn _ < <(check_pgn "$dir/m.pgn" 0)
      read -r st now < <(state_ok "$dir/st.json")
      [ -f "$dir/st.json" ] && [ "$st" = unreadable ] && unreadable=$((unreadable + 1))
      # The state is the commit point: a game written to the PGN but not yet recorded in
      # the state is cut from the PGN on resume and played again. A recorded game must
      # stay recorded and be in the PGN.
      if [ "$now" -lt "$before" ]; then lost=$((lost + before - now)); fi
      if [ "$inpgn" -lt "$now" ]; then lost=$((lost + now - inpgn)); fi
      before=$now
      echo "kill $kills: event $events, $now games recorded, $inpgn in the PGN, state ${st:-none}"
      [ -f "$dir/st.json" ] || first=1
      continue
    fi
    wait "$pid" 2>/dev/null || true
    break
  done
  if [ "$kills" -ge "$n" ]; then
    # The last kill ends the campaign: finish the event without further kills.
    setsid "$runner" -resume -state "$dir/st.json" -zel "$engine" -quiet >/dev/null 2>&1 || true
  fi
  read -r got rounds < <(check_pgn "$dir/m.pgn" "$games")
  read -r st recorded < <(state_ok "$dir/st.json")
  echo "event $events: $got games in the PGN ($rounds), state $st with $recorded recorded"
  [ "$rounds" = ok ] || repeated=$((repeated + 1))
  { [ "$st" = Completed ] && [ "$recorded" = "$games" ] && [ "$got" = "$games" ]; } || incomplete=$((incomplete + 1))
  total_games=$((total_games + got))
done
echo "kills=$kills events=$events games=$total_games lost=$lost repeated_or_miscounted=$repeated" \
     "unreadable_states=$unreadable incomplete_events=$incomplete"
