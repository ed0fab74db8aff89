#!/usr/bin/env bash
# The main window's layout at the screen sizes people have, in English and Italian, on a
# dark and a light interface theme: pictures of the window at start (with the whole screen),
# during a game, five result windows and a loaded annotated game in both move-list formats,
# maximised and made small (1000 x 600). Runs under Xvfb with openbox as the window manager
# (so the window has a real frame) and prints every problem layout_shots finds.
#   bench/layout_screenshots.sh [output-folder]   (default: build/layout_shots)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/layout_shots}")
build=build/release
shots=$PWD/$build/gui/tools/layout_shots/layout_shots
stage=$PWD/$build/stage
pgn=/work/shared/data/pgn/lichess_broadcast-sample.pgn
[ -f "$pgn" ] || pgn=$PWD/tests/data/annotated.pgn
[ -x "$shots" ] || { echo "build first: $shots is missing" >&2; exit 1; }
command -v openbox >/dev/null || { echo "openbox is missing (scripts/setup.sh installs it)" >&2; exit 1; }
mkdir -p "$out"
run() {  # screen language theme size
  local screen=$1 lang=$2 theme=$3 size=$4
  xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
    openbox >/dev/null 2>&1 & wm=$!
    sleep 0.7
    "$@"; status=$?
    kill $wm 2>/dev/null
    exit $status' _ "$shots" "$stage" "$out/$screen" "$lang" "$theme" "$size" "$pgn" 2>/dev/null \
    | grep -v '^saved ' || true
}
for lang in en it; do
  for theme in graphite cream; do
    for screen in 1280x720 1280x800 1600x1000; do
      echo "== $screen $lang $theme start"
      run "$screen" "$lang" "$theme" start
    done
    echo "== 1600x1000 $lang $theme maximized"
    run 1600x1000 "$lang" "$theme" maximized
    echo "== 1280x720 $lang $theme maximized"
    run 1280x720 "$lang" "$theme" maximized
    echo "== 1600x1000 $lang $theme small"
    run 1600x1000 "$lang" "$theme" small
  done
done
echo "pictures in $out"
