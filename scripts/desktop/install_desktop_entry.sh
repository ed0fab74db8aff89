#!/usr/bin/env bash
# Puts a menu entry and an icon for the staged program into the user's desktop menus
# (freedesktop folders under $XDG_DATA_HOME, default ~/.local/share). Run again to
# refresh; scripts/start.sh runs it. The entry declares PGN files (application/x-chess-pgn):
# a file manager's "Open with" passes the file, which the program loads at start.
# Usage: install_desktop_entry.sh [stage-folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
stage=$(realpath -m "${1:-build/release/stage}")
program=$stage/ZEL_Tavrel_Chess
[ -x "$program" ] || { echo "no program at $program" >&2; exit 1; }
data=${XDG_DATA_HOME:-$HOME/.local/share}
mkdir -p "$data/applications" "$data/icons/hicolor/256x256/apps"
icon=$data/icons/hicolor/256x256/apps/zel-tavrel-chess.png
cp scripts/desktop/zel-tavrel-chess.png "$icon"
entry=$data/applications/zel-tavrel-chess.desktop
# Paths are quoted for the Exec key's rules (a path with blanks stays one argument).
exec_path=${program//\\/\\\\}
exec_path=${exec_path//\"/\\\"}
cat >"$entry.tmp" <<DESKTOP
[Desktop Entry]
Type=Application
Version=1.0
Name=ZEL Tavrel Chess
GenericName=Chess
GenericName[it]=Scacchi
Comment=Play chess against the personalities of the engine ZEL 26.7
Comment[it]=Gioca a scacchi contro le personalità del motore ZEL 26.7
Exec="$exec_path" %f
Path=$stage
Icon=zel-tavrel-chess
Terminal=false
Categories=Game;BoardGame;
MimeType=application/x-chess-pgn;
Keywords=chess;scacchi;engine;UCI;
StartupWMClass=ZEL_Tavrel_Chess
DESKTOP
mv "$entry.tmp" "$entry"
command -v desktop-file-validate >/dev/null && desktop-file-validate "$entry" || true
command -v update-desktop-database >/dev/null && update-desktop-database -q "$data/applications" || true
echo "$entry"
