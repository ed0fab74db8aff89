#!/usr/bin/env bash
# AddressSanitizer + UndefinedBehaviorSanitizer build of the engine and its tests,
# then the whole engine test suite under it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset asan >/dev/null
cmake --build build/asan -j "$(nproc 2>/dev/null || echo 2)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" "$@"
