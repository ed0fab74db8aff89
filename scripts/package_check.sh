#!/usr/bin/env bash
# Installs the Debian package on this machine and uses it as a user would, then removes
# it again: the GUI started from its installed desktop entry under Xvfb plays a game
# move (new game with Ctrl+N, the engine has White) and is photographed; zel-engine
# answers "uci" from another folder; zel-tournament -help; man zel-tournament; nothing
# is written under /usr by the game; after removal no file of the package is left.
# Needs root (apt-get). Usage: scripts/package_check.sh PACKAGE.deb [output-folder]
set -euo pipefail
deb=$(realpath "$1")
out=$(realpath -m "${2:-build/package-check}")
mkdir -p "$out"
sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# xdotool presses the keys, scrot takes the picture.
for p in xvfb xauth xdotool scrot man-db desktop-file-utils; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    $sudo apt-get install -y -qq --no-install-recommends "$p"
done
snapshot() { find /usr -xdev -printf '%p %s %T@\n' 2>/dev/null | sort; }

echo "== apt-get install $deb"
$sudo apt-get install -y -qq "$deb" >/dev/null
dpkg -L zel-tavrel-chess | sort >"$out/files.txt"

echo "== the desktop entry"
entry=/usr/share/applications/zel-tavrel-chess.desktop
desktop-file-validate "$entry" && echo "valid: $entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
echo "Exec=$exec_line"

echo "== a game move from the program started by its entry"
home=$(mktemp -d)
mkdir -p "$home/.local/share/ZEL_Tavrel_Chess"
printf '{"appearance_defaults_override": 2, "human_side": "black", "program_log_enabled": true}\n' \
  >"$home/.local/share/ZEL_Tavrel_Chess/zel_settings.json"
snapshot >"$out/usr_before_game.txt"
work=$(mktemp -d)
# The entry's command line, its file argument left empty, plus the unattended options.
command_line="${exec_line//%f/} --player Tester --quit-after-ms 20000"
log=$home/.local/share/ZEL_Tavrel_Chess/zelgui.log
# The main window keeps its default place (no window manager): its "New game" button is
# pressed with the pointer, then the picture is taken once the engine's move is in.
cat >"$work/session.sh" <<SESSION
cd "$work"
$command_line &
gui=\$!
for _ in \$(seq 150); do
  wid=\$(xdotool search --name "ZEL Tavrel Chess" 2>/dev/null | tail -n 1) && [ -n "\$wid" ] && break
  sleep 0.1
done
sleep 4
xdotool mousemove --window "\$wid" 1174 287 click 1
for _ in \$(seq 100); do
  grep -q "<<< bestmove" "$log" 2>/dev/null && break
  sleep 0.1
done
sleep 2
scrot "$out/installed_from_desktop_entry.png"
wait \$gui
SESSION
HOME=$home XDG_DATA_HOME= XDG_RUNTIME_DIR= xvfb-run -a -s "-screen 0 1600x1000x24" bash "$work/session.sh" \
  >"$out/gui_run.txt" 2>&1 || true
grep -E ">>> position startpos moves|<<< bestmove" "$log" | grep -v "Engine diagnostic" | head -n 4 || true
echo "screenshot: $out/installed_from_desktop_entry.png"
snapshot >"$out/usr_after_game.txt"
if diff "$out/usr_before_game.txt" "$out/usr_after_game.txt" >"$out/usr_changes.txt"; then
  echo "nothing written under /usr during the game"
else
  echo "CHANGED under /usr during the game:"; cat "$out/usr_changes.txt"
fi
echo "user files:"; (cd "$home" && find . -type f | sort)

echo "== zel-engine from another folder"
(cd "$work" && printf 'uci\nisready\nposition startpos\ngo depth 6\nquit\n' | zel-engine) | grep -E "^id |uciok|readyok|bestmove|Personality loaded" || true
echo "== zel-tournament -help"
zel-tournament -help 2>&1 | head -n 3
echo "== man zel-tournament"
MANPAGER=cat MANWIDTH=80 man zel-tournament 2>/dev/null | head -n 12
rm -rf "$home" "$work"

echo "== apt-get remove zel-tavrel-chess"
$sudo apt-get remove -y -qq zel-tavrel-chess >/dev/null
left=0
while read -r f; do
  [ -e "$f" ] || [ -L "$f" ] || continue
  # Shared folders (owned by other packages) stay; anything else of ours is left behind.
  [ -d "$f" ] && [ ! -L "$f" ] && dpkg -S "$f" >/dev/null 2>&1 && continue
  echo "left behind: $f"; left=1
done <"$out/files.txt"
[ "$left" = 0 ] && echo "no file of the package is left"
dpkg -s zel-tavrel-chess >/dev/null 2>&1 && dpkg -s zel-tavrel-chess | grep Status || echo "package not installed"
