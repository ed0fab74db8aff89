#!/usr/bin/env bash
# Builds the GUI's default opening book data/engines/ZEL_26.7/personality/books/ZEL.zbk
# with the program's own converter from the public-domain GNU Chess book (Debian package
# gnuchess-book, also in the shared data folder beside the repository).
# Usage: scripts/build_gui_book.sh [BOOK.bin] [DEPTH]   (default depth 10 half-moves)
set -euo pipefail
cd "$(dirname "$0")/.."
src=${1:-}
if [ -z "$src" ]; then
    for candidate in ../shared/data/polyglot/gnuchess-book.bin ../../shared/data/polyglot/gnuchess-book.bin \
                     /usr/share/games/gnuchess/book.bin; do
        if [ -f "$candidate" ]; then src=$candidate; break; fi
    done
fi
[ -n "$src" ] && [ -f "$src" ] || { echo "Polyglot book not found; pass it as the first argument" >&2; exit 1; }
depth=${2:-10}
cmake --build build/release --target zel_pgntool >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The source line names the input file; copy it under the name the shipped book records.
cp "$src" "$tmp/gnuchess-book.bin"
build/release/gui/tools/pgntool/zel_pgntool convert "$tmp/gnuchess-book.bin" \
    data/engines/ZEL_26.7/personality/books/ZEL.zbk "$depth"
