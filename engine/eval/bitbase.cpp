// King and pawn against king: one bit per position, set when the side with the pawn
// wins. Solved once at start-up by repeated passes over all positions until nothing
// changes; read without locks afterwards.
#include <cassert>
#include <cstdint>
#include <vector>

#include "board/bitboard.h"
#include "endgame.h"

namespace zel {

namespace {

// 2 sides to move x 24 pawn squares (files a to d, ranks 2 to 7) x 64 x 64 king squares.
constexpr unsigned MaxIndex = 2 * 24 * 64 * 64;
uint32_t KPKBitbase[MaxIndex / 32];

// White king | black king << 6 | side to move << 12 | pawn file << 13 | (6 - pawn rank) << 15.
unsigned index(Color stm, Square bksq, Square wksq, Square psq) {
    return unsigned(wksq | (bksq << 6) | (stm << 12) | (file_of(psq) << 13) | ((6 - rank_of(psq)) << 15));
}

enum Result : uint8_t { INVALID = 0, UNKNOWN = 1, DRAW = 2, WIN = 4 };

struct KPKPosition {
    Color stm;
    Square wksq, bksq, psq;
    Result result;
};

KPKPosition decode(unsigned idx) {
    KPKPosition p;
    p.wksq = Square(idx & 63);
    p.bksq = Square((idx >> 6) & 63);
    p.stm = Color((idx >> 12) & 1);
    p.psq = make_square(int((idx >> 13) & 3), 6 - int(idx >> 15));
    return p;
}

Result classify_initial(const KPKPosition& p) {
    const Square queening = p.psq + NORTH;
    if (distance(p.wksq, p.bksq) <= 1 || p.wksq == p.psq || p.bksq == p.psq ||
        (p.stm == WHITE && (pawn_attacks(WHITE, p.psq) & square_bb(p.bksq))))
        return INVALID;

    // White promotes at once and the new queen cannot be taken.
    if (p.stm == WHITE && rank_of(p.psq) == 6 && p.wksq != queening &&
        (distance(p.bksq, queening) > 1 || distance(p.wksq, queening) == 1))
        return WIN;

    // Black is stalemated, or takes the undefended pawn.
    const Bitboard bkMoves = PseudoAttacks[KING][p.bksq];
    const Bitboard wkCover = PseudoAttacks[KING][p.wksq];
    if (p.stm == BLACK &&
        (!(bkMoves & ~(wkCover | pawn_attacks(WHITE, p.psq))) || (bkMoves & square_bb(p.psq) & ~wkCover)))
        return DRAW;

    return UNKNOWN;
}

// Combines the results of all successors. Invalid successors (illegal moves) add nothing.
Result classify(const KPKPosition& p, const std::vector<KPKPosition>& db) {
    int r = INVALID;
    if (p.stm == WHITE) {
        Bitboard b = PseudoAttacks[KING][p.wksq];
        while (b) r |= db[index(BLACK, p.bksq, pop_lsb(b), p.psq)].result;
        if (rank_of(p.psq) < 6) {
            const Square push = p.psq + NORTH;
            r |= db[index(BLACK, p.bksq, p.wksq, push)].result;
            if (rank_of(p.psq) == 1 && push != p.wksq && push != p.bksq)
                r |= db[index(BLACK, p.bksq, p.wksq, push + NORTH)].result;
        }
        return r & WIN ? WIN : r & UNKNOWN ? UNKNOWN : DRAW;
    }
    Bitboard b = PseudoAttacks[KING][p.bksq];
    while (b) r |= db[index(WHITE, pop_lsb(b), p.wksq, p.psq)].result;
    return r & DRAW ? DRAW : r & UNKNOWN ? UNKNOWN : WIN;
}

}  // namespace

void kpk_init() {
    std::vector<KPKPosition> db(MaxIndex);
    for (unsigned idx = 0; idx < MaxIndex; ++idx) {
        db[idx] = decode(idx);
        db[idx].result = classify_initial(db[idx]);
    }

    for (bool changed = true; changed;) {
        changed = false;
        for (KPKPosition& p : db)
            if (p.result == UNKNOWN) {
                p.result = classify(p, db);
                changed |= p.result != UNKNOWN;
            }
    }

    for (uint32_t& word : KPKBitbase) word = 0;
    for (unsigned idx = 0; idx < MaxIndex; ++idx)
        if (db[idx].result == WIN) KPKBitbase[idx / 32] |= 1u << (idx & 31);
}

bool kpk_probe(Square whiteKing, Square pawn, Square blackKing, Color stm) {
    assert(file_of(pawn) <= 3 && rank_of(pawn) >= 1 && rank_of(pawn) <= 6);
    const unsigned idx = index(stm, blackKing, whiteKing, pawn);
    return KPKBitbase[idx / 32] & (1u << (idx & 31));
}

}  // namespace zel
