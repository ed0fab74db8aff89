#!/usr/bin/env bash
# Perft speed: nodes, time and nodes per second of ZEL_26.7 for perft 6 of the start
# position and perft 5 of "Kiwipete", and the ratio of our time to Debian's
# stockfish ("go perft N") measured in the same run. Lower ratio is better.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! { command -v stockfish || [ -x /usr/games/stockfish ]; } >/dev/null || ! command -v bc >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq stockfish bc >/dev/null
fi
sf=$(command -v stockfish || echo /usr/games/stockfish)
[ -x build/release/stage/engines/ZEL_26.7/ZEL_26.7 ] || scripts/build.sh >/dev/null
zel=build/release/stage/engines/ZEL_26.7/ZEL_26.7
kiwi="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"

now() { date +%s.%N; }
run_zel() {  # fen depth
  local t0 t1
  t0=$(now)
  printf 'position fen %s\nbench 16 1 %s current perft\nquit\n' "$1" "$2" | "$zel" >/dev/null 2>/tmp/zel_perft.err
  t1=$(now)
  zel_nodes=$(grep "Nodes evaluated" /tmp/zel_perft.err | awk '{print $NF}')
  zel_time=$(echo "$t1 - $t0" | bc -l)
}
run_sf() {  # fen depth
  local t0 t1
  t0=$(now)
  sf_nodes=$(printf 'position fen %s\ngo perft %s\nquit\n' "$1" "$2" | "$sf" 2>/dev/null | awk '/Nodes searched/{print $3}')
  t1=$(now)
  sf_time=$(echo "$t1 - $t0" | bc -l)
}

printf '%-28s %12s %9s %14s %9s %7s\n' position nodes "time(s)" "nodes/s" "sf(s)" ratio
for spec in "startpos|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1|6" "kiwipete|$kiwi|5"; do
  IFS='|' read -r name fen depth <<<"$spec"
  best_zel=999; best_sf=999
  for _ in 1 2 3; do
    run_zel "$fen" "$depth"; run_sf "$fen" "$depth"
    [ "$(echo "$zel_time < $best_zel" | bc)" = 1 ] && best_zel=$zel_time
    [ "$(echo "$sf_time < $best_sf" | bc)" = 1 ] && best_sf=$sf_time
  done
  [ "$zel_nodes" = "$sf_nodes" ] || echo "node counts differ: zel $zel_nodes stockfish $sf_nodes"
  printf '%-28s %12s %9.3f %14.0f %9.3f %7.2f\n' "$name perft $depth" "$zel_nodes" "$best_zel" \
    "$(echo "$zel_nodes / $best_zel" | bc -l)" "$best_sf" "$(echo "$best_zel / $best_sf" | bc -l)"
done
echo "(best of 3 whole-process runs each; ratio = ZEL time / stockfish time)"
