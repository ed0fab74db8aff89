#!/usr/bin/env bash
# Plays a short career headless (simulated games: a strong start, then a slump) and saves
# PNG pictures of the career progress window, the next event's introduction and the last
# result under Xvfb. Usage: scripts/career_screenshots.sh [OUT_DIR] [EVENTS]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots/career}")
events="${2:-12}"
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build build/release --target zel_career_season career_shots -j2 >/dev/null
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
build/release/gui/tools/career_season/zel_career_season --data "$data" --events "$events" \
  --strength 1800,1800,1800,1800,1800,1800,1800,150 --seed 2026 2>/dev/null | tee "$data/season.txt"
csr=$(awk '$1 ~ /^[0-9]+$/ {c=$(NF-1)} END {print c}' "$data/season.txt")
# The season ends with the next event started, so the introduction has something to show.
build/release/gui/tools/career_season/zel_career_season --data "$data" --events 0 --start-next 2>/dev/null
for lang in en it; do
  xvfb-run -a -s "-screen 0 1600x1000x24" build/release/gui/tools/career_shots/career_shots \
    --state "$data/zeldb/career_state.json" --assets "$PWD/data/assets" --out "$out/$lang" \
    --language "$lang" --csr "$csr"
done
