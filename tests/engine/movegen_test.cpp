#include <gtest/gtest.h>

#include <set>

#include "board/movegen.h"
#include "board/notation.h"
#include "test_util.h"

namespace zel {
namespace {

using test::TestPosition;

// Every suite entry up to a few million leaves; deeper counts are the benchmark's job.
void check_suite(const char* file, bool chess960, uint64_t maxLeaves) {
    int checked = 0;
    for (const auto& c : test::read_perft_file(std::string(ZEL_TEST_DATA) + "/perft/" + file)) {
        TestPosition tp(c.fen, chess960);
        ASSERT_FALSE(validate_fen(c.fen, chess960)) << c.fen;
        for (auto [depth, count] : c.depths)
            if (count <= maxLeaves) {
                EXPECT_EQ(perft(tp.pos, depth), count) << c.fen << " depth " << depth;
                ++checked;
            }
        EXPECT_EQ(tp.pos.fen(), c.fen) << "perft left the position changed";
    }
    EXPECT_GT(checked, 50);
}

TEST(Perft, StandardSuite) { check_suite("standard.epd", false, 2'000'000); }
TEST(Perft, Chess960Suite) { check_suite("chess960.epd", true, 400'000); }

TEST(Perft, RootLinesSumToTotal) {
    TestPosition tp(StartFEN);
    uint64_t sum = 0;
    int lines = 0;
    const uint64_t total = perft(tp.pos, 3, [&](Move m, uint64_t n) {
        EXPECT_NE(move_to_uci(m, false), "(none)");
        sum += n;
        ++lines;
    });
    EXPECT_EQ(total, 8902u);
    EXPECT_EQ(sum, total);
    EXPECT_EQ(lines, 20);
}

template <GenType T>
std::vector<std::string> texts(const Position& pos) {
    ScoredMove list[MAX_MOVES];
    std::vector<std::string> out;
    for (ScoredMove* m = list, *end = generate<T>(pos, list); m != end; ++m) out.push_back(move_to_uci(*m, false));
    return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

TEST(MoveGen, GeneratorsSplitByPurpose) {
    // Captures hold the queen promotions (capturing or not); quiets the under-promotions.
    TestPosition promo("1n5k/P7/8/8/8/8/8/K7 w - - 0 1");
    const auto caps = texts<CAPTURES>(promo.pos), quiets = texts<QUIETS>(promo.pos);
    EXPECT_TRUE(has(caps, "a7a8q") && has(caps, "a7b8q"));
    EXPECT_FALSE(has(caps, "a7a8r"));
    for (const char* m : {"a7a8r", "a7a8b", "a7a8n", "a7b8r", "a7b8b", "a7b8n"}) EXPECT_TRUE(has(quiets, m)) << m;
    EXPECT_FALSE(has(quiets, "a7a8q"));

    // A pinned knight has pseudo-legal moves, none legal.
    TestPosition pinned("4r2k/8/8/8/8/8/4N3/4K3 w - - 0 1");
    EXPECT_TRUE(has(texts<NON_EVASIONS>(pinned.pos), "e2c3"));
    EXPECT_FALSE(has(texts<LEGAL>(pinned.pos), "e2c3"));

    // Double check: king moves only.
    TestPosition dbl("4k3/8/8/8/8/5n2/8/r3K3 w - - 0 1");
    ASSERT_TRUE(more_than_one(dbl.pos.checkers()));
    for (const auto& m : texts<EVASIONS>(dbl.pos)) EXPECT_EQ(m.substr(0, 2), "e1");

    // En passant that exposes the king along the rank: generated, then filtered.
    TestPosition ep("8/8/8/K2pP2r/8/8/8/7k w - d6 0 1");
    EXPECT_TRUE(has(texts<CAPTURES>(ep.pos), "e5d6"));
    EXPECT_FALSE(has(texts<LEGAL>(ep.pos), "e5d6"));

    // No castling through an attacked square, nor out of check.
    TestPosition through("1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1");  // b1 attacked: the king does not cross it
    EXPECT_TRUE(has(texts<LEGAL>(through.pos), "e1c1"));
    TestPosition attacked("3rk3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    EXPECT_FALSE(has(texts<LEGAL>(attacked.pos), "e1c1"));
    EXPECT_TRUE(has(texts<LEGAL>(attacked.pos), "e1g1"));
    TestPosition inCheck("4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    EXPECT_FALSE(has(texts<EVASIONS>(inCheck.pos), "e1g1"));
}

// Quiet checks must be exactly the non-capturing, non-queen-promoting legal moves that check.
TEST(MoveGen, QuietChecksMatchFilteredQuiets) {
    for (const char* fen : {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "1k6/4P3/8/8/8/8/1B6/R3K2R w KQ - 0 1",
                            "3k4/8/8/8/8/8/3R4/3QK3 w - - 0 1"}) {
        TestPosition tp(fen);
        const CheckHints ci(tp.pos);
        std::set<std::string> expected, got;
        for (const ScoredMove& m : MoveList<LEGAL>(tp.pos))
            if (!tp.pos.capture(m) && !(kind_of(m) == PROMOTION && promotion_type(m) != KNIGHT) &&
                tp.pos.gives_check(m, ci))
                expected.insert(move_to_uci(m, false));
        for (const auto& m : texts<QUIET_CHECKS>(tp.pos)) {
            std::string text = m;
            if (uci_to_move(tp.pos, text) != MOVE_NONE) got.insert(m);
        }
        EXPECT_EQ(got, expected) << fen;
    }
}

}  // namespace
}  // namespace zel
