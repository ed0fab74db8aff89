/*
 * Tests the engine's UCI front end at three levels. Some tests start the real program with
 * scripted input or arguments and compare its exit status, output and error text. Others pass
 * single lines to uci_execute inside the test process, then look at the UciState and the global
 * Options table. The score conversion is called directly. Each in-process test has its own state,
 * but Options is shared, so a test that changes options has to undo what others rely on.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "board/board.h"
#include "engine_process.h"
#include "core/options.h"
#include "protocol/uci.h"

namespace zel {
namespace {

// In-process state of the command loop with the option table built once.
class UciLoop : public ::testing::Test {
protected:
    // The tables are process-wide, so one setup serves the whole suite; looking up Hash first
    // avoids initialising an option table that is already filled.
    static void SetUpTestSuite() {
        init_board_tables();
        if (!Options.find("Hash")) init_options(Options, OptionHooks{});
    }
    void SetUp() override { uci_init_state(state); }
    void run(const std::string& line) { uci_execute(state, line); }
    UciState state;
};

TEST(UciProgram, StartupLineAndExactUciBlock) {
    const auto r = test::run_engine("uci\nisready\n");
    // The input ends without quit, so status 0 also shows that end of input is a normal way out.
    EXPECT_EQ(r.status, 0);
    const std::string expected =
        "ZEL 26.7e 64 POPCNT by " ZEL_AUTHOR_TEXT "\n"
        "id name ZEL 26.7e Tavrel Tolq\n"
        "id author " ZEL_AUTHOR_TEXT "\n"
        "\n"
        "option name Personality File type string default <empty>\n"
        "option name Explore Personalities type button\n"
        "option name Create Personality type button\n"
        "option name Talk type check default false\n"
        "option name Italian Talk type check default false\n"
        "option name UCI_Chess960 type check default false\n"
        "option name Ponder type check default false\n"
        "option name Threads type spin default 1 min 1 max 8\n"
        "option name Hash type spin default 16 min 16 max 1024\n"
        "option name Clear Hash type button\n"
        "option name MultiPV type spin default 1 min 1 max 5\n"
        "option name Show PV type check default true\n"
        "uciok\n"
        "readyok\n";
    // Personality messages may follow the start-up line; the uci block itself must be exact.
    const size_t id = r.out.find("id name");
    // Has to stop the test here, since substr throws when its start is npos.
    ASSERT_NE(id, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), expected.substr(0, expected.find('\n') + 1));
    EXPECT_EQ(r.out.substr(id), expected.substr(expected.find("id name")));
}

TEST(UciProgram, ArgumentModeRunsOnceWithoutReadingInput) {
    // The bench command comes as program arguments; the uci line waiting on standard input must go
    // unanswered.
    const auto r = test::run_engine("uci\n", "bench 16 1 3 default perft");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.find("uciok"), std::string::npos);  // standard input was not read
    EXPECT_NE(r.err.find(" Nodes evaluated     : "), std::string::npos);
    // Six positions, depth 3: the sum of their perft counts.
    EXPECT_NE(r.out.find("e1g1: "), std::string::npos);  // castling printed as the king's step
    EXPECT_NE(r.err.find("Analyzing position 6 / 6 ... Done"), std::string::npos) << r.err;
}

TEST(UciProgram, BenchPerftOfCurrentPositionAndMissingFile) {
    // The position line has to come first because "current" counts from it; the last bench names a
    // file that cannot be opened.
    const auto r = test::run_engine(
        "position startpos moves e2e4\nbench 16 1 2 current perft\nbench 16 1 2 /nonexistent/list.txt perft\nquit\n");
    EXPECT_NE(r.err.find(" Nodes evaluated     : 600\n"), std::string::npos) << r.err;  // 20 replies x 30
    EXPECT_NE(r.err.find("Unable to open file: /nonexistent/list.txt\n"), std::string::npos);
    EXPECT_NE(r.out.find("g8f6: 30\n"), std::string::npos);
}

TEST_F(UciLoop, PositionCommand) {
    // The move list ends at the first word that is no move: d2d4 would be legal here, yet neither
    // the record nor the board shows it.
    run("position startpos moves e2e4 e7e5 xyz d2d4");
    EXPECT_EQ(state.gameMoveRecord, "e2e4 e7e5");
    EXPECT_EQ(state.pos.fen(), "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");

    run("position fen 7k/P7/8/8/8/8/8/K7 w - - 0 1 moves a7a8Q");
    EXPECT_EQ(state.gameMoveRecord, "a7a8q");
    EXPECT_EQ(state.pos.fen(), "Q6k/8/8/8/8/8/8/K7 b - - 0 1");

    run("position fen 8/8/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_EQ(state.gameMoveRecord, "");
    EXPECT_EQ(state.pos.fen(), "8/8/8/8/8/8/8/K6k w - - 0 1");

    // Unknown source word and malformed FENs leave everything as it was.
    for (const char* bad : {"position foo", "position", "position fen", "position fen 8/8/8 w - - 0 1",
                            "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 extra"}) {
        run(bad);
        // The expected FEN is that of the last valid command, so a bad line that changed the board
        // halfway would be noticed.
        EXPECT_EQ(state.pos.fen(), "8/8/8/8/8/8/8/K6k w - - 0 1") << bad;
    }
}

TEST_F(UciLoop, SetoptionChecksValuesAndLockedNames) {
    struct Case {
        const char* line;
        const char* option;
        const char* expected;
    };
    // Rows run in order on one table, so an expected value may come from an earlier row: Hash is
    // 64 in the last rows because the fourth row set it, and Grandmaster leaves 1800 Expert in
    // place.
    const Case cases[] = {
        {"setoption name Hash value 8", "Hash", "16"},            // below the minimum
        {"setoption name Hash value abc", "Hash", "16"},          // no number at all
        {"setoption name Hash value 99999999999999", "Hash", "16"},  // does not fit
        {"setoption name Hash value 64", "Hash", "64"},
        {"setoption name Contempt value 50", "Contempt", "0"},    // locked name as typed
        {"setoption name contempt value 50", "Contempt", "50"},   // other case: applied
        {"setoption name UCI_Chess960 value yes", "UCI_Chess960", "false"},
        {"setoption name uci_chess960 value true", "UCI_Chess960", "true"},
        {"setoption name MultiPV value", "MultiPV", "1"},         // empty value
        {"setoption name Show PV value false", "Show PV", "false"},
        {"setoption name Book File value books/my book.txt", "Book File", "books/my book.txt"},
        {"setoption name ZEL Tavrel Elo value 1800 Expert", "ZEL Tavrel Elo", "1800 Expert"},
        {"setoption name ZEL Tavrel Elo value Grandmaster", "ZEL Tavrel Elo", "1800 Expert"},
        {"setoption", "Hash", "64"},
        {"setoption name", "Hash", "64"},
        {"setoption name No Such Option value 3", "Hash", "64"},
    };
    for (const auto& c : cases) {
        run(c.line);
        EXPECT_EQ(Options.text(c.option), c.expected) << c.line;
    }
    EXPECT_EQ(Options.as_int("ZEL Tavrel Elo"), 1800);
    EXPECT_EQ(Options.as_int("UCI_Chess960"), 1);
    // Options outlives this test, so these three get their earlier values back; contempt is in
    // lower case because the capitalised name is locked.
    run("setoption name UCI_Chess960 value false");
    run("setoption name Hash value 16");
    run("setoption name contempt value 0");
}

TEST(UciText, ScoresAndMoves) {
    // Centipawns are the score times 100 / 135 with the fraction dropped towards zero: 31946 gives
    // 23663.7, so 23663, and -134 gives -99.3, so -99.
    EXPECT_EQ(score_to_uci(31946), "cp 23663");
    // Mate scores count half-moves down from 32000 and are reported in full moves, rounded up:
    // 32000 - 31947 = 53 half-moves, so mate 27. At 54 half-moves the score is already given in
    // centipawns.
    EXPECT_EQ(score_to_uci(31947), "mate 27");
    EXPECT_EQ(score_to_uci(-32000), "mate 0");
    EXPECT_EQ(score_to_uci(-31998), "mate -1");
    EXPECT_EQ(score_to_uci(135), "cp 100");
    EXPECT_EQ(score_to_uci(-134), "cp -99");
}

// Every seed line of the fuzzing corpus also runs here: nothing may crash the loop.
TEST_F(UciLoop, NastyInputIsHarmless) {
    std::ifstream seeds(std::string(ZEL_TEST_DATA) + "/fuzz/uci_seeds.txt", std::ios::binary);
    ASSERT_TRUE(seeds);
    int lines = 0;
    for (std::string line; std::getline(seeds, line); ++lines) {
        if (line.rfind("bench", 0) == 0) continue;  // runs searches; covered elsewhere
        run(line);
        std::string why;
        // Checked after each line because the state carries over to the next one, and damage might
        // otherwise show only much later.
        ASSERT_TRUE(state.pos.pos_is_ok(&why)) << line << ": " << why;
    }
    run(std::string(1 << 20, 'x'));                    // one very long line
    run(std::string("position fen ") + std::string(5000, '/'));
    run(std::string("go wtime") + std::string(100, ' '));  // go words without numbers
    // Catches a seed file that opens but holds next to nothing, with which the loop would pass
    // without testing much.
    EXPECT_GT(lines, 20);
}

}  // namespace
}  // namespace zel
