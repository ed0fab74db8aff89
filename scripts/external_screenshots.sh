#!/usr/bin/env bash
# PNG screenshots of registered engines in the real program under Xvfb: the opponent
# picker listing fairymax and stockfish, a game against each (the engine's answer on the
# board), the settings window's External engines tab and the program started with a
# stored opponent and analysis engine. Needs /usr/games/fairymax and
# /usr/games/stockfish. Usage: scripts/external_screenshots.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/screenshots/external}")"
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build build/release --target tst_external_xvfb ZEL_Tavrel_Chess -j2 >/dev/null
mkdir -p "$out"
ZEL_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
  xvfb-run -a -s "-screen 0 1600x1000x24" build/release/tests/gui_external/tst_external_xvfb
# The program itself started with a stored opponent (fairymax) and analysis engine (stockfish).
base="$(mktemp -d)"
trap 'rm -rf "$base"' EXIT
cat > "$base/external_uci_engines.json" <<'JSON'
[{"id": "ext_fairymax", "path": "/usr/games/fairymax", "id_name": "Fairy-Max 5.0b", "protocol": "WB2",
  "elo": "1900", "country": "Netherlands"},
 {"id": "ext_stockfish", "path": "/usr/games/stockfish", "id_name": "Stockfish 15.1", "protocol": "UCI",
  "elo": "3500", "country": "Norway"}]
JSON
echo '{"active_external_engine_id": "ext_fairymax", "analysis_external_engine_id": "ext_stockfish"}' \
  > "$base/zel_settings.json"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" build/release/stage/ZEL_Tavrel_Chess \
  --base-dir "$base" --player Ada --screenshot "$out/startup_stored_opponent.png" >/dev/null 2>&1
ls -1 "$out"/*.png
