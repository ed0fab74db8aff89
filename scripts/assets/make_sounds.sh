#!/bin/sh
# Synthesises the program's event sounds into data/assets/sounds/*.wav with sox.
# Every sound is made from tones and filtered noise only; running this again gives the
# same bytes (sox -R: fixed seeds, no dither). Mono, 16 bit, 22050 Hz, well under 1 s
# each except the start-up and result jingles.
#
# Usage: scripts/assets/make_sounds.sh [output folder]
set -eu
out=${1:-$(cd "$(dirname "$0")/../.." && pwd)/data/assets/sounds}
mkdir -p "$out"
command -v sox >/dev/null || { echo "sox is needed (apt-get install sox)" >&2; exit 1; }

fmt="-R -D -r 22050 -c 1 -b 16"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A wooden knock: a short low tone with a fast decay plus a click of band-passed noise.
knock() { # name freq length gain
    sox $fmt -n "$tmp/t.wav" synth "$3" sine "$2" fade q 0.002 "$3" "$3" gain -n "$4"
    sox $fmt -n "$tmp/n.wav" synth 0.03 pinknoise fade q 0.001 0.03 0.028 bandpass 1800 1.5 gain -n "$(( $4 - 6 ))"
    sox $fmt -m "$tmp/t.wav" "$tmp/n.wav" "$out/$1.wav"
}

# Tones in a row: tones name len freq1 freq2 ...
tones() {
    name=$1; len=$2; shift 2
    files=""
    i=0
    for f in "$@"; do
        sox $fmt -n "$tmp/a.wav" synth "$len" sine "$f" fade q 0.005 "$len" 0.04
        sox $fmt -n "$tmp/h.wav" synth "$len" sine "$((f * 2))" fade q 0.005 "$len" 0.04 vol 0.3
        sox $fmt -m "$tmp/a.wav" "$tmp/h.wav" "$tmp/p$i.wav" gain -n -4
        files="$files $tmp/p$i.wav"
        i=$((i + 1))
    done
    sox $fmt $files "$out/$name.wav"
}

knock move-self 330 0.09 -3
knock capture 220 0.14 -1
# Castling: two knocks close together (king, then rook).
knock c1 330 0.08 -3
cp "$out/c1.wav" "$tmp/c1.wav"; rm "$out/c1.wav"
sox $fmt -n "$tmp/gap.wav" trim 0 0.06
sox $fmt "$tmp/c1.wav" "$tmp/gap.wav" "$tmp/c1.wav" "$out/castle.wav"
# Check: a knock with a bright warning tone on top.
sox $fmt -n "$tmp/k.wav" synth 0.1 sine 330 fade q 0.002 0.1 0.1 gain -n -4
sox $fmt -n "$tmp/w.wav" synth 0.22 sine 880 fade q 0.005 0.22 0.15 gain -n -6
sox $fmt "$tmp/k.wav" "$tmp/w.wav" "$out/move-check.wav"
# Promotion: a rising chime.
tones promote 0.09 523 659 784 1047
# Scatter: pieces set on the board, a quick run of knocks of falling pitch.
for f in 520 470 430 390 360 330; do
    sox $fmt -n "$tmp/s$f.wav" synth 0.045 sine "$f" fade q 0.001 0.045 0.04 gain -n -6
done
sox $fmt "$tmp/s520.wav" "$tmp/s470.wav" "$tmp/s430.wav" "$tmp/s390.wav" "$tmp/s360.wav" "$tmp/s330.wav" "$out/scatter.wav"
tones game-start 0.12 392 523 659
tones win 0.13 523 659 784 1047 1319
tones end 0.18 523 440 349
# Clock warning: three short high beeps.
sox $fmt -n "$tmp/b.wav" synth 0.07 square 1200 fade q 0.003 0.07 0.02 gain -n -12
sox $fmt -n "$tmp/g.wav" trim 0 0.08
sox $fmt "$tmp/b.wav" "$tmp/g.wav" "$tmp/b.wav" "$tmp/g.wav" "$tmp/b.wav" "$out/tenseconds.wav"
# Interface: a soft click and a two-note notice.
sox $fmt -n "$out/click.wav" synth 0.025 sine 1500 fade q 0.001 0.025 0.02 gain -n -10
tones notify 0.08 880 1175

ls -l "$out"/*.wav | awk '{ total += $5 } END { printf "%d sounds, %d bytes\n", NR, total }'
