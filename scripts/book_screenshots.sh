#!/usr/bin/env bash
# PNG screenshots of the program's opening-book windows under Xvfb (1600x1000): the
# settings window's books tab, the Polyglot converter after a failed and a successful
# run, and the opening study window with the board and its arrows.
# Usage: scripts/book_screenshots.sh [OUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots/books}"
[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build build/release --target book_screenshots -j2 >/dev/null
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" build/release/tests/gui_books/book_screenshots "$out"
