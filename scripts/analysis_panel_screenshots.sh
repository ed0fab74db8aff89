#!/usr/bin/env bash
# PNG screenshots of live analysis and review in the real program on a 1600x1000 X
# display, in two interface themes: the analysis panel with three lines on a middlegame
# (the built-in engine, and stockfish registered as the analysis engine when
# /usr/games/stockfish exists), the hint, and a reviewed game that ends in mate (the
# summary and three classified moves). Prints the review times.
# Usage: scripts/analysis_panel_screenshots.sh [OUT_DIR] [theme ...]   (default: graphite ocean)
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/screenshots/analysis}")"
shift || true
themes=("$@")
[ ${#themes[@]} -gt 0 ] || themes=(graphite ocean)
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build build/release --target analysis_screenshots -j2 >/dev/null
tool="$PWD/build/release/tests/gui_analysisui/analysis_screenshots"
stage="$PWD/build/release/stage"
mkdir -p "$out"
run() {  # theme, extra settings JSON, arguments...
  local theme=$1 extra=$2
  shift 2
  local base
  base="$(mktemp -d)"
  if [ -n "$extra" ]; then
    cat > "$base/external_uci_engines.json" <<'JSON'
[{"id": "ext_stockfish", "path": "/usr/games/stockfish", "id_name": "Stockfish", "protocol": "UCI",
  "elo": "3500", "country": "Norway"}]
JSON
  fi
  printf '{"appearance_defaults_override": 2, "interface_theme": "%s"%s}\n' "$theme" "$extra" > "$base/zel_settings.json"
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" "$tool" "$stage" "$out" "$base" "$@" || true
  rm -rf "$base"
}
for theme in "${themes[@]}"; do
  run "$theme" "" panel "zel_$theme"
  if [ -x /usr/games/stockfish ]; then
    run "$theme" ', "analysis_external_engine_id": "ext_stockfish"' panel "stockfish_$theme"
  fi
  run "$theme" "" review tests/data/analysis/evergreen-mate.pgn quick "mate_$theme"
done
