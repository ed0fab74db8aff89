#include <gtest/gtest.h>

#include <map>

#include "board/board.h"
#include "board/notation.h"
#include "personality_util.h"
#include "protocol/book.h"
#include "protocol/personality.h"

namespace zel {
namespace {

using test::ScratchDir;

class BookTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_board_tables(); }
    void load(const std::string& text) { ASSERT_TRUE(load_book(dir.write("book.txt", text))); }
    ScratchDir dir;
};

TEST_F(BookTest, LoadingRules) {
    load("# a comment\n\n   \r\nE2E4 E7E5 G1F3\r\n\t d2d4   d7d5 \n  # indented comment\n");
    EXPECT_EQ(book_size(), 2u);
    EXPECT_EQ(book_move("e2e4 e7e5", 2, 20, 0), "g1f3");  // upper case in the file is lowered
    EXPECT_EQ(book_move("d2d4", 1, 20, 0), "d7d5");

    EXPECT_FALSE(load_book(dir.write("empty.txt", "# nothing here\n\n")));
    EXPECT_FALSE(book_loaded());
    load("e2e4\n");
    EXPECT_FALSE(load_book(dir.file("missing.txt")));
    EXPECT_FALSE(book_loaded());
    EXPECT_EQ(book_move("", 0, 20, 0), "");
}

TEST_F(BookTest, CandidatesFollowTheHistory) {
    load("e2e4 e7e5 g1f3\ne2e4 c7c5\nd2d4\ne2e4 e7e5\n");
    EXPECT_EQ(book_move("", 0, 20, 0), "e2e4");
    EXPECT_EQ(book_move("e2e4", 1, 20, 0), "e7e5");
    EXPECT_EQ(book_move("e2e4 e7e5", 2, 20, 0), "g1f3");
    EXPECT_EQ(book_move("e2e4 c7c5", 2, 20, 0), "");   // the line ends with the history
    EXPECT_EQ(book_move("e2e4 d7d5", 2, 20, 50), "");  // out of book
    EXPECT_EQ(book_move("e2e4", 20, 20, 0), "");       // at the depth limit
    EXPECT_EQ(book_move("e2e4", 19, 20, 0), "e7e5");
    EXPECT_EQ(book_move("e2e4", 1, 0, 0), "");
    EXPECT_EQ(book_move("e2e4", 1, 20, -5), "e7e5");   // no variety: the first candidate
}

// With variety, each candidate entry (a move listed twice counts twice) is drawn
// with equal chance. Seeded, so the figures are reproducible.
TEST_F(BookTest, VarietyDrawsUniformlyAmongEntries) {
    load("e2e4 e7e5\ne2e4 c7c5\ne2e4 e7e5 g1f3\n");
    book_seed_random(0x9E3779B97F4A7C15ULL);
    std::map<std::string, int> seen;
    const int draws = 30000;
    for (int i = 0; i < draws; ++i) ++seen[book_move("e2e4", 1, 20, 50)];
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen["e7e5"] / double(draws), 2.0 / 3, 0.015);
    EXPECT_NEAR(seen["c7c5"] / double(draws), 1.0 / 3, 0.015);

    // Every positive variety draws the same way from the same state.
    book_seed_random(42);
    const std::string a = book_move("e2e4", 1, 20, 1);
    book_seed_random(42);
    EXPECT_EQ(book_move("e2e4", 1, 20, 100), a);

    // The state steps by xorshift (12, 25, 27) and the draw is the state times
    // 1332534557 modulo 2^32: from state 1 the first draw is odd, so with two
    // distinct entries it picks the second.
    load("e2e4\nd2d4\n");
    book_seed_random(1);
    uint64_t x = 1;
    x ^= x >> 12, x ^= x << 25, x ^= x >> 27;
    const uint32_t r = uint32_t(x * 1332534557ULL);
    EXPECT_EQ(book_move("", 0, 20, 50), r % 2 ? "d2d4" : "e2e4");
}

TEST_F(BookTest, RootMoveNeedsAnEnabledBookAndALegalMove) {
    load("e2e4 e7e5\ne2e4 e2e4\n");
    StateStack states(1);
    Position pos;
    pos.set(StartFEN, false, &states.back(), nullptr);
    std::string e4 = "e2e4";
    states.emplace_back();
    pos.do_move(uci_to_move(pos, e4), states.back());

    Personality p;
    p.BookEnabled = true;
    p.BookDepth = 20;
    p.BookVariety = 0;
    g_personality = p;
    g_personalityApplied = true;

    testing::internal::CaptureStdout();
    const Move m = book_root_move(pos, "e2e4");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "info string Book move played at ply 1 (Depth: 0)\ninfo string Book Move: e7e5\n");
    EXPECT_EQ(move_to_uci(m, false), "e7e5");

    testing::internal::CaptureStdout();
    g_personality.BookEnabled = false;
    EXPECT_EQ(book_root_move(pos, "e2e4"), MOVE_NONE);
    g_personality.BookEnabled = true;
    g_personality.BookDepth = 1;
    EXPECT_EQ(book_root_move(pos, "e2e4"), MOVE_NONE);
    g_personality.BookDepth = 20;
    load("e2e4 e2e4\n");  // a book move that is not legal is ignored
    EXPECT_EQ(book_root_move(pos, "e2e4"), MOVE_NONE);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // After "position fen ... moves", the history is the moves from that position.
    load("g8f6 c2c4\n");
    StateStack states2(1);
    Position fenPos;
    fenPos.set("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1", false, &states2.back(), nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(move_to_uci(book_root_move(fenPos, ""), false), "g8f6");
    testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace zel
