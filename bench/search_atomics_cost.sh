#!/usr/bin/env bash
# What the well-defined (relaxed atomic) accesses to the shared tables cost: builds a
# second copy of the engine whose shared-table accesses are plain loads and stores
# (a data race, for this measurement only), then runs "bench" alternately with both
# builds and prints nodes per second. The node counts must be equal. Wall-clock
# figures are noisy on a shared machine, so when valgrind is installed the script also
# counts the instructions each build executes for a smaller bench (depth 10).
# Usage: bench/search_atomics_cost.sh [rounds, default 3] [bench depth, default 15]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
depth=${2:-15}
plain=$(mktemp -d /tmp/zel_plain_XXXXXX)
trap 'rm -rf "$plain"' EXIT

[ -d build/release ] || cmake --preset release -DBUILD_GUI=OFF >/dev/null
cmake --build build/release -j2 --target zel_engine >/dev/null

git ls-files -z | xargs -0 -I{} cp --parents {} "$plain"
cat > "$plain/engine/search/relaxed.h" <<'PLAIN'
#pragma once
namespace zel {
template <typename T> inline T relaxed_load(const T& field) { return field; }
template <typename T> inline void relaxed_store(T& field, T value) { field = value; }
}  // namespace zel
PLAIN
cmake -S "$plain" -B "$plain/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_GUI=OFF -DBUILD_TESTS=OFF >/dev/null
cmake --build "$plain/build" -j2 --target zel_engine >/dev/null

run() {  # engine -> "nodes nps"
  "$1" bench 16 1 "$depth" 2>&1 >/dev/null | awk '/Nodes evaluated/{n=$NF} /Nodes \/ second/{s=$NF} END{print n, s}'
}
atomic_sum=0; plain_sum=0
for i in $(seq "$rounds"); do
  read -r an as < <(run build/release/stage/engines/ZEL_26.7/ZEL_26.7)
  read -r pn ps < <(run "$plain/build/stage/engines/ZEL_26.7/ZEL_26.7")
  echo "round $i: relaxed atomics $as nodes/s ($an nodes), plain $ps nodes/s ($pn nodes)"
  atomic_sum=$((atomic_sum + as)); plain_sum=$((plain_sum + ps))
done
echo "mean: relaxed atomics $((atomic_sum / rounds)) nodes/s, plain $((plain_sum / rounds)) nodes/s"

if command -v valgrind >/dev/null; then
  count() {  # engine -> instructions executed by "bench 16 1 10"
    valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$1" bench 16 1 10 2>&1 >/dev/null |
      awk '/I *refs:/{gsub(",", "", $NF); print $NF}'
  }
  ai=$(count build/release/stage/engines/ZEL_26.7/ZEL_26.7)
  pi=$(count "$plain/build/stage/engines/ZEL_26.7/ZEL_26.7")
  echo "instructions for bench depth 10: relaxed atomics $ai, plain $pi ($(awk "BEGIN{printf \"%+.2f%%\", ($ai - $pi) * 100 / $pi}"))"
fi
