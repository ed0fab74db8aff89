#include "endgame.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdlib>

#include "board/movegen.h"

namespace zel {

namespace {

// Drives the lone king toward any edge (mate with rook or queen).
constexpr int PushToEdges[SQUARE_NB] = {
    100, 90, 80, 70, 70, 80, 90, 100,
     90, 70, 60, 50, 50, 60, 70,  90,
     80, 60, 40, 30, 30, 40, 60,  80,
     70, 50, 30, 20, 20, 30, 50,  70,
     70, 50, 30, 20, 20, 30, 50,  70,
     80, 60, 40, 30, 30, 40, 60,  80,
     90, 70, 60, 50, 50, 60, 70,  90,
    100, 90, 80, 70, 70, 80, 90, 100};

// Drives the king toward a1 or h8: bishop and knight mate only works in the bishop's corners.
constexpr int PushToCorners[SQUARE_NB] = {
    200, 190, 180, 170, 160, 150, 140, 130,
    190, 180, 170, 160, 150, 140, 130, 140,
    180, 170, 155, 140, 140, 125, 140, 150,
    170, 160, 140, 120, 110, 140, 150, 160,
    160, 150, 140, 110, 120, 140, 160, 170,
    150, 140, 125, 140, 140, 155, 170, 180,
    140, 130, 140, 150, 160, 170, 180, 190,
    130, 140, 150, 160, 170, 180, 190, 200};

// By king distance: bring the kings together, or keep a piece away from the enemy king.
constexpr int PushClose[8] = {0, 0, 100, 80, 60, 40, 20, 10};
constexpr int PushAway[8] = {0, 5, 20, 40, 60, 80, 90, 100};

// Rook and two pawns against rook and pawn, by the relative rank of the leading pawn.
constexpr int KRPPKRPScaleFactors[RANK_NB] = {0, 9, 10, 14, 21, 44, 0, 0};

constexpr Square SQ_A1 = 0, SQ_A7 = 48, SQ_A8 = 56, SQ_G7 = 54, SQ_H7 = 55;

int file_distance(Square a, Square b) { return std::abs(file_of(a) - file_of(b)); }
int rank_distance(Square a, Square b) { return std::abs(rank_of(a) - rank_of(b)); }

// Maps a square as if the strong side were White with its only pawn on files a to d.
Square normalize(const Position& pos, Color strongSide, Square sq) {
    if (file_of(pos.square(strongSide, PAWN)) >= 4) sq ^= 7;
    return strongSide == WHITE ? sq : sq ^ 56;
}

// Result computed for the strong side, seen from the side to move.
Value for_side_to_move(const Position& pos, Color strongSide, Value v) {
    return strongSide == pos.side_to_move() ? v : -v;
}

bool on_dark_and_light(Bitboard b) { return (b & DarkSquares) && (b & ~DarkSquares); }

// --- Evaluation functions -------------------------------------------------------

// Mate the lone king: material, king toward the edge, kings together.
Value evaluate_lone_king(const Position& pos, Color strongSide) {
    const Color weakSide = ~strongSide;
    if (pos.side_to_move() == weakSide && MoveList<LEGAL>(pos).size() == 0) return VALUE_DRAW;

    const Square winnerKsq = pos.king_square(strongSide), loserKsq = pos.king_square(weakSide);
    Value result = pos.non_pawn_material(strongSide) + pos.count(strongSide, PAWN) * PawnValueEg +
                   PushToEdges[loserKsq] + PushClose[distance(winnerKsq, loserKsq)];

    if (pos.pieces(strongSide, QUEEN, ROOK) || (pos.count(strongSide, BISHOP) && pos.count(strongSide, KNIGHT)) ||
        on_dark_and_light(pos.pieces(strongSide, BISHOP)))
        result = std::min(result + VALUE_KNOWN_WIN, VALUE_MATE_IN_MAX_PLY - 1);
    return for_side_to_move(pos, strongSide, result);
}

Value evaluate_kpk(const Position& pos, Color strongSide) {
    const Square wksq = normalize(pos, strongSide, pos.king_square(strongSide));
    const Square bksq = normalize(pos, strongSide, pos.king_square(~strongSide));
    const Square psq = normalize(pos, strongSide, pos.square(strongSide, PAWN));
    const Color us = strongSide == pos.side_to_move() ? WHITE : BLACK;
    if (!kpk_probe(wksq, psq, bksq, us)) return VALUE_DRAW;
    return for_side_to_move(pos, strongSide, VALUE_KNOWN_WIN + PawnValueEg + rank_of(psq));
}

Value evaluate_knnk(const Position&, Color) { return VALUE_DRAW; }

// Bishop and knight mate only in a corner of the bishop's colour: when the bishop
// runs on light squares, mirror the kings so that the dark-corner table fits.
Value evaluate_kbnk(const Position& pos, Color strongSide) {
    Square winnerKsq = pos.king_square(strongSide), loserKsq = pos.king_square(~strongSide);
    if (opposite_colors(pos.square(strongSide, BISHOP), SQ_A1)) {
        winnerKsq ^= 56;
        loserKsq ^= 56;
    }
    const Value result = VALUE_KNOWN_WIN + PushClose[distance(winnerKsq, loserKsq)] + PushToCorners[loserKsq];
    return for_side_to_move(pos, strongSide, result);
}

// Rook against pawn: a win when the strong king stops the pawn or the weak king is
// far away, otherwise roughly by the race of the kings to the pawn's path.
Value evaluate_krkp(const Position& pos, Color strongSide) {
    const Color weakSide = ~strongSide;
    const Square wksq = relative_square(strongSide, pos.king_square(strongSide));
    const Square bksq = relative_square(strongSide, pos.king_square(weakSide));
    const Square rsq = relative_square(strongSide, pos.square(strongSide, ROOK));
    const Square psq = relative_square(strongSide, pos.square(weakSide, PAWN));
    const Square queeningSq = make_square(file_of(psq), 0);
    Value result;

    if (file_of(wksq) == file_of(psq) && rank_of(wksq) < rank_of(psq))
        result = RookValueEg - distance(wksq, psq);
    else if (distance(bksq, psq) >= 3 + (pos.side_to_move() == weakSide) && distance(bksq, rsq) >= 3)
        result = RookValueEg - distance(wksq, psq);
    else if (rank_of(bksq) <= 2 && distance(bksq, psq) == 1 && rank_of(wksq) >= 3 &&
             distance(wksq, psq) > 2 + (pos.side_to_move() == strongSide))
        result = Value(80) - 8 * distance(wksq, psq);
    else
        result = Value(200) - 8 * (distance(wksq, psq + SOUTH) - distance(bksq, psq + SOUTH) -
                                   distance(psq, queeningSq));
    return for_side_to_move(pos, strongSide, result);
}

Value evaluate_krkb(const Position& pos, Color strongSide) {
    return for_side_to_move(pos, strongSide, PushToEdges[pos.king_square(~strongSide)]);
}

Value evaluate_krkn(const Position& pos, Color strongSide) {
    const Square bksq = pos.king_square(~strongSide), bnsq = pos.square(~strongSide, KNIGHT);
    return for_side_to_move(pos, strongSide, PushToEdges[bksq] + PushAway[distance(bksq, bnsq)]);
}

// Queen against pawn: a win unless a bishop or rook pawn on the seventh rank is
// supported by its king (the stalemate defences).
Value evaluate_kqkp(const Position& pos, Color strongSide) {
    const Color weakSide = ~strongSide;
    const Square winnerKsq = pos.king_square(strongSide), loserKsq = pos.king_square(weakSide);
    const Square pawnSq = pos.square(weakSide, PAWN);
    Value result = PushClose[distance(winnerKsq, loserKsq)];
    const int f = file_of(pawnSq);
    if (relative_rank_of(weakSide, pawnSq) != 6 || distance(loserKsq, pawnSq) != 1 ||
        !(f == 0 || f == 2 || f == 5 || f == 7))
        result += QueenValueEg - PawnValueEg;
    return for_side_to_move(pos, strongSide, result);
}

Value evaluate_kqkr(const Position& pos, Color strongSide) {
    const Square winnerKsq = pos.king_square(strongSide), loserKsq = pos.king_square(~strongSide);
    const Value result = QueenValueEg - RookValueEg + PushToEdges[loserKsq] + PushClose[distance(winnerKsq, loserKsq)];
    return for_side_to_move(pos, strongSide, result);
}

// --- Scaling functions ----------------------------------------------------------

// Knight and pawn: a rook pawn on the seventh with the defending king in the corner.
int scale_knpk(const Position& pos, Color strongSide) {
    const Square psq = normalize(pos, strongSide, pos.square(strongSide, PAWN));
    const Square bksq = normalize(pos, strongSide, pos.king_square(~strongSide));
    if (psq == SQ_A7 && distance(bksq, SQ_A8) <= 1) return SCALE_FACTOR_DRAW;
    return SCALE_FACTOR_NONE;
}

// Knight and pawn against bishop: the bishop holds the pawn's path.
int scale_knpkb(const Position& pos, Color strongSide) {
    const Square pawnSq = pos.square(strongSide, PAWN);
    const Square bishopSq = pos.square(~strongSide, BISHOP);
    const Square weakKsq = pos.king_square(~strongSide);
    if (ForwardBB[strongSide][pawnSq] & pos.attacks_from(BISHOP, bishopSq)) return distance(weakKsq, pawnSq);
    return SCALE_FACTOR_NONE;
}

// Rook and pawn against rook: the classical drawing set-ups (Philidor, the defending
// king in front, back-rank defence) and the clear wins.
int scale_krpkr(const Position& pos, Color strongSide) {
    const Color weakSide = ~strongSide;
    const Square wksq = normalize(pos, strongSide, pos.king_square(strongSide));
    const Square bksq = normalize(pos, strongSide, pos.king_square(weakSide));
    const Square wrsq = normalize(pos, strongSide, pos.square(strongSide, ROOK));
    const Square wpsq = normalize(pos, strongSide, pos.square(strongSide, PAWN));
    const Square brsq = normalize(pos, strongSide, pos.square(weakSide, ROOK));

    const int f = file_of(wpsq), r = rank_of(wpsq);  // r: 0 = first rank
    const Square queeningSq = make_square(f, 7);
    const int tempo = pos.side_to_move() == strongSide;

    // Third-rank (Philidor) defence: pawn not past the fifth, weak king on the queening square.
    if (r <= 4 && distance(bksq, queeningSq) <= 1 && wksq <= make_square(7, 4) &&
        (rank_of(brsq) == 5 || (r <= 2 && rank_of(wrsq) != 5)))
        return SCALE_FACTOR_DRAW;

    // Pawn on the sixth, the weak rook checking from behind.
    if (r == 5 && distance(bksq, queeningSq) <= 1 && rank_of(wksq) + tempo <= 5 &&
        (rank_of(brsq) == 0 || (!tempo && file_distance(brsq, wpsq) >= 3)))
        return SCALE_FACTOR_DRAW;

    if (r >= 5 && bksq == queeningSq && rank_of(brsq) == 0 && (!tempo || distance(wksq, wpsq) >= 2))
        return SCALE_FACTOR_DRAW;

    // a7 pawn with the rook in front of it and the weak king on g7 or h7.
    if (wpsq == SQ_A7 && wrsq == SQ_A8 && (bksq == SQ_H7 || bksq == SQ_G7) && file_of(brsq) == 0 &&
        (rank_of(brsq) <= 2 || file_of(wksq) >= 3 || rank_of(wksq) <= 4))
        return SCALE_FACTOR_DRAW;

    // The weak king blocks the pawn and the strong king is too far to help.
    if (r <= 4 && bksq == wpsq + NORTH && distance(wksq, wpsq) - tempo >= 2 && distance(wksq, brsq) - tempo >= 2)
        return SCALE_FACTOR_DRAW;

    // Pawn on the seventh, rook behind the queening square, strong king closer.
    if (r == 6 && f != 0 && file_of(wrsq) == f && wrsq != queeningSq &&
        distance(wksq, queeningSq) < distance(bksq, queeningSq) - 2 + tempo &&
        distance(wksq, queeningSq) < distance(bksq, wrsq) + tempo)
        return 128 - 2 * distance(wksq, queeningSq);

    // Rook behind the pawn and the weak king cut off.
    if (f != 0 && file_of(wrsq) == f && rank_of(wrsq) < r &&
        distance(wksq, queeningSq) < distance(bksq, queeningSq) - 2 + tempo &&
        distance(wksq, wpsq + NORTH) < distance(bksq, wpsq + NORTH) - 2 + tempo &&
        (distance(bksq, wrsq) + tempo >= 3 ||
         (distance(wksq, queeningSq) < distance(bksq, wrsq) + tempo &&
          distance(wksq, wpsq + NORTH) < distance(bksq, wrsq) + tempo)))
        return 128 - 8 * distance(wpsq, queeningSq) - 2 * distance(wksq, queeningSq);

    // Pawn not yet far advanced with the weak king in front of it.
    if (r <= 3 && rank_of(bksq) > r) {
        if (file_of(bksq) == f) return 10;
        if (file_distance(bksq, wpsq) == 1 && distance(wksq, bksq) > 2) return 24 - 2 * distance(wksq, bksq);
    }
    return SCALE_FACTOR_NONE;
}

// Rook and rook pawn against bishop.
int scale_krpkb(const Position& pos, Color strongSide) {
    const Square psq = pos.square(strongSide, PAWN);
    if (file_of(psq) != 0 && file_of(psq) != 7) return SCALE_FACTOR_NONE;

    const Square ksq = pos.king_square(~strongSide);
    const Square bsq = pos.square(~strongSide, BISHOP);
    const int rk = relative_rank_of(strongSide, psq);
    const int push = pawn_push(strongSide);

    // Pawn on the fifth on the bishop's colour: the weak king ahead holds it.
    if (rk == 4 && !opposite_colors(bsq, psq)) {
        const int d = distance(psq + 3 * push, ksq);
        if (d <= 2 && !(d == 0 && ksq == pos.king_square(strongSide) + 2 * push)) return 24;
        return 48;
    }
    // Pawn on the sixth: the bishop covers the square in front, the king the one after.
    if (rk == 5 && distance(psq + 2 * push, ksq) <= 1 && (PseudoAttacks[BISHOP][bsq] & square_bb(psq + push)) &&
        file_distance(bsq, psq) >= 2)
        return 8;
    return SCALE_FACTOR_NONE;
}

// The weak king in front of the pawn on a square the strong bishop cannot attack.
bool king_blocks_bishop_pawn(const Position& pos, Color strongSide) {
    const Square pawnSq = pos.square(strongSide, PAWN);
    const Square strongBishopSq = pos.square(strongSide, BISHOP);
    const Square weakKsq = pos.king_square(~strongSide);
    return file_of(weakKsq) == file_of(pawnSq) &&
           relative_rank_of(strongSide, pawnSq) < relative_rank_of(strongSide, weakKsq) &&
           (opposite_colors(weakKsq, strongBishopSq) || relative_rank_of(strongSide, weakKsq) <= 5);
}

int scale_kbpkb(const Position& pos, Color strongSide) {
    if (king_blocks_bishop_pawn(pos, strongSide)) return SCALE_FACTOR_DRAW;

    const Square pawnSq = pos.square(strongSide, PAWN);
    const Square weakBishopSq = pos.square(~strongSide, BISHOP);
    if (opposite_colors(pos.square(strongSide, BISHOP), weakBishopSq)) {
        if (relative_rank_of(strongSide, pawnSq) <= 4) return SCALE_FACTOR_DRAW;
        const Bitboard path = ForwardBB[strongSide][pawnSq];
        if (path & pos.pieces(~strongSide, KING)) return SCALE_FACTOR_DRAW;
        if ((pos.attacks_from(BISHOP, weakBishopSq) & path) && distance(weakBishopSq, pawnSq) >= 3)
            return SCALE_FACTOR_DRAW;
    }
    return SCALE_FACTOR_NONE;
}

int scale_kbpkn(const Position& pos, Color strongSide) {
    return king_blocks_bishop_pawn(pos, strongSide) ? SCALE_FACTOR_DRAW : SCALE_FACTOR_NONE;
}

// Bishop and two pawns against bishop of the other colour: blockades.
int scale_kbppkb(const Position& pos, Color strongSide) {
    const Color weakSide = ~strongSide;
    const Square strongBishopSq = pos.square(strongSide, BISHOP);
    const Square weakBishopSq = pos.square(weakSide, BISHOP);
    if (!opposite_colors(strongBishopSq, weakBishopSq)) return SCALE_FACTOR_NONE;

    const Square ksq = pos.king_square(weakSide);
    const Square psq1 = pos.squares(strongSide, PAWN)[0];
    const Square psq2 = pos.squares(strongSide, PAWN)[1];
    Square block1, block2;
    if (relative_rank_of(strongSide, psq1) > relative_rank_of(strongSide, psq2)) {
        block1 = psq1 + pawn_push(strongSide);
        block2 = make_square(file_of(psq2), rank_of(psq1));
    } else {
        block1 = psq2 + pawn_push(strongSide);
        block2 = make_square(file_of(psq1), rank_of(psq2));
    }
    const Bitboard weakBishops = pos.pieces(weakSide, BISHOP);

    switch (file_distance(psq1, psq2)) {
    case 0:
        if (file_of(ksq) == file_of(block1) &&
            relative_rank_of(strongSide, ksq) >= relative_rank_of(strongSide, block1) &&
            opposite_colors(ksq, strongBishopSq))
            return SCALE_FACTOR_DRAW;
        return SCALE_FACTOR_NONE;
    case 1:
        if (ksq == block1 && opposite_colors(ksq, strongBishopSq) &&
            (weakBishopSq == block2 || (pos.attacks_from(BISHOP, block2) & weakBishops) ||
             rank_distance(psq1, psq2) >= 2))
            return SCALE_FACTOR_DRAW;
        if (ksq == block2 && opposite_colors(ksq, strongBishopSq) &&
            (weakBishopSq == block1 || (pos.attacks_from(BISHOP, block1) & weakBishops)))
            return SCALE_FACTOR_DRAW;
        return SCALE_FACTOR_NONE;
    default:
        return SCALE_FACTOR_NONE;
    }
}

// Rook and two pawns against rook and pawn, no passer, the weak king in front.
int scale_krppkrp(const Position& pos, Color strongSide) {
    const Square wpsq1 = pos.squares(strongSide, PAWN)[0];
    const Square wpsq2 = pos.squares(strongSide, PAWN)[1];
    const Square bksq = pos.king_square(~strongSide);
    if (pos.pawn_passed(strongSide, wpsq1) || pos.pawn_passed(strongSide, wpsq2)) return SCALE_FACTOR_NONE;

    const int r = std::max(relative_rank_of(strongSide, wpsq1), relative_rank_of(strongSide, wpsq2));
    if (file_distance(bksq, wpsq1) <= 1 && file_distance(bksq, wpsq2) <= 1 && relative_rank_of(strongSide, bksq) > r)
        return KRPPKRPScaleFactors[r];
    return SCALE_FACTOR_NONE;
}

// Bishop and pawns: a rook pawn with the wrong bishop, and the b/g-file fortress
// against a blocked pawn on the strong side's seventh rank.
int scale_bishop_pawns(const Position& pos, Color strongSide) {
    const Color weakSide = ~strongSide;
    const Bitboard pawns = pos.pieces(strongSide, PAWN);
    const Square bishopSq = pos.square(strongSide, BISHOP);
    const Square weakKsq = pos.king_square(weakSide);

    const int pawnsFile = file_of(lsb(pawns));
    if ((pawnsFile == 0 || pawnsFile == 7) && !(pawns & ~FileBB[pawnsFile])) {
        const Square queeningSq = relative_square(strongSide, make_square(pawnsFile, 7));
        if (opposite_colors(queeningSq, bishopSq) && distance(queeningSq, weakKsq) <= 1) return SCALE_FACTOR_DRAW;
    }

    const Bitboard allPawns = pos.pieces(PAWN);
    const int allFile = file_of(lsb(allPawns));
    if ((allFile == 1 || allFile == 6) && !(allPawns & ~FileBB[allFile]) && pos.non_pawn_material(weakSide) == 0 &&
        pos.count(weakSide, PAWN) >= 1) {
        const Square weakPawnSq = backmost_sq(weakSide, pos.pieces(weakSide, PAWN));
        if (relative_rank_of(strongSide, weakPawnSq) == 6 &&
            (pos.pieces(strongSide, PAWN) & square_bb(weakPawnSq + pawn_push(weakSide))) &&
            (opposite_colors(bishopSq, weakPawnSq) || pos.count(strongSide, PAWN) == 1)) {
            const int strongKingDist = distance(weakPawnSq, pos.king_square(strongSide));
            const int weakKingDist = distance(weakPawnSq, weakKsq);
            if (relative_rank_of(strongSide, weakKsq) >= 6 && weakKingDist <= 2 && weakKingDist <= strongKingDist)
                return SCALE_FACTOR_DRAW;
        }
    }
    return SCALE_FACTOR_NONE;
}

// Queen against rook and pawns: the rook on the third rank guarded by a pawn next to the king.
int scale_queen_vs_rook_pawns(const Position& pos, Color strongSide) {
    const Color weakSide = ~strongSide;
    const Square kingSq = pos.king_square(weakSide);
    const Square rsq = pos.square(weakSide, ROOK);
    if (relative_rank_of(weakSide, kingSq) <= 1 && relative_rank_of(weakSide, pos.king_square(strongSide)) >= 3 &&
        relative_rank_of(weakSide, rsq) == 2 &&
        (pos.pieces(weakSide, PAWN) & PseudoAttacks[KING][kingSq] & pawn_attacks(strongSide, rsq)))
        return SCALE_FACTOR_DRAW;
    return SCALE_FACTOR_NONE;
}

// Rook pawns against the lone king standing in front of them.
int scale_pawns_vs_king(const Position& pos, Color strongSide) {
    const Bitboard pawns = pos.pieces(strongSide, PAWN);
    const Square ksq = pos.king_square(~strongSide);
    if (!(pawns & ~InFrontBB[~strongSide][rank_of(ksq)]) && (!(pawns & ~FileABB) || !(pawns & ~FileHBB)) &&
        file_distance(ksq, lsb(pawns)) <= 1)
        return SCALE_FACTOR_DRAW;
    return SCALE_FACTOR_NONE;
}

// One pawn each: if the other pawn were not there, would this side still win?
int scale_one_pawn_each(const Position& pos, Color strongSide) {
    const Square wksq = normalize(pos, strongSide, pos.king_square(strongSide));
    const Square bksq = normalize(pos, strongSide, pos.king_square(~strongSide));
    const Square psq = normalize(pos, strongSide, pos.square(strongSide, PAWN));
    const Color us = strongSide == pos.side_to_move() ? WHITE : BLACK;

    // An advanced non-rook pawn is probably worth more than its pawn: let the evaluation decide.
    if (rank_of(psq) >= 4 && file_of(psq) != 0) return SCALE_FACTOR_NONE;
    return kpk_probe(wksq, psq, bksq, us) ? SCALE_FACTOR_NONE : SCALE_FACTOR_DRAW;
}

struct EvaluationCode {
    const char* code;
    Value (*fn)(const Position&, Color);
};
struct ScalingCode {
    const char* code;
    int (*fn)(const Position&, Color);
};

constexpr EvaluationCode EvaluationCodes[] = {
    {"KPK", evaluate_kpk},   {"KNNK", evaluate_knnk}, {"KBNK", evaluate_kbnk}, {"KRKP", evaluate_krkp},
    {"KRKB", evaluate_krkb}, {"KRKN", evaluate_krkn}, {"KQKP", evaluate_kqkp}, {"KQKR", evaluate_kqkr}};

constexpr ScalingCode ScalingCodes[] = {
    {"KNPK", scale_knpk},   {"KNPKB", scale_knpkb},   {"KRPKR", scale_krpkr},   {"KRPKB", scale_krpkb},
    {"KBPKB", scale_kbpkb}, {"KBPKN", scale_kbpkn}, {"KBPPKB", scale_kbppkb}, {"KRPPKRP", scale_krppkrp}};

}  // namespace

const EndgameEvaluation LoneKingEvaluation[COLOR_NB] = {{WHITE, evaluate_lone_king}, {BLACK, evaluate_lone_king}};
const EndgameScaling BishopPawnsScaling[COLOR_NB] = {{WHITE, scale_bishop_pawns}, {BLACK, scale_bishop_pawns}};
const EndgameScaling QueenVsRookPawnsScaling[COLOR_NB] = {{WHITE, scale_queen_vs_rook_pawns},
                                                          {BLACK, scale_queen_vs_rook_pawns}};
const EndgameScaling PawnsVsKingScaling[COLOR_NB] = {{WHITE, scale_pawns_vs_king}, {BLACK, scale_pawns_vs_king}};
const EndgameScaling OnePawnEachScaling[COLOR_NB] = {{WHITE, scale_one_pawn_each}, {BLACK, scale_one_pawn_each}};

ZobristKey material_key_of_code(const std::string& code, Color strongSide) {
    const size_t split = code.find('K', 1);
    assert(code.size() > 1 && code[0] == 'K' && split != std::string::npos && split <= 8 && code.size() - split <= 8);

    std::string strong = code.substr(0, split), weak = code.substr(split);
    std::string& blackPart = strongSide == WHITE ? weak : strong;
    for (char& c : blackPart) c = char(std::tolower(static_cast<unsigned char>(c)));

    // Only the counts matter: the pieces are simply lined up on the back ranks.
    const std::string fen = weak + char('0' + 8 - weak.size()) + "/8/8/8/8/8/8/" + strong +
                            char('0' + 8 - strong.size()) + " w - - 0 10";
    PositionState st;
    Position pos;
    return pos.set(fen, false, &st, nullptr).material_key();
}

EndgameRegistry::EndgameRegistry() {
    for (const EvaluationCode& e : EvaluationCodes)
        for (const Color c : {WHITE, BLACK}) evaluations[material_key_of_code(e.code, c)] = {c, e.fn};
    for (const ScalingCode& s : ScalingCodes)
        for (const Color c : {WHITE, BLACK}) scalings[material_key_of_code(s.code, c)] = {c, s.fn};
}

}  // namespace zel
