#include "bitboard.h"

#include <algorithm>
#include <cstdlib>

namespace zel {

Value PieceValue[PHASE_NB][PIECE_NB] = {
    {0, PawnValueMg, KnightValueMg, BishopValueMg, RookValueMg, QueenValueMg, 0, 0,
     0, PawnValueMg, KnightValueMg, BishopValueMg, RookValueMg, QueenValueMg, 0, 0},
    {0, PawnValueEg, KnightValueEg, BishopValueEg, RookValueEg, QueenValueEg, 0, 0,
     0, PawnValueEg, KnightValueEg, BishopValueEg, RookValueEg, QueenValueEg, 0, 0}};

Bitboard SquareBB[SQUARE_NB];
Bitboard FileBB[FILE_NB];
Bitboard RankBB[RANK_NB];
Bitboard AdjacentFilesBB[FILE_NB];
Bitboard InFrontBB[COLOR_NB][RANK_NB];
Bitboard ForwardBB[COLOR_NB][SQUARE_NB];
Bitboard PawnAttackSpan[COLOR_NB][SQUARE_NB];
Bitboard PassedPawnMask[COLOR_NB][SQUARE_NB];
int SquareDistance[SQUARE_NB][SQUARE_NB];
Bitboard DistanceRingBB[SQUARE_NB][8];
Bitboard StepAttacksBB[PIECE_NB][SQUARE_NB];
Bitboard PseudoAttacks[PIECE_TYPE_NB][SQUARE_NB];
Bitboard LineBB[SQUARE_NB][SQUARE_NB];
Bitboard BetweenBB[SQUARE_NB][SQUARE_NB];
int MSBTable[256];

Magic RookMagics[SQUARE_NB];
Magic BishopMagics[SQUARE_NB];

namespace {

Bitboard RookTable[102400];
Bitboard BishopTable[5248];

// Attacks found by walking each ray until it leaves the board or meets a piece
// (the blocker is included). Only used to build the magic tables.
Bitboard sliding_attack(const int deltas[4], Square sq, Bitboard occupied) {
    Bitboard attack = 0;
    for (int i = 0; i < 4; ++i)
        for (Square s = sq + deltas[i]; is_ok(s) && distance(s, s - deltas[i]) == 1; s += deltas[i]) {
            attack |= SquareBB[s];
            if (occupied & SquareBB[s]) break;
        }
    return attack;
}

void init_magics(Bitboard table[], Magic magics[], const int deltas[4]) {
    static const uint64_t Seeds[RANK_NB] = {728, 10316, 55013, 32803, 12281, 15100, 16645, 255};
    Bitboard occupancy[4096], reference[4096];
    int epoch[4096] = {}, attempt = 0;
    Bitboard* slice = table;

    for (Square s = 0; s < 64; ++s) {
        // Board edges are not part of the mask unless the square itself is on them.
        const Bitboard edges = ((Rank1BB | Rank8BB) & ~rank_bb(s)) | ((FileABB | FileHBB) & ~file_bb(s));
        Magic& m = magics[s];
        m.mask = sliding_attack(deltas, s, 0) & ~edges;
        m.shift = 64 - unsigned(popcount(m.mask));
        m.attacks = slice;

        int size = 0;
        Bitboard b = 0;
        do {
            occupancy[size] = b;
            reference[size] = sliding_attack(deltas, s, b);
            ++size;
            b = (b - m.mask) & m.mask;
        } while (b);
        slice += size;

        Xorshift64Star rng(Seeds[rank_of(s)]);
        for (int i = 0; i < size;) {
            do
                m.magic = rng.sparse();
            while (popcount((m.magic * m.mask) >> 56) < 6);

            // A slot belongs to this attempt when its epoch matches, so the slice
            // never needs clearing between candidates.
            ++attempt;
            for (i = 0; i < size; ++i) {
                const unsigned idx = m.index(occupancy[i]);
                if (epoch[idx] < attempt) {
                    epoch[idx] = attempt;
                    m.attacks[idx] = reference[i];
                } else if (m.attacks[idx] != reference[i])
                    break;
            }
        }
    }
}

}  // namespace

void init_bitboards() {
    for (Square s = 0; s < 64; ++s) SquareBB[s] = 1ULL << s;
    for (int k = 1; k < 256; ++k) MSBTable[k] = msb(Bitboard(k));
    MSBTable[0] = 0;

    for (int f = 0; f < 8; ++f) FileBB[f] = FileABB << f;
    for (int r = 0; r < 8; ++r) RankBB[r] = Rank1BB << (8 * r);
    for (int f = 0; f < 8; ++f) AdjacentFilesBB[f] = (f > 0 ? FileBB[f - 1] : 0) | (f < 7 ? FileBB[f + 1] : 0);
    for (int r = 0; r < 7; ++r) InFrontBB[BLACK][r + 1] = InFrontBB[BLACK][r] | RankBB[r];
    for (int r = 7; r > 0; --r) InFrontBB[WHITE][r - 1] = InFrontBB[WHITE][r] | RankBB[r];
    InFrontBB[WHITE][7] = InFrontBB[BLACK][0] = 0;

    for (int c = 0; c < 2; ++c)
        for (Square s = 0; s < 64; ++s) {
            const Bitboard ahead = InFrontBB[c][rank_of(s)];
            ForwardBB[c][s] = ahead & FileBB[file_of(s)];
            PawnAttackSpan[c][s] = ahead & AdjacentFilesBB[file_of(s)];
            PassedPawnMask[c][s] = ForwardBB[c][s] | PawnAttackSpan[c][s];
        }

    for (Square a = 0; a < 64; ++a)
        for (Square b = 0; b < 64; ++b) {
            SquareDistance[a][b] = std::max(std::abs(file_of(a) - file_of(b)), std::abs(rank_of(a) - rank_of(b)));
            if (a != b) DistanceRingBB[a][SquareDistance[a][b] - 1] |= SquareBB[b];
        }

    static const int steps[][9] = {{},
                                   {7, 9},
                                   {17, 15, 10, 6, -6, -10, -15, -17},
                                   {},
                                   {},
                                   {},
                                   {9, 7, -7, -9, 8, 1, -1, -8}};
    for (int c = 0; c < 2; ++c)
        for (int pt : {PAWN, KNIGHT, KING})
            for (Square s = 0; s < 64; ++s)
                for (int i = 0; steps[pt][i]; ++i) {
                    const Square to = s + (c == WHITE ? steps[pt][i] : -steps[pt][i]);
                    if (is_ok(to) && distance(s, to) < 3) StepAttacksBB[make_piece(Color(c), PieceType(pt))][s] |= SquareBB[to];
                }

    static const int RookDeltas[] = {8, 1, -8, -1};
    static const int BishopDeltas[] = {9, -7, -9, 7};
    init_magics(RookTable, RookMagics, RookDeltas);
    init_magics(BishopTable, BishopMagics, BishopDeltas);

    for (Square s1 = 0; s1 < 64; ++s1) {
        PseudoAttacks[KNIGHT][s1] = StepAttacksBB[make_piece(WHITE, KNIGHT)][s1];
        PseudoAttacks[KING][s1] = StepAttacksBB[make_piece(WHITE, KING)][s1];
        PseudoAttacks[BISHOP][s1] = bishop_attacks(s1, 0);
        PseudoAttacks[ROOK][s1] = rook_attacks(s1, 0);
        PseudoAttacks[QUEEN][s1] = PseudoAttacks[BISHOP][s1] | PseudoAttacks[ROOK][s1];

        for (PieceType pt : {BISHOP, ROOK})
            for (Square s2 = 0; s2 < 64; ++s2) {
                if (!(PseudoAttacks[pt][s1] & SquareBB[s2])) continue;
                LineBB[s1][s2] = (attacks_bb(pt, s1, 0) & attacks_bb(pt, s2, 0)) | SquareBB[s1] | SquareBB[s2];
                BetweenBB[s1][s2] = attacks_bb(pt, s1, SquareBB[s2]) & attacks_bb(pt, s2, SquareBB[s1]);
            }
    }
}

}  // namespace zel
