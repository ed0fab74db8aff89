#!/usr/bin/env bash
# Takes PNG screenshots of the main window under Xvfb on two interface themes.
#   bench/gui_screenshots.sh [output-folder] [theme ...]   (default: graphite ocean)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots}")
shift || true
themes=("$@")
[ ${#themes[@]} -gt 0 ] || themes=(graphite ocean)
build=build/release
gui=$PWD/$build/stage/ZEL_Tavrel_Chess
[ -x "$gui" ] || { echo "build first: $gui is missing" >&2; exit 1; }
engine_args=()
if [ ! -x "$build/stage/engines/ZEL_26.7/ZEL_26.7" ]; then
  engine_args=(--engine "$PWD/$build/tests/gui_core/fake_engine/fake_engine"
               --engine-args "$PWD/tests/fake_engine/scripts/handshake.txt")
fi
mkdir -p "$out"
for theme in "${themes[@]}"; do
  base=$(mktemp -d)
  printf '{"appearance_defaults_override": 2, "interface_theme": "%s"}\n' "$theme" >"$base/zel_settings.json"
  XDG_DATA_HOME=$base/xdg xvfb-run -a -s "-screen 0 1600x1000x24" \
    "$gui" --base-dir "$base" --player Screenshot --screenshot "$out/main_window_$theme.png" "${engine_args[@]}" \
    >/dev/null 2>&1
  rm -rf "$base"
  echo "$out/main_window_$theme.png"
done
