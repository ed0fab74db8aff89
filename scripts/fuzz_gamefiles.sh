#!/usr/bin/env bash
# Builds a fuzzer of the game-file readers with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for the given number of seconds.
# Usage: scripts/fuzz_gamefiles.sh pgn|polyglot|savedgame [SECONDS=600]
# Seeds: the sample PGN files, the Polyglot books, or the saved games of tests/data.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?pgn, polyglot or savedgame}
seconds=${2:-600}
build=build/fuzz
mkdir -p "$build" "$build/corpus_$target"
flags="-std=c++20 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -mpopcnt -Iengine -Igui"
qt=$(pkg-config --cflags --libs Qt6Core)
srcs="$(find engine/board -name '*.cpp' | sort) gui/rules/chessboard.cpp gui/persistence/pgngame.cpp"
case "$target" in
    pgn)
        srcs="$srcs gui/persistence/pgnreader.cpp gui/persistence/pgnwriter.cpp"
        cp tests/data/pgn/*.pgn "$build/corpus_$target/" ;;
    polyglot)
        srcs="$srcs gui/persistence/polyglot.cpp gui/persistence/guibook.cpp gui/base/jsonfile.cpp gui/base/strictjson.cpp"
        cp tests/data/polyglot/*.bin "$build/corpus_$target/" ;;
    savedgame)
        srcs="$srcs gui/persistence/savedgame.cpp gui/persistence/pgnexport.cpp gui/base/strictjson.cpp"
        cp tests/data/savedgames/*.gam "$build/corpus_$target/" ;;
    *) echo "unknown target $target" >&2; exit 2 ;;
esac
# shellcheck disable=SC2086
clang++ $flags "fuzz/${target}_fuzzer.cpp" $srcs $qt -o "$build/${target}_fuzzer"
"$build/${target}_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/${target}_" "$build/corpus_$target"
