/*
 * Checks the attack, line and step tables of the board code, and scores packed as a middlegame and
 * endgame pair, against results written out by hand. Sliding attacks are also compared with a slow
 * ray walk that never calls the lookups under test. The fixture fills the tables once, before its
 * first test, and the table lookups depend on that.
 */
#include <gtest/gtest.h>

#include "board/board.h"

namespace zel {
namespace {

// Takes a file letter and a rank digit, so "e5" gives file 4 and rank 4; the text is not
// range-checked.
constexpr Square sq(const char* t) { return make_square(t[0] - 'a', t[1] - '1'); }

Bitboard squares(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names) b |= 1ULL << sq(n);
    return b;
}

class BitboardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { init_board_tables(); }
};

TEST_F(BitboardTest, SlidingAttacksStopAtBlockers) {
    EXPECT_EQ(popcount(rook_attacks(sq("a1"), 0)), 14);
    EXPECT_EQ(rook_attacks(sq("a1"), 0), (FileABB | Rank1BB) & ~square_bb(sq("a1")));
    EXPECT_EQ(rook_attacks(sq("a1"), squares({"b1"})) & Rank1BB, squares({"b1"}));

    const Bitboard b = bishop_attacks(sq("d4"), squares({"c3", "e5"}));
    EXPECT_TRUE(b & squares({"c3"}));
    EXPECT_TRUE(b & squares({"e5"}));
    EXPECT_FALSE(b & squares({"b2", "f6"}));
}

// Every magic lookup must agree with a ray walk, for random occupancies.
TEST_F(BitboardTest, MagicsMatchRayWalk) {
    Xorshift64Star rng(42);
    const int dirs[2][4][2] = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}}, {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};
    for (int n = 0; n < 2000; ++n) {
        // ANDing two draws leaves about a quarter of the squares occupied, so rays of varied
        // length occur.
        const Bitboard occ = rng.next() & rng.next();
        const Square s = Square(rng.next() % 64);
        for (int kind = 0; kind < 2; ++kind) {
            Bitboard expected = 0;
            for (const auto& d : dirs[kind])
                for (int f = file_of(s) + d[0], r = rank_of(s) + d[1]; f >= 0 && f < 8 && r >= 0 && r < 8;
                     f += d[0], r += d[1]) {
                    // Added before the blocker test, so the first occupied square belongs to the
                    // attack set whatever its colour.
                    expected |= square_bb(make_square(f, r));
                    if (occ & square_bb(make_square(f, r))) break;
                }
            EXPECT_EQ(kind == 0 ? rook_attacks(s, occ) : bishop_attacks(s, occ), expected) << s;
        }
    }
}

TEST_F(BitboardTest, LinesStepsAndPackedScores) {
    EXPECT_EQ(BetweenBB[sq("a1")][sq("h8")], squares({"b2", "c3", "d4", "e5", "f6", "g7"}));
    // a1 and b3 share no rank, file or diagonal, so both tables hold zero.
    EXPECT_EQ(BetweenBB[sq("a1")][sq("b3")], 0u);
    EXPECT_EQ(LineBB[sq("a1")][sq("b3")], 0u);
    EXPECT_EQ(StepAttacksBB[make_piece(WHITE, KNIGHT)][sq("h1")], squares({"f2", "g3"}));
    EXPECT_EQ(StepAttacksBB[make_piece(BLACK, KING)][sq("a1")], squares({"a2", "b1", "b2"}));
    EXPECT_EQ(pawn_attacks(WHITE, sq("a2")), squares({"b3"}));
    EXPECT_EQ(pawn_attacks(BLACK, sq("e5")), squares({"d4", "f4"}));

    // Mixed signs matter because a negative half must not spill into the other.
    for (auto [mg, eg] : {std::pair{-3, -5}, {-3, 5}, {3, -5}, {1230, -1270}, {0, -1}}) {
        const PackedScore s = make_score(mg, eg);
        EXPECT_EQ(mg_value(s), mg);
        EXPECT_EQ(eg_value(s), eg);
    }
    EXPECT_EQ(mg_value(score_mul(make_score(-3, 7), 4)), -12);
    EXPECT_EQ(eg_value(score_mul(make_score(-3, 7), 4)), 28);
}

}  // namespace
}  // namespace zel
