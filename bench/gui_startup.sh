#!/usr/bin/env bash
# Prints the time from launching ZEL_Tavrel_Chess to the splash's "Ready." (both engines
# started) and the GUI's resident memory at that moment. Goals: under 1.5 s, under 150 MB.
#   bench/gui_startup.sh [runs]      (build first: scripts/build.sh)
# Uses the staged engine when it exists, otherwise the scripted fake engine (said so).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=build/release
gui=$build/stage/ZEL_Tavrel_Chess
[ -x "$gui" ] || { echo "build first: $gui is missing" >&2; exit 1; }
engine_args=()
if [ -x "$build/stage/engines/ZEL_26.7/ZEL_26.7" ]; then
  echo "engine: staged ZEL_26.7"
else
  echo "engine: scripted fake engine (ZEL_26.7 is not staged)"
  engine_args=(--engine "$PWD/$build/tests/gui_core/fake_engine/fake_engine"
               --engine-args "$PWD/tests/fake_engine/scripts/handshake.txt")
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} XDG_DATA_HOME=$tmp/xdg
times=()
for i in $(seq "$runs"); do
  start=$(date +%s%3N)
  line=$("$gui" --base-dir "$tmp/base" --player Bench --quit-after-ms 0 --startup-report "${engine_args[@]}" \
         2>/dev/null | grep startup_ready_ms)
  ready=$(sed -E 's/.*ready_epoch_ms=([0-9]+).*/\1/' <<<"$line")
  rss=$(sed -E 's/.*rss_mib=([0-9.]+).*/\1/' <<<"$line")
  engines=$(sed -E 's/.*(playing_engine=[0-9] analysis_engine=[0-9]).*/\1/' <<<"$line")
  ms=$((ready - start))
  times+=("$ms")
  printf 'run %d: launch to Ready. %d ms, RSS %s MiB, %s\n' "$i" "$ms" "$rss" "$engines"
done
median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "median launch to Ready.: ${median} ms (goal < 1500 ms); RSS goal < 150 MB"
