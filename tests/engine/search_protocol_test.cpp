// The search as a GUI sees it: the real program driven over its standard input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>

#include "board/board.h"
#include "board/notation.h"
#include "engine_session.h"
#include "search/thread.h"

namespace zel {
namespace {

using test::EngineProcess;
using test::info_field;
using test::starts_with;

using Lines = std::vector<std::string>;

// A line about the root move being searched also begins with "info depth", so the prefix alone is
// not enough and lines with " currmove " are ruled out. The "info depth 0 ..." line of a position
// without legal moves would pass as well.
bool is_pv_line(const std::string& l) { return starts_with(l, "info depth ") && l.find(" currmove ") == std::string::npos; }

Lines pv_lines(const Lines& lines) {
    Lines out;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(out), is_pv_line);
    return out;
}

// The prefix has no trailing space, so an answer counts whatever follows the word.
bool has_bestmove(const Lines& lines) {
    return std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return starts_with(l, "bestmove"); });
}

// GoogleTest builds a new fixture object for each test, so each test talks to its own process and
// options set in one do not reach the next.
class EngineSearch : public ::testing::Test {
protected:
    // Swallows the start-up output, whatever it holds.
    void SetUp() override {
        // "readyok" comes after the start-up text, so once it has been read the next lines belong
        // to the test's own commands.
        engine.send("isready");
        engine.read_until_prefix("readyok");
    }

    // The search's lines up to "bestmove", without "info string" remarks (personality
    // and talk notes are not the search's business here).
    Lines go(const std::string& position, const std::string& goCommand) {
        engine.send(position);
        engine.send(goCommand);
        // The returned lines include the one that matched, so lines.back() is the bestmove line.
        // Tests that count lines, or index them from the end, depend on this.
        Lines lines = engine.read_until_prefix("bestmove");
        // Remarks could otherwise land between the last search line and the answer and shift the
        // positions that the tests check, such as size() - 2 for the totals.
        std::erase_if(lines, [](const std::string& l) { return starts_with(l, "info string"); });
        return lines;
    }
    // Checks that the engine answers "isready" without having sent "bestmove".
    void expect_still_searching() {
        // All answers share one output stream, so a bestmove written earlier would turn up in the
        // lines before "readyok". Those lines are consumed here, and a later read sees only what
        // follows.
        engine.send("isready");
        const Lines lines = engine.read_until_prefix("readyok");
        EXPECT_FALSE(has_bestmove(lines));
    }

    EngineProcess engine{ZEL_ENGINE_PROGRAM};
};

// The rook mates on d8: the king on g8 is shut in by its own pawns on f7, g7 and h7.
constexpr const char* MateInOne = "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1";
// The rook on h1 gives check along the first rank and also covers b1, while the king on c3 covers
// b2. That leaves a1a2.
constexpr const char* OneLegalMove = "position fen 8/8/8/8/8/2k5/8/K6r w - - 0 1";
// The rook on a2 gives check and covers b2. The king can take it, since nothing protects it, or
// step to b1.
constexpr const char* TwoLegalMoves = "position fen 7k/8/8/8/8/8/r7/K7 w - - 0 1";
// A quiet middlegame outside any book, where the first generated move is no answer.
constexpr const char* Middlegame = "position fen r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1";

// The last line before "bestmove" that reports a time.
long long last_time(const Lines& lines) {
    // Scans from the end, since the latest time is the one wanted. A negative field value is taken
    // as "no time in this line"; if no line has one the result is -1, which the callers' lower
    // bounds reject.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (info_field(*it, "time") >= 0) return info_field(*it, "time");
    return -1;
}

TEST_F(EngineSearch, DepthOneWritesExactlyOnePvLine) {
    const Lines lines = go("position startpos", "go depth 1");
    const Lines pv = pv_lines(lines);
    // An assertion rather than an expectation, because pv[0] is read next and must exist.
    ASSERT_EQ(pv.size(), 1u);
    EXPECT_TRUE(starts_with(pv[0], "info depth 1 seldepth 1 multipv 1 score cp "));
    EXPECT_NE(pv[0].find(" pv "), std::string::npos);
    EXPECT_TRUE(starts_with(lines.back(), "bestmove "));
}

TEST_F(EngineSearch, MoveTimeStopsOnceTheTimeIsUsed) {
    const Lines lines = go("position startpos", "go movetime 300");
    // The line before bestmove carries the totals of the whole search, and the answer's own line
    // comes before that.
    const std::string& last = lines[lines.size() - 2];
    ASSERT_TRUE(starts_with(last, "info nodes ")) << last;
    EXPECT_GE(info_field(last, "time"), 300);
    // The stop came from the search itself: the line of the answer comes first.
    EXPECT_TRUE(is_pv_line(lines[lines.size() - 3])) << lines[lines.size() - 3];
}

TEST_F(EngineSearch, NodeLimitStopsOnceReached) {
    const Lines lines = go("position startpos", "go nodes 10000");
    const std::string& last = lines[lines.size() - 2];
    ASSERT_TRUE(starts_with(last, "info nodes ")) << last;
    // "info nodes " is 11 characters long, so the number starts at index 11; stoll stops at the
    // first character that is not a digit. Only a lower bound is checked, so nodes counted beyond
    // the limit are accepted.
    EXPECT_GE(std::stoll(last.substr(11)), 10000);
}

TEST_F(EngineSearch, InfiniteWaitsForStop) {
    engine.send("position startpos");
    engine.send("go infinite");
    // Waiting for a finished depth makes sure the search is running before it is probed. The
    // trailing space keeps "info depth 4 " from matching depth 40.
    engine.read_until_prefix("info depth 4 ");
    expect_still_searching();
    engine.send("stop");
    EXPECT_TRUE(starts_with(engine.read_until_prefix("bestmove").back(), "bestmove "));
}

TEST_F(EngineSearch, InfiniteWaitsForStopEvenWhenAMateEndsTheSearch) {
    engine.send(MateInOne);
    engine.send("go infinite");
    engine.read_until_prefix("info nodes ");  // the mate stopped the search itself
    // The totals are out and nothing is left to search, yet the answer has to be held back until
    // "stop" arrives.
    expect_still_searching();
    engine.send("stop");
    EXPECT_EQ(engine.read_until_prefix("bestmove").back(), "bestmove d1d8");
}

TEST_F(EngineSearch, PonderWaitsForPonderhitOrStop) {
    // With almost no time the budget is used up at once: ponderhit then ends it.
    engine.send("position startpos");
    engine.send("go ponder wtime 50 btime 50");
    engine.read_until_prefix("info depth 5 ");
    expect_still_searching();
    engine.send("ponderhit");
    EXPECT_TRUE(starts_with(engine.read_until_prefix("bestmove").back(), "bestmove "));

    // No position is sent again, so this search uses the one set above. It covers the other way
    // out of pondering, "stop", with a clock far too large to be used up meanwhile.
    engine.send("go ponder wtime 100000 btime 100000");
    engine.read_until_prefix("info depth 3 ");
    expect_still_searching();
    engine.send("stop");
    EXPECT_TRUE(starts_with(engine.read_until_prefix("bestmove").back(), "bestmove "));
}

TEST_F(EngineSearch, PonderhitTurnsPonderingIntoATimedSearch) {
    engine.send("position startpos");
    engine.send("go ponder wtime 2000 btime 2000");
    engine.read_until_prefix("info depth 2 ");
    engine.send("ponderhit");
    // Now the clock runs: the search ends by itself.
    EXPECT_TRUE(starts_with(engine.read_until_prefix("bestmove").back(), "bestmove "));
}

TEST_F(EngineSearch, SingleLegalMoveUnderAClockStopsAfterDepthOne) {
    // Ten seconds on the clock would normally allow many depths, so a single line shows that the
    // search ended because there was nothing to choose.
    const Lines lines = go(OneLegalMove, "go wtime 10000 btime 10000");
    const Lines pv = pv_lines(lines);
    ASSERT_EQ(pv.size(), 1u);
    EXPECT_TRUE(starts_with(pv[0], "info depth 1 "));
    // The whole line is compared, so a ponder move after a1a2 would fail the test.
    EXPECT_EQ(lines.back(), "bestmove a1a2");
}

TEST_F(EngineSearch, AProvedMateShowsItsScoreBeforeTheTotals) {
    // One full-strength level and one reduced level, because reduced levels write their lines in a
    // shorter form and the mate score must appear in both.
    for (const char* level : {"2900", "1500 Strong Club"}) {
        engine.send(std::string("setoption name ZEL Tavrel Elo value ") + level);
        const Lines lines = go(MateInOne, "go depth 6");
        // Guards the size() - 3 index below. The expected tail is the line with the mate, then the
        // totals, then bestmove.
        ASSERT_GE(lines.size(), 3u) << level;
        EXPECT_EQ(lines.back(), "bestmove d1d8") << level;
        EXPECT_TRUE(starts_with(lines[lines.size() - 2], "info nodes ")) << level;
        const std::string& pv = lines[lines.size() - 3];
        EXPECT_TRUE(is_pv_line(pv)) << pv;
        EXPECT_NE(pv.find(" score mate 1 "), std::string::npos) << pv;
        // No space after the move, because a mate in one can be the last thing in the line.
        EXPECT_NE(pv.find(" pv d1d8"), std::string::npos) << pv;
    }
}

TEST_F(EngineSearch, NewGameLetsALimitedSearchFinish) {
    // "ucinewgame" right behind "go depth N": the answer comes from the full search.
    for (const int depth : {1, 5}) {
        engine.send(Middlegame);
        engine.send("go depth " + std::to_string(depth));
        engine.send("ucinewgame");
        const Lines lines = engine.read_until_prefix("bestmove");
        const Lines pv = pv_lines(lines);
        ASSERT_FALSE(pv.empty());
        EXPECT_EQ(info_field(pv.back(), "depth"), depth) << pv.back();
        const std::string pvMove = pv.back().substr(pv.back().find(" pv ") + 4, 4);
        EXPECT_TRUE(starts_with(lines.back(), "bestmove " + pvMove)) << lines.back();
    }

    // An analysis is still stopped by it.
    engine.send("go infinite");
    engine.read_until_prefix("info depth 3 ");
    engine.send("ucinewgame");
    EXPECT_TRUE(starts_with(engine.read_until_prefix("bestmove").back(), "bestmove "));
}

// The move of a "bestmove" line, if it is legal in `fen`.
bool legal_answer(const std::string& fen, const std::string& bestmove) {
    if (!starts_with(bestmove, "bestmove ")) return false;
    std::string text = bestmove.substr(9, bestmove.find(' ', 9) - 9);
    PositionState st{};
    Position pos;
    pos.set(fen, false, &st, Threads.main());
    return uci_to_move(pos, text) != MOVE_NONE;
}

// "quit" and the end of the input end any search at once, which still answers its
// best move so far: a GUI or a parent that goes away must not leave the engine
// searching for hours.
TEST(EngineQuit, QuitAndEndOfInputEndAnySearchAtOnce) {
    const std::string fen = std::string(Middlegame).substr(std::string("position fen ").size());
    for (const char* goCommand : {"go depth 40", "go nodes 1000000000000", "go movetime 20000", "go infinite"})
        for (const bool endOfInput : {false, true}) {
            EngineProcess engine{ZEL_ENGINE_PROGRAM};
            engine.send(Middlegame);
            engine.send(goCommand);
            engine.read_until_prefix("info depth 5 ");
            const auto start = std::chrono::steady_clock::now();
            if (endOfInput)
                engine.close_input();
            else
                engine.send("quit");
            const Lines lines = engine.read_until_prefix("bestmove", 10000);
            const int status = engine.close_and_wait();
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            const std::string what = std::string(goCommand) + (endOfInput ? ", end of input" : ", quit");
            std::printf("%s: ended after %lld ms\n", what.c_str(), static_cast<long long>(ms));
            EXPECT_LT(ms, 5000) << what;  // far before any of these searches would end
            EXPECT_TRUE(legal_answer(fen, lines.back())) << what << ": " << lines.back();
            EXPECT_EQ(status, 0) << what;
        }

    // Stopped before its first iteration could complete: that iteration still runs,
    // so the answer is a searched move, shown with its line.
    for (const char* goCommand : {"go depth 40", "go infinite", "go wtime 600000 btime 600000"}) {
        EngineProcess engine{ZEL_ENGINE_PROGRAM};
        engine.send(Middlegame + std::string("\n") + goCommand + "\nquit");
        Lines lines = engine.read_until_prefix("bestmove");
        std::erase_if(lines, [](const std::string& l) { return starts_with(l, "info string"); });
        const Lines pv = pv_lines(lines);
        ASSERT_FALSE(pv.empty()) << goCommand;
        EXPECT_TRUE(starts_with(pv.front(), "info depth 1 ")) << pv.front();
        // Where the quit arrives only after a few iterations, the answer may come from an
        // earlier one than the last line shown: it must be the first move of a line shown.
        const std::string answer = lines.back().substr(std::string("bestmove ").size(), 4);
        EXPECT_TRUE(std::any_of(pv.begin(), pv.end(),
                                [&](const std::string& l) { return l.substr(l.find(" pv ") + 4, 4) == answer; }))
            << goCommand << ": " << lines.back();
        EXPECT_TRUE(legal_answer(fen, lines.back())) << lines.back();
        EXPECT_EQ(engine.close_and_wait(), 0);
    }
}

TEST_F(EngineSearch, MinimumThinkingTimeNeverOverrunsTheClock) {
    // A character that thinks at least a second, with 300 ms on its clock.
    const std::string file = testing::TempDir() + "zel_slow_thinker.epr";
    // The stream is a temporary, destroyed at the end of this statement, so the file is complete
    // and closed before the engine is told to load it. The book is switched off so that the answer
    // has to come from a search.
    std::ofstream(file) << "[INFO]\nName = \"Slow thinker\"\nElo = 2900\n[TIME]\nMinimumReflection = 1000\n"
                           "[BOOK]\nBookEnabled = false\n";
    engine.send("setoption name Personality File value " + file);
    // If the minimum of 1000 ms won over the clock, the reported time would be far above the limit
    // checked below.
    const Lines lines = go(Middlegame, "go wtime 300 btime 300");
    const long long used = last_time(lines);
    EXPECT_GE(used, 0);
    // The budget is at most 300 - 30 (Move Overhead) ms; a margin for a busy machine.
    EXPECT_LT(used, 450);
}

TEST(EngineClock, AStepOfTheDateDoesNotMoveTheSearchClock) {
#ifndef ZEL_CLOCK_STEP_SHIM
    GTEST_SKIP() << "needs the clock-step library (plain builds only)";
#else
    const std::string stepFile = testing::TempDir() + "zel_clock_step";
    // A file from an earlier run must be gone before the engine starts, because the appearance of
    // this file is what makes the date jump.
    std::remove(stepFile.c_str());
    // The preload setting goes into the environment of the engine's process only, so the test
    // program keeps its normal clock.
    EngineProcess engine(ZEL_ENGINE_PROGRAM, {}, false,
                         {std::string("LD_PRELOAD=") + ZEL_CLOCK_STEP_SHIM, "ZEL_CLOCK_STEP_FILE=" + stepFile});
    engine.send(Middlegame);
    engine.send("go movetime 1000");
    // The search must have begun, and noted its start time, before the date jumps; otherwise both
    // readings would lie after the step and the test would show nothing.
    engine.read_until_prefix("info depth 2 ");
    std::ofstream(stepFile) << "now";  // the date jumps an hour ahead mid-search
    const Lines lines = engine.read_until_prefix("bestmove");
    std::remove(stepFile.c_str());
    const long long used = last_time(lines);
    EXPECT_GE(used, 1000);
    // An hour is 3600000 ms, so a search that measured by the date would report far more than this
    // limit. The distance from 1000 to 60000 leaves ample room for a slow machine.
    EXPECT_LT(used, 60000) << "the search measured the date's step";
#endif
}

TEST_F(EngineSearch, ProvedMateStopsTheSearchWithTimeLeft) {
    // The move time is twice the read time-out, so a search that did not stop at the mate would
    // fail the test by time-out.
    const Lines lines = go(MateInOne, "go movetime 60000");  // read time-out is 30 s
    EXPECT_EQ(lines.back(), "bestmove d1d8");
    EXPECT_TRUE(starts_with(lines[lines.size() - 2], "info nodes "));
}

TEST_F(EngineSearch, MultiPvIsLimitedByTheLegalMoves) {
    engine.send("setoption name MultiPV value 3");
    const Lines pv = pv_lines(go(TwoLegalMoves, "go depth 4"));
    // Two legal moves give two lines per depth although three were asked for: 4 depths times 2
    // lines.
    ASSERT_EQ(pv.size(), 8u);
    for (size_t i = 0; i < pv.size(); ++i) {
        EXPECT_EQ(info_field(pv[i], "depth"), long(i / 2 + 1)) << pv[i];
        EXPECT_EQ(info_field(pv[i], "multipv"), long(i % 2 + 1)) << pv[i];
    }
}

TEST_F(EngineSearch, ShowPvOffWritesEmptyLines) {
    engine.send("setoption name Show PV value false");
    const Lines lines = go("position startpos", "go depth 3");
    // One empty line for each of the three depths, then bestmove. The exact count leaves no place
    // for a totals line.
    ASSERT_EQ(lines.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(lines[i], "");
    EXPECT_TRUE(starts_with(lines[3], "bestmove "));
}

TEST_F(EngineSearch, StrengthLevelsCapTheDepthAndShortenTheLines) {
    const struct {
        const char* level;
        int depthCap;
    } cases[] = {{"500 Beginner", 3}, {"1000 Intermediate", 5}, {"1500 Strong Club", 7}};
    for (const auto& c : cases) {
        engine.send(std::string("setoption name ZEL Tavrel Elo value ") + c.level);
        // Depth 20 lies above each cap in the table, so the number of lines equals the cap and not
        // the requested depth.
        const Lines pv = pv_lines(go("position startpos", "go depth 20"));
        ASSERT_EQ(pv.size(), size_t(c.depthCap)) << c.level;
        for (const std::string& l : pv) {
            EXPECT_EQ(l.find("seldepth"), std::string::npos) << l;
            const size_t p = l.find(" pv ");
            ASSERT_NE(p, std::string::npos) << l;
            // Four characters for " pv " and four for a move such as e2e4; no promotion is
            // possible this early, so a longer line means a second move.
            EXPECT_EQ(l.size(), p + 4 + 4) << "one move only: " << l;
        }
    }
}

TEST_F(EngineSearch, NoLegalMoveGivesBestmoveNone) {
    // The first position is checkmate and the second stalemate, so one reports a mate in 0 and the
    // other a draw score.
    const struct {
        const char* position;
        const char* info;
    } cases[] = {
        {"position fen rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", "info depth 0 score mate 0"},
        {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "info depth 0 score cp 0"},
    };
    for (const auto& c : cases) {
        const Lines lines = go(c.position, "go wtime 1000 btime 1000");
        // Exactly the score line and the answer: no totals are written when nothing could be
        // searched.
        ASSERT_EQ(lines.size(), 2u) << c.position;
        EXPECT_EQ(lines[0], c.info);
        EXPECT_EQ(lines[1], "bestmove (none)");
    }
}

TEST_F(EngineSearch, PositionDuringAnalysisLeavesTheSearchAlone) {
    engine.send("position startpos");
    engine.send("go infinite");
    engine.read_until_prefix("info depth 3 ");
    engine.send("position startpos moves e2e4 e7e5");  // must neither block nor touch the search
    expect_still_searching();
    engine.send("stop");
    const std::string best = engine.read_until_prefix("bestmove").back();
    // A move of White from the start position, not of the new position.
    const std::set<char> whiteRanks{'1', '2'};
    // In "bestmove e2e4" index 9 is the file and index 10 the rank of the square the piece leaves.
    // White's men all stand on ranks 1 and 2 at the start.
    EXPECT_TRUE(whiteRanks.count(best[10])) << best;
}

TEST_F(EngineSearch, OptionChangesEndARunningSearchFirst) {
    engine.send("position startpos");
    engine.send("go infinite");
    engine.read_until_prefix("info depth 3 ");
    engine.send("setoption name Hash value 32");
    // No "stop" was sent, so this answer shows that the option change itself ended the analysis.
    engine.read_until_prefix("bestmove");
    engine.send("go infinite");
    engine.read_until_prefix("info depth 3 ");
    engine.send("go depth 2");  // a new go ends the analysis, then runs
    // Two answers are due, in this order: one for the analysis that was ended, then one for the
    // depth 2 search.
    engine.read_until_prefix("bestmove");
    EXPECT_TRUE(starts_with(engine.read_until_prefix("bestmove").back(), "bestmove "));
}

TEST_F(EngineSearch, FourThreadsSearchAndStop) {
    engine.send("setoption name Threads value 4");
    const Lines lines = go("position startpos", "go depth 8");
    // Only the last depth is checked, since the order of work between threads can differ from run
    // to run.
    EXPECT_EQ(info_field(pv_lines(lines).back(), "depth"), 8);
    engine.send("go infinite");
    engine.read_until_prefix("info depth 4 ");
    engine.send("stop");
    EXPECT_TRUE(starts_with(engine.read_until_prefix("bestmove").back(), "bestmove "));
}

TEST_F(EngineSearch, ReducedStrengthPlaysWithOneThread) {
    engine.send("setoption name Threads value 4");
    // Sending a command does not wait for it to be carried out. The reply to "isready" shows that
    // the option has been handled before the threads are counted.
    engine.send("isready");
    engine.read_until_prefix("readyok");
    EXPECT_EQ(engine.thread_count(), 5);  // command loop + four search threads
    engine.send("setoption name ZEL Tavrel Elo value 1800 Expert");
    // The threads are counted after a search has run, because the switch to one thread is made
    // when a search starts. What remains is the command loop and one search thread.
    go("position startpos", "go depth 3");
    EXPECT_EQ(engine.thread_count(), 2);
}

// Same search twice around ucinewgame: identical lines once time and speed are masked.
TEST_F(EngineSearch, SearchIsReproducibleAfterNewGame) {
    // The lines are taken by value, so the caller's copy stays whole and the result can be
    // compared directly.
    auto masked = [](Lines lines) {
        for (std::string& l : lines) {
            for (const char* key : {" time ", " nps "}) {
                const size_t p = l.find(key);
                if (p == std::string::npos) continue;
                // Looks for the space after the value, starting behind the key, and cuts from the
                // key's leading space up to there: "a nps 900 b" becomes "a b". If the value ends
                // the line, the cut runs to the end.
                const size_t end = l.find(' ', p + std::string(key).size());
                l.erase(p, (end == std::string::npos ? l.size() : end) - p);
            }
        }
        return lines;
    };
    const std::string pos = "position startpos moves e2e4 c7c5 g1f3";
    // Sent before the first search too, so that both start from the same cleared state. The limit
    // is in nodes because a time limit would stop the two searches at different points.
    engine.send("ucinewgame");
    const Lines first = masked(go(pos, "go nodes 20000"));
    engine.send("ucinewgame");
    const Lines second = masked(go(pos, "go nodes 20000"));
    EXPECT_EQ(first, second);
}

TEST_F(EngineSearch, QuitDuringASearchEndsTheProgram) {
    engine.send("position startpos");
    engine.send("go infinite");
    engine.read_until_prefix("info depth 3 ");
    engine.send("quit");
    // Even on "quit" the analysis still gives its answer before the program ends.
    engine.read_until_prefix("bestmove");
    EXPECT_EQ(engine.close_and_wait(), 0);
}

// The bench node count is the search's signature: it changes only on purpose.
TEST(Bench, NodeCountMatchesTheSignature) {
    std::ifstream in(ZEL_BENCH_SIGNATURE_FILE);
    uint64_t expected = 0;
    // Fails when the file is missing and also when it does not begin with a number.
    ASSERT_TRUE(in >> expected) << "missing " << ZEL_BENCH_SIGNATURE_FILE;

    EngineProcess bench(ZEL_ENGINE_PROGRAM, {"bench"}, true);
    // The whole bench takes longer than a single search, so it gets a time-out of two minutes.
    const Lines lines = bench.read_until_prefix(" Nodes evaluated", 120000);
    // The count stands behind the colon; stoull skips the blanks in front of it.
    EXPECT_EQ(std::stoull(lines.back().substr(lines.back().find(':') + 1)), expected)
        << "if the search changed on purpose, update " << ZEL_BENCH_SIGNATURE_FILE;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return starts_with(l, "bestmove"); }),
              6);
}

TEST(Bench, LimitTypesAndSources) {
    const std::string file = testing::TempDir() + "bench_positions.txt";
    // Two mates in one, with blank lines around them.
    std::ofstream(file) << "\n6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\n\nk7/8/1K6/8/8/8/8/7R w - - 0 1\n\n";
    // In args, index 3 is the size of the limit, index 4 the source of the positions and index 5
    // the kind of limit. An empty bestmoves list means that only the number of searches is
    // checked.
    const struct {
        std::vector<std::string> args;
        int searches;
        std::vector<std::string> bestmoves;  // when the answer is forced
    } cases[] = {
        {{"bench", "16", "1", "5000", "default", "nodes"}, 6, {}},
        {{"bench", "16", "1", "100", "current", "time"}, 1, {}},
        // With two threads a helper may prove the mate first: the answer must still be the mate.
        {{"bench", "16", "2", "1", file, "mate"}, 2, {"bestmove d1d8", "bestmove h1h8"}},
        {{"bench", "16", "1", "4", file, "depth"}, 2, {"bestmove d1d8", "bestmove h1h8"}},
    };
    for (const auto& c : cases) {
        EngineProcess bench(ZEL_ENGINE_PROGRAM, c.args, true);
        const Lines lines = bench.read_until_prefix(" ZEL Nodes / second");
        // The ponder move is cut off because it may vary while the best move is forced. Without
        // one, find gives npos and substr keeps the whole line.
        Lines best;
        for (const std::string& l : lines)
            if (starts_with(l, "bestmove")) best.push_back(l.substr(0, l.find(" ponder")));
        EXPECT_EQ(best.size(), size_t(c.searches)) << c.args[3] << " " << c.args[5];
        if (!c.bestmoves.empty()) {
            EXPECT_EQ(best, c.bestmoves) << c.args[5];
        }
        EXPECT_EQ(bench.close_and_wait(), 0);
    }

    // A list that cannot be opened must end in a message naming the path.
    EngineProcess missing(ZEL_ENGINE_PROGRAM, {"bench", "16", "1", "5", "/nonexistent/list.txt"}, true);
    EXPECT_EQ(missing.read_until_prefix("Unable").back(), "Unable to open file: /nonexistent/list.txt");
}

}  // namespace
}  // namespace zel
