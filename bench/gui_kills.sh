#!/usr/bin/env bash
# Kills the GUI program with SIGKILL at random moments of its life (reading the settings and
# the profile, starting both engines, showing the window, saving everything on quit),
# N times (runs that quit before their kill do not count), on a profile with a rating and a long history. After every kill the settings
# and the profile must parse and keep their values (nothing lost), and the next start must
# come up normally. Leftover temporary files of interrupted writes are counted.
# Usage: bench/gui_kills.sh [N=50] [BUILD=build/release]
set -euo pipefail
cd "$(dirname "$0")/.."
n="${1:-50}"
build="${2:-build/release}"
program="$build/stage/ZEL_Tavrel_Chess"
[ -x "$program" ] || { echo "build $build first" >&2; exit 2; }
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
base="$work/B"
run() { "$program" --base-dir "$base" --player Kim --quit-after-ms "$1" >"$work/out.txt" 2>&1; }

run 200
profile="$base/zeldb/profiles/kim/profile.json"
python3 - "$profile" "$base/zel_settings.json" <<'EOF'
import json, sys
p = json.load(open(sys.argv[1]))
p["player_elo"] = 1432
p["player_history"] = [{"date": "2026-12-%02dT10:00:00" % (i % 28 + 1), "opponent": "Velmar %d" % i,
                        "result": "win", "elo_before": 1400, "elo_after": 1432} for i in range(500)]
json.dump(p, open(sys.argv[1], "w"))
s = json.load(open(sys.argv[2]))
s["threads"] = 3
json.dump(s, open(sys.argv[2], "w"))
EOF

check() {
  python3 - "$profile" "$base/zel_settings.json" <<'EOF'
import json, sys
try:
    p = json.load(open(sys.argv[1]))
    s = json.load(open(sys.argv[2]))
except Exception as e:
    print("unreadable", e); sys.exit()
ok = p.get("player_elo") == 1432 and len(p.get("player_history", [])) == 500 and s.get("threads") == 3
print("ok" if ok else "changed")
EOF
}

kills=0 bad=0 starts_failed=0 orphans=0
i=0
while [ "$kills" -lt "$n" ] && [ "$i" -lt $((3 * n)) ]; do
  i=$((i + 1))
  "$program" --base-dir "$base" --player Kim --quit-after-ms 900 >/dev/null 2>&1 &
  pid=$!
  # 0.05 to 2.0 s: the window shows after about 0.5 s and the program quits 0.9 s later.
  sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.2f", 0.05 + (r % 195) / 100 }')"
  children=$(pgrep -P "$pid" || true)
  if kill -9 "$pid" 2>/dev/null; then kills=$((kills + 1)); fi
  wait "$pid" 2>/dev/null || true
  # Engines die with their parent; none may be left running.
  sleep 0.2
  for c in $children; do
    # A zombie has ended (only its parent's reaper is missing in some containers).
    st=$(ps -o stat= -p "$c" 2>/dev/null || true)
    if [ -n "$st" ] && [ "${st#Z}" = "$st" ]; then orphans=$((orphans + 1)); kill -9 "$c" 2>/dev/null || true; fi
  done
  verdict=$(check)
  [ "$verdict" = ok ] || bad=$((bad + 1))
  echo "run $i: killed=$kills files $verdict"
done
if ! run 300; then starts_failed=1; fi
leftovers=$(find "$base" -type f ! -name '*.json' ! -name '*.log' ! -name '*.txt' | wc -l)
echo "kills=$kills runs=$i files_lost_or_changed=$bad last_start_failed=$starts_failed" \
     "leftover_temp_files=$leftovers engines_left_running=$orphans final_verdict=$(check)"
