#!/usr/bin/env bash
# Builds the command-loop fuzzer with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for the given number of seconds
# (default 600) from the seed lines in tests/data/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
build=build/fuzz
mkdir -p "$build" "$build/corpus"
flags="-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -mpopcnt -Iengine"
srcs=$(find engine -name '*.cpp' ! -name main.cpp | sort)
# shellcheck disable=SC2086
clang++ $flags fuzz/uci_fuzzer.cpp $srcs -o "$build/uci_fuzzer"
# Each seed line becomes one corpus file; the whole list is one more.
i=0
while IFS= read -r line; do printf '%s\n' "$line" > "$build/corpus/seed_$i"; i=$((i+1)); done < tests/data/fuzz/uci_seeds.txt
cp tests/data/fuzz/uci_seeds.txt "$build/corpus/all_seeds"
"$build/uci_fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 "$build/corpus"
