/*
 * Fills the table that gives each piece on each square one packed middlegame and endgame score,
 * material included. White's entries come from the piece value plus a positional bonus, and
 * black's are the same numbers negated on the vertically flipped square, so a plain sum over the
 * board is the balance from White's side. A one-time wrapper runs this step together with the
 * bitboard and hash key set-up.
 */
#include "psqt.h"

#include <mutex>

#include "board.h"

namespace zel {

// Rows for codes that are no real piece (0, 7, 8 and 15) are never written and stay zero.
PackedScore PieceSquareTable[PIECE_NB][SQUARE_NB];

namespace {

// Short name for the table below only; it is undefined right after it.
#define S(mg, eg) make_score(mg, eg)

// Bonus[piece type][rank][file a..d]; files e..h mirror d..a.
const PackedScore Bonus[PIECE_TYPE_NB][RANK_NB][4] = {
    {},
    {// Pawn
     {S(0, 0), S(0, 0), S(0, 0), S(0, 0)},
     {S(-19, 5), S(0, -4), S(7, 8), S(2, -2)},
     {S(-27, -6), S(-8, -5), S(19, 5), S(24, 4)},
     {S(-25, 1), S(-14, 3), S(15, -8), S(30, -3)},
     {S(-14, 6), S(0, 9), S(-1, 7), S(16, -6)},
     {S(-14, 6), S(-14, -5), S(-10, 2), S(-6, 4)},
     {S(-12, 1), S(14, -9), S(-8, 1), S(-4, 18)},
     {S(0, 0), S(0, 0), S(0, 0), S(0, 0)}},
    {// Knight
     {S(-144, -97), S(-97, -82), S(-81, -46), S(-74, -14)},
     {S(-84, -69), S(-44, -55), S(-22, -17), S(-10, 9)},
     {S(-72, -50), S(-23, -39), S(-1, -8), S(9, 28)},
     {S(-26, -41), S(17, -25), S(43, 7), S(47, 38)},
     {S(-27, -46), S(15, -25), S(38, 2), S(50, 41)},
     {S(-12, -55), S(36, -38), S(55, -8), S(71, 27)},
     {S(-63, -64), S(-18, -50), S(4, -24), S(14, 13)},
     {S(-196, -110), S(-67, -90), S(-43, -50), S(-30, -13)}},
    {// Bishop
     {S(-55, -68), S(-24, -40), S(-36, -46), S(-45, -28)},
     {S(-31, -43), S(9, -17), S(1, -23), S(-10, -5)},
     {S(-20, -32), S(16, -9), S(10, -13), S(1, 8)},
     {S(-22, -36), S(17, -13), S(10, -15), S(0, 7)},
     {S(-22, -36), S(13, -14), S(5, -17), S(-1, 3)},
     {S(-28, -35), S(5, -13), S(1, -10), S(-8, 1)},
     {S(-34, -44), S(6, -21), S(-5, -22), S(-13, -4)},
     {S(-46, -65), S(-22, -42), S(-30, -46), S(-40, -27)}},
    {// Rook
     {S(-25, 0), S(-16, 0), S(-16, 0), S(-9, 0)},
     {S(-21, 0), S(-8, 0), S(-3, 0), S(0, 0)},
     {S(-21, 0), S(-9, 0), S(-4, 0), S(2, 0)},
     {S(-22, 0), S(-6, 0), S(-1, 0), S(2, 0)},
     {S(-22, 0), S(-7, 0), S(0, 0), S(1, 0)},
     {S(-21, 0), S(-7, 0), S(0, 0), S(2, 0)},
     {S(-12, 0), S(4, 0), S(8, 0), S(12, 0)},
     {S(-23, 0), S(-15, 0), S(-11, 0), S(-5, 0)}},
    {// Queen
     {S(-1, -70), S(-4, -57), S(-5, -41), S(-2, -29)},
     {S(-5, -58), S(5, -30), S(8, -21), S(7, -4)},
     {S(-3, -39), S(5, -17), S(8, -7), S(9, 5)},
     {S(-2, -29), S(7, -5), S(10, 9), S(7, 17)},
     {S(-4, -27), S(8, -5), S(8, 10), S(7, 23)},
     {S(-3, -40), S(5, -16), S(7, -11), S(10, 3)},
     {S(-3, -54), S(6, -30), S(6, -21), S(5, -7)},
     {S(-2, -75), S(-5, -54), S(-2, -44), S(-1, -30)}},
    {// King
     {S(291, 28), S(344, 76), S(294, 103), S(219, 112)},
     {S(289, 70), S(329, 119), S(263, 170), S(205, 159)},
     {S(226, 109), S(271, 164), S(202, 195), S(136, 191)},
     {S(204, 131), S(212, 194), S(175, 194), S(137, 204)},
     {S(177, 132), S(205, 187), S(143, 224), S(94, 227)},
     {S(147, 118), S(188, 178), S(113, 199), S(70, 197)},
     {S(116, 72), S(158, 121), S(93, 142), S(48, 161)},
     {S(94, 30), S(120, 76), S(78, 101), S(31, 111)}},
};

#undef S

}  // namespace

// White's PieceValue entries must be final before this runs, since they are baked into the sums. A
// rerun rebuilds the entries from scratch rather than adding to them.
void init_psqt() {
    for (int pt = PAWN; pt <= KING; ++pt) {
        const Piece w = make_piece(WHITE, PieceType(pt)), b = make_piece(BLACK, PieceType(pt));
        PieceValue[MG][b] = PieceValue[MG][w];
        PieceValue[EG][b] = PieceValue[EG][w];
        const PackedScore value = make_score(PieceValue[MG][w], PieceValue[EG][w]);
        for (Square s = 0; s < 64; ++s) {
            // Folds files e to h onto d to a: file g is 6, so it reads column 7 - 6 = 1, the b
            // column.
            const int f = file_of(s) < 4 ? file_of(s) : 7 - file_of(s);
            const PackedScore entry = score_add(value, Bonus[pt][rank_of(s)][f]);
            PieceSquareTable[w][s] = entry;
            // XOR with 56 flips the rank and keeps the file. With a knight worth 410/425, white on
            // b1 (1) gets 410 - 97 = 313 and 425 - 82 = 343; black on b8 (57) gets -313 and -343.
            PieceSquareTable[b][s ^ 56] = score_sub(0, entry);
        }
    }
}

// May be called repeatedly or from several threads: one call does the work and concurrent callers
// wait until it is done.
void init_board_tables() {
    static std::once_flag once;
    std::call_once(once, [] {
        init_psqt();
        init_bitboards();
        // Comes after init_bitboards(), which Position::init() requires.
        Position::init();
    });
}

}  // namespace zel
