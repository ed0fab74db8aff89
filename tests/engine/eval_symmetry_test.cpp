// The evaluation must not care which colour is which: a position and its colour-flipped
// twin (board mirrored top to bottom, colours, side to move, castling and en passant
// swapped) evaluate the same for the side to move.
#include <gtest/gtest.h>

#include <deque>

#include "board/movegen.h"
#include "eval_test_util.h"

namespace zel {
namespace {

using test::EvalPosition;

struct SuiteFile {
    const char* path;
    bool chess960;
};

const SuiteFile SuiteFiles[] = {
    {ZEL_TEST_DATA "/perft/standard.epd", false},
    {ZEL_TEST_DATA "/perft/chess960.epd", true},
    {ZEL_TEST_DATA "/epd/wac.epd", false},
};

// Evaluates fen and its flipped twin; reports the pair when they differ.
void expect_symmetric(const std::string& fen, bool chess960) {
    EvalPosition original(fen, chess960);
    const std::string flippedFen = test::flip_fen(original.pos.fen());
    EvalPosition flipped(flippedFen, chess960);
    EvalPosition twiceFlipped(test::flip_fen(flipped.pos.fen()), chess960);
    ASSERT_EQ(twiceFlipped.pos.key(), original.pos.key()) << "flip is not an involution: " << fen;
    EXPECT_EQ(evaluate(original.pos, fallback_tables()), evaluate(flipped.pos, fallback_tables())) << fen << "\nflipped: " << flippedFen;
}

TEST(EvalSymmetry, EveryPositionOfTheSuites) {
    size_t count = 0;
    for (const SuiteFile& file : SuiteFiles) {
        const auto fens = test::read_fens(file.path);
        ASSERT_FALSE(fens.empty()) << file.path;
        for (const std::string& fen : fens) {
            expect_symmetric(fen, file.chess960);
            ++count;
        }
    }
    EXPECT_GE(count, 670u);
}

// The suites are mostly openings and tactics; short random walks from them reach
// endgames, promotions and odd material where asymmetries hide as well.
TEST(EvalSymmetry, RandomWalksFromTheSuites) {
    Xorshift64Star rng(20260714);
    for (const SuiteFile& file : SuiteFiles)
        for (const std::string& fen : test::read_fens(file.path)) {
            EvalPosition start(fen, file.chess960);
            std::deque<PositionState> states;
            Position& pos = start.pos;
            for (int ply = 0; ply < 24; ++ply) {
                const MoveList<LEGAL> moves(pos);
                if (moves.size() == 0) break;
                const Move m = *(moves.begin() + rng.next() % moves.size());
                pos.do_move(m, states.emplace_back());
                if (ply % 3 == 2) expect_symmetric(pos.fen(), file.chess960);
            }
        }
}

}  // namespace
}  // namespace zel
