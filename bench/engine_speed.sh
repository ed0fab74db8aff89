#!/usr/bin/env bash
# Search speed of the engine against an older build, in one run: the bench node
# signature of both programs (it must be the same), and the bench speed of each,
# median of RUNS runs taken in alternation (old, new, old, new, ...), both as the
# bench's own wall-clock figure and as nodes per second of processor time (user +
# system), which a busy machine disturbs much less. Then perft 6 of the start
# position against Debian's stockfish (bench/perft_bench.sh).
#
#   bench/engine_speed.sh [OLD]
#
# OLD: a program file, or a git revision that is built in a temporary worktree
# (default: main). Environment: NEW (default: the release build's program, built
# when missing), RUNS (default 5), PERFT=0 to leave the perft comparison out.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
old=${1:-main}
runs=${RUNS:-5}
stage_rel=build/release/stage/engines/ZEL_26.7
new=${NEW:-$root/$stage_rel/ZEL_26.7}

work=$(mktemp -d /tmp/zel_speed_XXXXXX)
cleanup() {
  if [ -d "$work/src" ]; then git -C "$root" worktree remove --force "$work/src" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ ! -x "$new" ]; then
  [ -d build/release ] || cmake --preset release >/dev/null
  cmake --build build/release -j2 --target zel_engine >/dev/null
fi

if [ -f "$old" ]; then
  old_bin=$(realpath "$old")
  old_name=$old
else
  rev=$(git rev-parse --short "$old^{commit}")
  old_name="$old ($rev)"
  echo "Building $old_name in a temporary worktree ..."
  git worktree add --detach "$work/src" "$rev" >/dev/null 2>&1
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  (cd "$work/src" && cmake --preset release -DBUILD_GUI=OFF -DBUILD_TESTS=OFF "${launcher[@]}" >/dev/null &&
     cmake --build build/release -j2 --target zel_engine >/dev/null)
  old_bin=$work/src/$stage_rel/ZEL_26.7
fi

# Both programs run from the staged folder, which holds the personalities they read.
cd "$root/$stage_rel"

# One bench run: prints "nodes wall-nodes/s cpu-seconds".
bench_once() {
  local out=$work/bench.out u s
  TIMEFORMAT='%U %S'
  { time "$1" bench >/dev/null 2>"$out"; } 2>"$out.time"
  read -r u s < "$out.time"
  printf '%s %s %s\n' "$(awk '/Nodes evaluated/{print $NF}' "$out")" "$(awk '/Nodes \/ second/{print $NF}' "$out")" \
    "$(echo "$u + $s" | bc -l)"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

declare -a old_wall old_cpu new_wall new_cpu
old_nodes="" new_nodes=""
for ((i = 1; i <= runs; ++i)); do
  read -r n w c < <(bench_once "$old_bin"); old_nodes=$n; old_wall+=("$w"); old_cpu+=("$(echo "$n / $c" | bc)")
  read -r n w c < <(bench_once "$new"); new_nodes=$n; new_wall+=("$w"); new_cpu+=("$(echo "$n / $c" | bc)")
  printf '  run %d: old %s wall / %s cpu nodes/s, new %s / %s\n' "$i" "${old_wall[-1]}" "${old_cpu[-1]}" \
    "${new_wall[-1]}" "${new_cpu[-1]}"
done

ow=$(printf '%s\n' "${old_wall[@]}" | median); oc=$(printf '%s\n' "${old_cpu[@]}" | median)
nw=$(printf '%s\n' "${new_wall[@]}" | median); nc=$(printf '%s\n' "${new_cpu[@]}" | median)
echo
echo "Bench (16 MB, 1 thread, depth 15, six positions), median of $runs alternating runs:"
printf '  %-34s %12s %16s %16s\n' program signature "wall nodes/s" "cpu nodes/s"
printf '  %-34s %12s %16.0f %16.0f\n' "old: $old_name" "$old_nodes" "$ow" "$oc"
printf '  %-34s %12s %16.0f %16.0f\n' "new: $new" "$new_nodes" "$nw" "$nc"
printf '  speed-up: %.3fx (wall), %.3fx (cpu)\n' "$(echo "$nw / $ow" | bc -l)" "$(echo "$nc / $oc" | bc -l)"
expected=$(cat "$root/tests/data/search/bench_signature.txt")
if [ "$old_nodes" = "$new_nodes" ] && [ "$new_nodes" = "$expected" ]; then
  echo "  signature: $new_nodes, unchanged (tests/data/search/bench_signature.txt)"
else
  echo "  SIGNATURE DIFFERS: old $old_nodes, new $new_nodes, expected $expected"
fi

if [ "${PERFT:-1}" != 0 ]; then
  echo
  ZEL="$new" "$root/bench/perft_bench.sh"
fi
