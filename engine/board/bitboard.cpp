/*
 * Builds the lookup tables behind move generation and evaluation: square, file and rank sets, pawn
 * masks, distances, step attacks, magic tables for sliding pieces, and the lines between squares.
 * init_bitboards fills them in dependency order, each stage reading the ones before it. For rooks
 * and bishops it calls init_magics, which uses the slow ray walk of sliding_attack as the
 * reference and finds for each square a multiplier that maps every relevant occupancy to a slot
 * with the right attack set. The tables are shared globals, so nothing may read them before that
 * pass has finished.
 */
#include "bitboard.h"

#include <algorithm>
#include <cstdlib>

namespace zel {

// Indexed by game phase, then by piece code: 1 to 6 are White's pieces, 9 to 14 Black's. Both
// colours hold the same positive values, so callers apply the sign. Kings and unused codes are 0.
Value PieceValue[PHASE_NB][PIECE_NB] = {
    {0, PawnValueMg, KnightValueMg, BishopValueMg, RookValueMg, QueenValueMg, 0, 0,
     0, PawnValueMg, KnightValueMg, BishopValueMg, RookValueMg, QueenValueMg, 0, 0},
    {0, PawnValueEg, KnightValueEg, BishopValueEg, RookValueEg, QueenValueEg, 0, 0,
     0, PawnValueEg, KnightValueEg, BishopValueEg, RookValueEg, QueenValueEg, 0, 0}};

// These arrays rely on starting out as zero, as globals do: some are built with |=, and others
// keep zero where no entry applies.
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

// The sizes are the exact sums of the slices over all squares. For rooks that is 4 corners of
// 4096, 24 other edge squares of 2048 and 36 inner squares of 1024, or 102400. Widening a mask
// would overrun the array.
Bitboard RookTable[102400];
Bitboard BishopTable[5248];

// Attacks found by walking each ray until it leaves the board or meets a piece
// (the blocker is included). Only used to build the magic tables.
Bitboard sliding_attack(const int deltas[4], Square sq, Bitboard occupied) {
    Bitboard attack = 0;
    // The distance test stops a ray that wraps around the board edge: from h1 (7) a step of +1
    // gives a2 (8), which is 7 files away, not 1. SquareDistance must therefore be filled before
    // this runs.
    for (int i = 0; i < 4; ++i)
        for (Square s = sq + deltas[i]; is_ok(s) && distance(s, s - deltas[i]) == 1; s += deltas[i]) {
            attack |= SquareBB[s];
            if (occupied & SquareBB[s]) break;
        }
    return attack;
}

// The magic numbers the seeded search below finds. They are tried first, which
// spares start-up most of the search; each is verified while its slice is filled,
// and the search takes over should one ever fail.
constexpr Bitboard RookMagicNumbers[SQUARE_NB] = {
    0x0a80004000801220ULL, 0x8040004010002008ULL, 0x2080200010008008ULL, 0x1100100008210004ULL,
    0xc200209084020008ULL, 0x2100010004000208ULL, 0x0400081000822421ULL, 0x0200010422048844ULL,
    0x0800800080400024ULL, 0x0001402000401000ULL, 0x3000801000802001ULL, 0x4400800800100083ULL,
    0x0904802402480080ULL, 0x4040800400020080ULL, 0x0018808042000100ULL, 0x4040800080004100ULL,
    0x0040048001458024ULL, 0x00a0004000205000ULL, 0x3100808010002000ULL, 0x4825010010000820ULL,
    0x5004808008000401ULL, 0x2024818004000a00ULL, 0x0005808002000100ULL, 0x2100060004806104ULL,
    0x0080400880008421ULL, 0x4062220600410280ULL, 0x010a004a00108022ULL, 0x0000100080080080ULL,
    0x0021000500080010ULL, 0x0044000202001008ULL, 0x0000100400080102ULL, 0xc020128200040545ULL,
    0x0080002000400040ULL, 0x0000804000802004ULL, 0x0000120022004080ULL, 0x010a386103001001ULL,
    0x9010080080800400ULL, 0x8440020080800400ULL, 0x0004228824001001ULL, 0x000000490a000084ULL,
    0x0080002000504000ULL, 0x200020005000c000ULL, 0x0012088020420010ULL, 0x0010010080080800ULL,
    0x0085001008010004ULL, 0x0002000204008080ULL, 0x0040413002040008ULL, 0x0000304081020004ULL,
    0x0080204000800080ULL, 0x3008804000290100ULL, 0x1010100080200080ULL, 0x2008100208028080ULL,
    0x5000850800910100ULL, 0x8402019004680200ULL, 0x0120911028020400ULL, 0x0000008044010200ULL,
    0x0020850200244012ULL, 0x0020850200244012ULL, 0x0000102001040841ULL, 0x140900040a100021ULL,
    0x000200282410a102ULL, 0x000200282410a102ULL, 0x000200282410a102ULL, 0x4048240043802106ULL};
constexpr Bitboard BishopMagicNumbers[SQUARE_NB] = {
    0x40106000a1160020ULL, 0x0020010250810120ULL, 0x2010010220280081ULL, 0x002806004050c040ULL,
    0x0002021018000000ULL, 0x2001112010000400ULL, 0x0881010120218080ULL, 0x1030820110010500ULL,
    0x0000120222042400ULL, 0x2000020404040044ULL, 0x8000480094208000ULL, 0x0003422a02000001ULL,
    0x000a220210100040ULL, 0x8004820202226000ULL, 0x0018234854100800ULL, 0x0100004042101040ULL,
    0x0004001004082820ULL, 0x0010000810010048ULL, 0x1014004208081300ULL, 0x2080818802044202ULL,
    0x0040880c00a00100ULL, 0x0080400200522010ULL, 0x0001000188180b04ULL, 0x0080249202020204ULL,
    0x1004400004100410ULL, 0x00013100a0022206ULL, 0x2148500001040080ULL, 0x4241080011004300ULL,
    0x4020848004002000ULL, 0x10101380d1004100ULL, 0x0008004422020284ULL, 0x01010a1041008080ULL,
    0x0808080400082121ULL, 0x0808080400082121ULL, 0x0091128200100c00ULL, 0x0202200802010104ULL,
    0x8c0a020200440085ULL, 0x01a0008080b10040ULL, 0x0889520080122800ULL, 0x100902022202010aULL,
    0x04081a0816002000ULL, 0x0000681208005000ULL, 0x8170840041008802ULL, 0x0a00004200810805ULL,
    0x0830404408210100ULL, 0x2602208106006102ULL, 0x1048300680802628ULL, 0x2602208106006102ULL,
    0x0602010120110040ULL, 0x0941010801043000ULL, 0x000040440a210428ULL, 0x0008240020880021ULL,
    0x0400002012048200ULL, 0x00ac102001210220ULL, 0x0220021002009900ULL, 0x84440c080a013080ULL,
    0x0001008044200440ULL, 0x0004c04410841000ULL, 0x2000500104011130ULL, 0x1a0c010011c20229ULL,
    0x0044800112202200ULL, 0x0434804908100424ULL, 0x0300404822c08200ULL, 0x48081010008a2a80ULL};

// Fills the magics and the attack table of one slider. For each square it lists every subset of
// the mask with its true attacks, then tries multipliers until no two subsets with different
// attacks share a slot.
void init_magics(Bitboard table[], Magic magics[], const int deltas[4], const Bitboard known[SQUARE_NB]) {
    // One seed per rank, with the generator restarted for each square, so the search gives the
    // same result on every start.
    static const uint64_t Seeds[RANK_NB] = {728, 10316, 55013, 32803, 12281, 15100, 16645, 255};
    Bitboard occupancy[4096], reference[4096];
    // attempt keeps counting across squares and is raised before each try, so the zeros in epoch,
    // and marks left by earlier squares, always read as stale.
    int epoch[4096] = {}, attempt = 0;
    Bitboard* slice = table;

    for (Square s = 0; s < 64; ++s) {
        // Board edges are not part of the mask unless the square itself is on them.
        const Bitboard edges = ((Rank1BB | Rank8BB) & ~rank_bb(s)) | ((FileABB | FileHBB) & ~file_bb(s));
        Magic& m = magics[s];
        m.mask = sliding_attack(deltas, s, 0) & ~edges;
        // The product's top popcount(mask) bits become the index. A rook on a1 has the mask a2-a7
        // and b1-g1, 12 bits, so the shift is 52 and the slice has 4096 slots, the most any square
        // needs and the size of the local arrays.
        m.shift = 64 - unsigned(popcount(m.mask));
        m.attacks = slice;

        int size = 0;
        Bitboard b = 0;
        // Steps through all subsets of the mask, from the empty set until it wraps back to it.
        // With mask 101 in binary, b runs 000, 001, 100, 101 and then 000 again.
        do {
            occupancy[size] = b;
            reference[size] = sliding_attack(deltas, s, b);
            ++size;
            b = (b - m.mask) & m.mask;
        } while (b);
        slice += size;

        Xorshift64Star rng(Seeds[rank_of(s)]);
        bool knownTried = false;
        // There is no increment here because the fill loop below reuses i. A clash leaves i below
        // size, which brings on the next candidate; only a complete fill ends the loop.
        for (int i = 0; i < size;) {
            // The stored number gets one try and bypasses the filter. Random candidates are
            // dropped early unless the top byte of mask times magic has at least 6 bits set, since
            // the index comes from the high bits.
            if (!knownTried) {
                m.magic = known[s];
                knownTried = true;
            } else
                do
                    m.magic = rng.sparse();
                while (popcount((m.magic * m.mask) >> 56) < 6);

            // A slot belongs to this attempt when its epoch matches, so the slice
            // never needs clearing between candidates.
            ++attempt;
            for (i = 0; i < size; ++i) {
                const unsigned idx = m.index(occupancy[i]);
                // A stale slot is claimed. A slot already claimed in this attempt is acceptable if
                // it holds the same attacks, because different occupancies may share a result;
                // otherwise the candidate fails.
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
    // Zero has no highest bit, and msb(0) would give 63 ^ 64 = 127, so the loop starts at 1 and
    // this entry is set by hand.
    MSBTable[0] = 0;

    for (int f = 0; f < 8; ++f) FileBB[f] = FileABB << f;
    for (int r = 0; r < 8; ++r) RankBB[r] = Rank1BB << (8 * r);
    for (int f = 0; f < 8; ++f) AdjacentFilesBB[f] = (f > 0 ? FileBB[f - 1] : 0) | (f < 7 ? FileBB[f + 1] : 0);
    // Each entry adds one rank to its neighbour's, starting from the zero at the player's last
    // rank. InFrontBB[BLACK][3] ends up as ranks 1 to 3, all that lies ahead of a black piece on
    // rank 4.
    for (int r = 0; r < 7; ++r) InFrontBB[BLACK][r + 1] = InFrontBB[BLACK][r] | RankBB[r];
    for (int r = 7; r > 0; --r) InFrontBB[WHITE][r - 1] = InFrontBB[WHITE][r] | RankBB[r];
    InFrontBB[WHITE][7] = InFrontBB[BLACK][0] = 0;

    for (int c = 0; c < 2; ++c)
        for (Square s = 0; s < 64; ++s) {
            const Bitboard ahead = InFrontBB[c][rank_of(s)];
            ForwardBB[c][s] = ahead & FileBB[file_of(s)];
            PawnAttackSpan[c][s] = ahead & AdjacentFilesBB[file_of(s)];
            // For a white pawn on e4 this is d5-d8, e5-e8 and f5-f8, the squares from which an
            // enemy pawn could block or capture it on its way.
            PassedPawnMask[c][s] = ForwardBB[c][s] | PawnAttackSpan[c][s];
        }

    for (Square a = 0; a < 64; ++a)
        for (Square b = 0; b < 64; ++b) {
            // Distance in king moves, the larger of the file and rank gaps: a1 to b3 is max(1, 2)
            // = 2.
            SquareDistance[a][b] = std::max(std::abs(file_of(a) - file_of(b)), std::abs(rank_of(a) - rank_of(b)));
            // Rings are stored at distance minus one, so index 0 holds the adjacent squares. The
            // square itself is skipped, as it would give index -1.
            if (a != b) DistanceRingBB[a][SquareDistance[a][b] - 1] |= SquareBB[b];
        }

    // Rows are indexed by piece type and end at the first 0. The king's eight steps need the ninth
    // column for that terminator; sliders have empty rows.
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
                    // Rejects steps that wrap around the edge: a knight step of +10 from h1 lands
                    // on b3, six files away. The limit is 3 because a true knight move has
                    // distance 2.
                    if (is_ok(to) && distance(s, to) < 3) StepAttacksBB[make_piece(Color(c), PieceType(pt))][s] |= SquareBB[to];
                }

    static const int RookDeltas[] = {8, 1, -8, -1};
    static const int BishopDeltas[] = {9, -7, -9, 7};
    init_magics(RookTable, RookMagics, RookDeltas, RookMagicNumbers);
    init_magics(BishopTable, BishopMagics, BishopDeltas, BishopMagicNumbers);

    for (Square s1 = 0; s1 < 64; ++s1) {
        // White's rows serve both colours here, since knight and king steps are symmetric. Pawns
        // are not, so their attacks stay in StepAttacksBB.
        PseudoAttacks[KNIGHT][s1] = StepAttacksBB[make_piece(WHITE, KNIGHT)][s1];
        PseudoAttacks[KING][s1] = StepAttacksBB[make_piece(WHITE, KING)][s1];
        PseudoAttacks[BISHOP][s1] = bishop_attacks(s1, 0);
        PseudoAttacks[ROOK][s1] = rook_attacks(s1, 0);
        PseudoAttacks[QUEEN][s1] = PseudoAttacks[BISHOP][s1] | PseudoAttacks[ROOK][s1];

        for (PieceType pt : {BISHOP, ROOK})
            for (Square s2 = 0; s2 < 64; ++s2) {
                // Squares that share no line keep zero in both tables, which is how aligned()
                // comes out false for them.
                if (!(PseudoAttacks[pt][s1] & SquareBB[s2])) continue;
                // Empty-board attacks from both ends meet on the whole line, edge to edge, but
                // miss the two squares themselves, so those are added.
                LineBB[s1][s2] = (attacks_bb(pt, s1, 0) & attacks_bb(pt, s2, 0)) | SquareBB[s1] | SquareBB[s2];
                // With each square blocking the other's rays, only the gap is common to both: for
                // c1 and f1 that is d1 and e1, and for neighbours it is empty.
                BetweenBB[s1][s2] = attacks_bb(pt, s1, SquareBB[s2]) & attacks_bb(pt, s2, SquareBB[s1]);
            }
    }
}

}  // namespace zel
