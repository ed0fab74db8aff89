#!/usr/bin/env bash
# zel-tournament -log against an engine that floods: stockfish behind a proxy that writes
# FLOOD "info string" lines before every bestmove. Prints the log's size and its cut notes.
# Usage: bench/tournament_log_flood.sh [FLOOD=200000] [GAMES=2] [BUILD=build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
flood="${1:-200000}"
games="${2:-2}"
build="${3:-build/release}"
tool="$build/gui/tools/tournament_cli/zel-tournament"
sf=$(command -v stockfish || echo /usr/games/stockfish)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/flooder.py" <<PY
import subprocess, sys, threading
sf = subprocess.Popen(["$sf"], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
def out():
    for line in sf.stdout:
        if line.startswith("bestmove"):
            sys.stdout.write("info string flood\n" * $flood)
        if line.startswith("id name"):
            line = "id name Flooder\n"
        sys.stdout.write(line)
        sys.stdout.flush()
threading.Thread(target=out, daemon=True).start()
for line in sys.stdin:
    sf.stdin.write(line)
    sf.stdin.flush()
    if line.strip() == "quit":
        break
sf.wait()
PY
chmod +x "$work/flooder.py"
start=$(date +%s.%N)
tool=$(realpath "$tool")
# The runner writes its state and live PGN into the current folder: the scratch one.
(cd "$work" && "$tool" -engine name=Flooder cmd=python3 arg="$work/flooder.py" -engine name=Stockfish cmd="$sf" \
  -each option.Threads=1 -tc 40/4+0.05 -games "$games" -maxplies 60 -log "$work/t.log" -pgnout "$work/t.pgn" -quiet \
  > "$work/out.txt" 2>&1) || { cat "$work/out.txt"; exit 1; }
end=$(date +%s.%N)
echo "flood=$flood lines per move, games=$games, $(awk "BEGIN {print $end - $start}") s"
echo "log bytes: $(stat -c %s "$work/t.log"), lines: $(wc -l < "$work/t.log")"
echo "cut notes: $(grep -c '^\[' "$work/t.log" || true)"
grep -m3 '^\[' "$work/t.log" || true
echo "games in the PGN: $(grep -c '^\[Result' "$work/t.pgn")"
