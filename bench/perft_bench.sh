#!/usr/bin/env bash
# Perft speed: nodes, time and nodes per second of ZEL_26.7 for perft 6 of the start
# position and perft 5 of "Kiwipete", and the ratio of our time to Debian's
# stockfish ("go perft N") measured in the same run. Lower ratio is better.
# Times are whole-process wall-clock times and processor times (user + system),
# the best of three alternating runs; on a busy machine the processor times are
# the steadier figure. ZEL=program compares another build of the engine.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! { command -v stockfish || [ -x /usr/games/stockfish ]; } >/dev/null || ! command -v bc >/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get install -y -qq --no-install-recommends stockfish bc >/dev/null
fi
sf=$(command -v stockfish || echo /usr/games/stockfish)
zel=${ZEL:-build/release/stage/engines/ZEL_26.7/ZEL_26.7}
[ -x "$zel" ] || scripts/build.sh >/dev/null
kiwi="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"

now() { date +%s.%N; }
# Runs a command with the given standard input; sets run_wall and run_cpu (seconds)
# and leaves its standard output in $out.
out=$(mktemp /tmp/zel_perft_XXXXXX)
trap 'rm -f "$out" "$out.time"' EXIT
timed() {  # input command...
  local input=$1 t0 t1 u s
  shift
  t0=$(now)
  TIMEFORMAT='%U %S'
  { time "$@" <<<"$input" >"$out" 2>&1; } 2>"$out.time"
  t1=$(now)
  read -r u s < "$out.time"
  run_wall=$(echo "$t1 - $t0" | bc -l)
  run_cpu=$(echo "$u + $s" | bc -l)
}
min() { [ "$(echo "$1 < $2" | bc)" = 1 ] && echo "$1" || echo "$2"; }

printf '%-20s %11s %9s %9s %12s %9s %9s %8s %8s\n' position nodes "wall(s)" "cpu(s)" "cpu nodes/s" "sf wall" "sf cpu" "wall" "cpu"
for spec in "startpos|rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1|6" "kiwipete|$kiwi|5"; do
  IFS='|' read -r name fen depth <<<"$spec"
  zw=999 zc=999 sw=999 sc=999
  for _ in 1 2 3; do
    timed "$(printf 'position fen %s\nbench 16 1 %s current perft\nquit\n' "$fen" "$depth")" "$zel"
    zel_nodes=$(awk '/Nodes evaluated/{print $NF}' "$out")
    zw=$(min "$run_wall" "$zw"); zc=$(min "$run_cpu" "$zc")
    timed "$(printf 'position fen %s\ngo perft %s\nquit\n' "$fen" "$depth")" "$sf"
    sf_nodes=$(awk '/Nodes searched/{print $3}' "$out")
    sw=$(min "$run_wall" "$sw"); sc=$(min "$run_cpu" "$sc")
  done
  [ "$zel_nodes" = "$sf_nodes" ] || echo "node counts differ: zel $zel_nodes stockfish $sf_nodes"
  printf '%-20s %11s %9.3f %9.3f %12.0f %9.3f %9.3f %8.2f %8.2f\n' "$name perft $depth" "$zel_nodes" "$zw" "$zc" \
    "$(echo "$zel_nodes / $zc" | bc -l)" "$sw" "$sc" "$(echo "$zw / $sw" | bc -l)" "$(echo "$zc / $sc" | bc -l)"
done
echo "(best of 3 alternating whole-process runs each; the last two columns are ZEL time / stockfish time)"
