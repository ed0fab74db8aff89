// The king-and-pawn bitbase against a solution computed here by another method:
// backward induction from the promotions, with predecessor generation ("unmoves")
// and per-position counters of Black's remaining moves, under the full rules
// (promotion to queen or rook, stalemate after promotion counts as a draw).
#include <gtest/gtest.h>

#include <vector>

#include "eval/endgame.h"
#include "eval_test_util.h"

namespace zel {
namespace {

class RetrogradeKPK {
public:
    RetrogradeKPK() : legal(Size), win(Size), escape(Size), movesLeft(Size) {
        std::vector<unsigned> queue;
        for (unsigned i = 0; i < Size; ++i) {
            const auto [stm, psq, wk, bk] = decode(i);
            if (!(legal[i] = is_legal(stm, psq, wk, bk))) continue;
            if (stm == WHITE)
                win[i] = wins_by_promotion(psq, wk, bk);
            else
                count_black_moves(i, psq, wk, bk);
            if (win[i]) queue.push_back(i);
        }
        while (!queue.empty()) {
            const unsigned i = queue.back();
            queue.pop_back();
            const auto [stm, psq, wk, bk] = decode(i);
            if (stm == WHITE)
                unmove_black(psq, wk, bk, queue);
            else
                unmove_white(psq, wk, bk, queue);
        }
    }

    bool legal_position(Color stm, Square psq, Square wk, Square bk) const { return legal[index(stm, psq, wk, bk)]; }
    bool white_wins(Color stm, Square psq, Square wk, Square bk) const { return win[index(stm, psq, wk, bk)]; }

private:
    static constexpr unsigned Size = 2 * 64 * 64 * 64;
    struct Decoded {
        Color stm;
        Square psq, wk, bk;
    };
    static unsigned index(Color stm, Square psq, Square wk, Square bk) {
        return ((unsigned(stm) * 64 + unsigned(psq)) * 64 + unsigned(wk)) * 64 + unsigned(bk);
    }
    static Decoded decode(unsigned i) {
        return {Color(i >> 18), Square((i >> 12) & 63), Square((i >> 6) & 63), Square(i & 63)};
    }
    static bool adjacent(Square a, Square b) { return distance(a, b) <= 1; }
    static bool pawn_hits(Square psq, Square s) { return pawn_attacks(WHITE, psq) & square_bb(s); }

    static bool is_legal(Color stm, Square psq, Square wk, Square bk) {
        if (rank_of(psq) < 1 || rank_of(psq) > 6) return false;
        if (wk == psq || bk == psq || adjacent(wk, bk)) return false;
        return stm == BLACK || !pawn_hits(psq, bk);  // the side not to move is never in check
    }

    // White promotes on q: a win unless Black takes the new piece or is stalemated.
    static bool wins_by_promotion(Square psq, Square wk, Square bk) {
        if (rank_of(psq) != 6) return false;
        const Square q = psq + NORTH;
        if (q == wk || q == bk) return false;
        if (adjacent(bk, q) && !adjacent(wk, q)) return false;  // the new piece is lost
        for (const PieceType pt : {QUEEN, ROOK}) {
            const Bitboard occupied = square_bb(wk) | square_bb(q);  // the black king is no blocker
            const auto attacked = [&](Square s) { return adjacent(wk, s) || (attacks_bb(pt, q, occupied) & square_bb(s)); };
            bool hasMove = false;
            for (Bitboard b = PseudoAttacks[KING][bk]; b && !hasMove;) hasMove = !attacked(pop_lsb(b));
            if (hasMove || attacked(bk)) return true;  // an ordinary won ending, or mate
        }
        return false;
    }

    void count_black_moves(unsigned i, Square psq, Square wk, Square bk) {
        int moves = 0;
        for (Bitboard b = PseudoAttacks[KING][bk]; b;) {
            const Square t = pop_lsb(b);
            if (adjacent(t, wk) || pawn_hits(psq, t)) continue;
            if (t == psq)
                escape[i] = true;  // takes the undefended pawn
            else
                ++moves;
        }
        movesLeft[i] = moves;
        // No move at all: mate if the pawn gives check, else stalemate (a draw).
        if (!moves && !escape[i]) win[i] = pawn_hits(psq, bk);
    }

    void mark(unsigned j, std::vector<unsigned>& queue) {
        if (legal[j] && !win[j]) {
            win[j] = true;
            queue.push_back(j);
        }
    }

    // Black-to-move positions whose king move led to this won white-to-move position.
    void unmove_black(Square psq, Square wk, Square bk, std::vector<unsigned>& queue) {
        for (Bitboard b = PseudoAttacks[KING][bk]; b;) {
            const Square from = pop_lsb(b);
            if (from == psq) continue;
            const unsigned j = index(BLACK, psq, wk, from);
            if (!legal[j] || win[j]) continue;
            if (--movesLeft[j] == 0 && !escape[j]) mark(j, queue);
        }
    }

    // White-to-move positions with a king move or pawn push into this won position.
    void unmove_white(Square psq, Square wk, Square bk, std::vector<unsigned>& queue) {
        for (Bitboard b = PseudoAttacks[KING][wk]; b;) {
            const Square from = pop_lsb(b);
            if (from != psq && from != bk) mark(index(WHITE, psq, from, bk), queue);
        }
        const Square from = psq + SOUTH;
        if (rank_of(psq) >= 2 && from != wk && from != bk) {
            mark(index(WHITE, from, wk, bk), queue);
            if (rank_of(psq) == 3 && from + SOUTH != wk && from + SOUTH != bk) mark(index(WHITE, from + SOUTH, wk, bk), queue);
        }
    }

    std::vector<bool> legal, win, escape;
    std::vector<int> movesLeft;
};

TEST(KPKBitbase, MatchesAnIndependentRetrogradeSolutionEverywhere) {
    test::init_eval_once();
    const RetrogradeKPK solution;
    int checked = 0, wins = 0;
    for (const Color stm : {WHITE, BLACK})
        for (int file = 0; file < 4; ++file)
            for (int rank = 1; rank <= 6; ++rank) {
                const Square psq = make_square(file, rank);
                for (Square wk = 0; wk < 64; ++wk)
                    for (Square bk = 0; bk < 64; ++bk) {
                        const bool expected = solution.legal_position(stm, psq, wk, bk) &&
                                              solution.white_wins(stm, psq, wk, bk);
                        ASSERT_EQ(kpk_probe(wk, psq, bk, stm), expected)
                            << "white king " << wk << " pawn " << psq << " black king " << bk << " stm " << stm;
                        ++checked;
                        wins += expected;
                    }
            }
    EXPECT_EQ(checked, 196608);
    EXPECT_GT(wins, 50000);  // about a third of all positions, so the comparison is not vacuous
}

// The mirror image on files e to h wins exactly where its a-d twin does (the
// evaluation relies on this when it normalises the pawn's file).
TEST(KPKBitbase, SolutionIsSymmetricAcrossTheBoard) {
    test::init_eval_once();
    const RetrogradeKPK solution;
    for (const Color stm : {WHITE, BLACK})
        for (Square psq = 8; psq < 56; ++psq)
            for (Square wk = 0; wk < 64; ++wk)
                for (Square bk = 0; bk < 64; ++bk)
                    ASSERT_EQ(solution.white_wins(stm, psq, wk, bk), solution.white_wins(stm, psq ^ 7, wk ^ 7, bk ^ 7));
}

}  // namespace
}  // namespace zel
