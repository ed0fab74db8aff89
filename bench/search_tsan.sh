#!/usr/bin/env bash
# ThreadSanitizer over real searches with four threads: timed, infinite, ponder,
# node-limited searches, stop, ponderhit, option changes and quit while searching.
# Prints the number of reports (0 expected) and the reports themselves.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tsan >/dev/null
cmake --build build/tsan -j2 --target zel_engine >/dev/null
engine=build/tsan/stage/engines/ZEL_26.7/ZEL_26.7
err=$(mktemp /tmp/zel_tsan_XXXXXX)
trap 'rm -f "$err"' EXIT
{
  echo "setoption name Threads value 4"; echo "position startpos moves e2e4 e7e5"
  echo "go movetime 3000"; sleep 4
  echo "go infinite"; sleep 1.5; echo stop
  echo "go depth 9"; sleep 0.2; echo ucinewgame
  echo "go nodes 200000"; sleep 0.5
  echo "setoption name Threads value 3"
  echo "go ponder wtime 1000 btime 1000"; sleep 0.7; echo ponderhit; sleep 1
  echo "go infinite"; sleep 0.8; echo "position startpos"; echo "setoption name Hash value 32"
  echo "setoption name Threads value 4"; echo "go wtime 3000 btime 3000 winc 100 binc 100"; sleep 1
  echo "go infinite"; sleep 0.5; echo quit
} | TSAN_OPTIONS="halt_on_error=0 exitcode=0" "$engine" >/dev/null 2>"$err"
echo "ThreadSanitizer reports: $(grep -c 'WARNING: ThreadSanitizer' "$err" || true)"
cat "$err"
