#!/usr/bin/env bash
# PNG pictures of every settings tab, the protocol log, the about box, the licence
# viewer, the system monitor and the help page, for one or more interface themes.
#   scripts/screenshots_settings.sh [output-folder] [theme ...]   (default: graphite cream)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/screenshots/settings}")
shift || true
themes=("$@")
[ ${#themes[@]} -gt 0 ] || themes=(graphite cream)
tool=$PWD/build/release/gui/tools/widget_shots/widget_shots
[ -x "$tool" ] || { echo "build first: cmake --build build/release --target widget_shots" >&2; exit 1; }
for theme in "${themes[@]}"; do
  for lang in en it; do
    QT_QPA_PLATFORM=offscreen "$tool" --out "$out/$theme-$lang" --assets "$PWD/data/assets" --theme "$theme" \
      --language "$lang" 2>/dev/null
  done
done
# The help pages as the system browser shows them: headless Chromium when installed.
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -n "$browser" ]; then
  for lang in en it; do
    page="$PWD/data/assets/help/help_$lang.html"
    [ -f "$page" ] || continue
    mkdir -p "$out"
    (cd "$out" && timeout 120 "$browser" --headless=new --no-sandbox --disable-gpu --hide-scrollbars \
      --window-size=1100,1400 --screenshot="$out/help-$lang.png" "file://$page" >/dev/null 2>&1) \
      && echo "help page ($lang): $out/help-$lang.png" || echo "help page ($lang): Chromium failed" >&2
  done
else
  echo "Chromium not installed: no help page pictures (scripts/setup.sh installs it)" >&2
fi
