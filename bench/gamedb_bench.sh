#!/usr/bin/env bash
# The game database on large collections, beside pgn-extract and scid in the same run.
# Collections of 100,000 and 1,000,000 games are made from the sample files of
# tests/data/pgn by repetition. For each one it prints: import time and peak memory
# (ours: zel_gamedb index; pgn-extract reading and checking every game; scid importing
# into a new base with its own "sc_base import" under tkscid), the time until the
# collection window shows its first rows while a fresh import runs on its worker, the
# window's memory with the whole collection open, the time to re-open the indexed file,
# a player search and explorer queries (start position, after 1.e4 e5 2.Nf3).
# Usage: bench/gamedb_bench.sh [SIZES...]   (default: 100000 1000000)
# SHOTS=folder saves pictures of the window (search applied, import, damaged games,
# the explorer after 1.e4).
set -euo pipefail
cd "$(dirname "$0")/.."
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(100000 1000000)
cmake --build build/release --target zel_gamedb >/dev/null
tool=$PWD/build/release/gui/tools/gamedb/zel_gamedb
extract=$(command -v pgn-extract || echo /usr/games/pgn-extract)
tkscid=$(command -v tkscid || echo /usr/games/tkscid)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

one=$work/samples.pgn
for f in tests/data/pgn/*.pgn; do cat "$f"; printf '\n\n'; done > "$one"
per=$("$tool" index "$one" "$work/idx0" | sed -n 's/^games: //p')

cat > "$work/scid_import.tcl" <<'TCL'
set pgn [lindex $argv 0]
set base [lindex $argv 1]
set t0 [clock milliseconds]
set db [sc_base create $base]
set r [sc_base import $db $pgn]
set t1 [clock milliseconds]
puts "scid_games: [lindex $r 0]"
puts "scid_import_ms: [expr {$t1 - $t0}]"
sc_base close $db
exit 0
TCL

field() { sed -n "s/^$1: //p" <<< "$2" | head -1; }
# "seconds peak_KiB" of a command; its output goes to $work/out.txt.
timed() { /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" > "$work/out.txt" 2>/dev/null || true; tail -1 "$work/time.txt"; }

for want in "${sizes[@]}"; do
    copies=$(( (want + per - 1) / per ))
    file=$work/c$want.pgn
    python3 - "$one" "$file" "$copies" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
with open(sys.argv[2], 'wb') as f:
    for _ in range(int(sys.argv[3])):
        f.write(data)
PY
    echo "== $want games wanted: $copies copies of the samples ($per games each), $(( $(stat -c %s "$file") / 1048576 )) MiB"

    read -r s kb < <(timed "$tool" index "$file" "$work/idx")
    games=$(field games "$(cat "$work/out.txt")")
    printf 'import      ours        %8.2f s  %7.0f games/s  peak %5d MiB  (%s games)\n' "$s" \
        "$(echo "$games / $s" | bc -l)" $((kb / 1024)) "$games"
    read -r s kb < <(timed "$extract" -s -o/dev/null "$file")
    printf 'import      pgn-extract %8.2f s  %7.0f games/s  peak %5d MiB\n' "$s" "$(echo "$games / $s" | bc -l)" $((kb / 1024))
    rm -f "$work"/scid.*
    timed xvfb-run -a /usr/bin/time -f '%e %M' -o "$work/scid.time" "$tkscid" "$work/scid_import.tcl" "$file" "$work/scid" > /dev/null
    read -r s kb < <(tail -1 "$work/scid.time")
    sgames=$(field scid_games "$(cat "$work/out.txt")")
    printf 'import      scid        %8.2f s  %7.0f games/s  peak %5d MiB  (%s games taken)\n' "$s" \
        "$(echo "$sgames / $s" | bc -l)" $((kb / 1024)) "$sgames"

    out=$("$tool" reopen "$file" "$work/idx")
    printf 're-open     ours        %8s ms\n' "$(field reopen_ms "$out")"
    out=$("$tool" search "$file" "$work/idx" "Aronian")
    printf 'search      player      %8s ms  (%s games of Aronian)\n' "$(field search_ms "$out")" "$(field matches "$out")"
    out=$("$tool" explore "$file" "$work/idx")
    printf 'explorer    start       %8s ms  (%s games, top: %s)\n' "$(field explorer_query_ms "$out")" \
        "$(field explorer_games "$out")" "$(field move "$out")"
    out=$("$tool" explore "$file" "$work/idx" e4 e5 Nf3)
    printf 'explorer    1.e4 e5 2.Nf3 %6s ms  (%s games, top: %s)\n' "$(field explorer_query_ms "$out")" \
        "$(field explorer_games "$out")" "$(field move "$out")"

    # The window while a fresh import runs on its worker, then with everything open.
    shots=()
    if [ -n "${SHOTS:-}" ]; then
        mkdir -p "$SHOTS"
        shots=(--shot "$SHOTS/collection-$want-search.png" --progress "$SHOTS/import-progress-$want.png"
               --damaged "$SHOTS/damaged-games-$want.png" --explorer "$SHOTS/explorer-1e4-$want.png")
    fi
    out=$(QT_QPA_PLATFORM=offscreen "$tool" view "$file" "$work/idx-window" Aronian "${shots[@]}" 2>/dev/null || true)
    printf 'window      first rows  %8s ms  (import on the worker done after %s ms)\n' "$(field first_rows_ms "$out")" \
        "$(field ready_ms "$out")"
    printf 'window      memory      %8s MiB with %s games open (peak %s MiB); search in the window %s ms\n' \
        "$(field window_rss_mib "$out")" "$(field games "$out")" "$(field window_peak_mib "$out")" \
        "$(field window_search_ms "$out")"
    out=$(QT_QPA_PLATFORM=offscreen "$tool" view "$file" "$work/idx-window" 2>/dev/null || true)
    printf 'window      re-opened   %8s ms to the first rows, %s MiB\n' "$(field first_rows_ms "$out")" \
        "$(field window_rss_mib "$out")"
    rm -rf "$work/idx" "$work/idx-window" "$work"/scid.* "$file"
done
