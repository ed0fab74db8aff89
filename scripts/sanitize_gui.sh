#!/usr/bin/env bash
# The GUI under sanitizers: an ASan+UBSan build of the GUI core with the tests of its
# files, game, session and competitions, and the whole program (with its engine) under
# Xvfb and offscreen (leaks reported), and a TSan build with the
# engine-client and tournament tests (reader, writer and game threads). Only the listed
# test programs are built, so the step stays short; scripts/test.sh runs it.
# Usage: scripts/sanitize_gui.sh [asan] [tsan]   (both when none is named)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(asan tsan)
asan_tests=(gui_core.tst_settings gui_game.tst_gamesession gui_game.tst_gamecontroller gui_game.tst_gameclock
            gui_pgn.tst_pgn gui_pgn.tst_gamefiles gui_competitions.tst_career gui_competitions.tst_transcriptlimit
            gui_core.tst_enginemanager gui_books.tst_bookwindows
            gui_core.tst_gui_startup gui_game.tst_realgame gui_game.tst_program_xvfb gui_game.tst_keyboard_xvfb
            gui_board.tst_boardkeyboard gui_game.tst_playfromhere
            gui_competitions.tst_competitions_xvfb)
tsan_tests=(gui_core.tst_enginemanager gui_engines.tst_engineprocess gui_engines.tst_winboardengine
            gui_customtour.tst_customtournament gui_competitions.tst_tournamentcrash)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
for kind in "${kinds[@]}"; do
  case "$kind" in
    asan) tests=("${asan_tests[@]}") ;;
    tsan) tests=("${tsan_tests[@]}") ;;
    *) echo "unknown sanitizer build: $kind" >&2; exit 2 ;;
  esac
  start=$(date +%s)
  # -O1 with line tables: the quickest build that still reports with file and line.
  cmake --preset "$kind" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DZEL_WERROR=ON >/dev/null
  targets=()
  for t in "${tests[@]}"; do targets+=("${t#*.}"); done
  cmake --build "build/$kind" -j "$jobs" --target "${targets[@]}"
  built=$(date +%s)
  regex="^($(IFS='|'; echo "${tests[*]}"))\$"
  ctest --test-dir "build/$kind" --output-on-failure -j "$jobs" -R "$regex" --no-tests=error
  echo "sanitizer build $kind: ${#tests[@]} test programs, build $((built - start)) s, run $(($(date +%s) - built)) s"
done
