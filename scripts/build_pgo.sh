#!/usr/bin/env bash
# Optional profile-guided build of the engine program: an instrumented build runs
# the bench as its training run, then the program is rebuilt with that profile.
# The search is the same (same bench signature); only the speed differs.
#
#   scripts/build_pgo.sh            # result: build/pgo/stage/engines/ZEL_26.7/ZEL_26.7
#   INSTALL=1 scripts/build_pgo.sh  # also copies it over the release build's program
#
# Needs GCC. Takes two engine builds and one bench run (about a minute on two cores).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=build/pgo
profile=$root/$dir/profile
stage=$dir/stage/engines/ZEL_26.7
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2

configure() {  # extra compiler flags
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_GUI=OFF -DBUILD_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$1" >/dev/null
}

# 1. Instrumented program; the training run writes its profile under $profile.
rm -rf "$profile"
configure "-fprofile-generate -fprofile-dir=$profile"
cmake --build "$dir" -j "$jobs" --target zel_engine >/dev/null
(cd "$stage" && ./ZEL_26.7 bench >/dev/null 2>&1)

# 2. The program built with the profile (a function the run never reached keeps the
# usual optimisation).
configure "-fprofile-use -fprofile-dir=$profile -fprofile-partial-training -Wno-missing-profile"
cmake --build "$dir" -j "$jobs" --target zel_engine >/dev/null

signature=$(cd "$stage" && ./ZEL_26.7 bench 2>&1 | awk '/Nodes evaluated/{print $NF}')
expected=$(cat tests/data/search/bench_signature.txt)
if [ "$signature" != "$expected" ]; then
  echo "profile-guided program has bench signature $signature, expected $expected" >&2
  exit 1
fi
echo "built $stage/ZEL_26.7 (bench signature $signature)"
if [ "${INSTALL:-0}" = 1 ]; then
  [ -d build/release/stage/engines/ZEL_26.7 ] || scripts/build.sh >/dev/null
  cp "$stage/ZEL_26.7" build/release/stage/engines/ZEL_26.7/ZEL_26.7
  echo "installed over build/release/stage/engines/ZEL_26.7/ZEL_26.7"
fi
