#include "pawns.h"

#include <algorithm>

namespace zel {

namespace {

#define S(mg, eg) make_score(mg, eg)

// Penalties, by file a to h where indexed by file; [opposed] by an enemy pawn in front.
constexpr PackedScore Isolated[2][FILE_NB] = {
    {S(37, 45), S(54, 52), S(60, 52), S(60, 52), S(60, 52), S(60, 52), S(54, 52), S(37, 45)},
    {S(25, 30), S(36, 35), S(40, 35), S(40, 35), S(40, 35), S(40, 35), S(36, 35), S(25, 30)}};
constexpr PackedScore Backward[2] = {S(67, 42), S(49, 24)};
constexpr PackedScore Unsupported = S(17, 8);
// Divided by the rank distance to the frontmost pawn on the same file.
constexpr PackedScore Doubled[FILE_NB] = {S(13, 43), S(20, 48), S(23, 48), S(23, 48),
                                          S(23, 48), S(23, 48), S(20, 48), S(13, 43)};

// Bonuses: a pawn that attacks enemy pawns (by relative rank), and central squares
// on the enemy half attacked twice by own pawns.
constexpr PackedScore Lever[RANK_NB] = {S(0, 0), S(0, 0), S(0, 0), S(0, 0), S(20, 20), S(40, 40), S(0, 0), S(0, 0)};
constexpr PackedScore CentreBind = S(8, 0);

// Connected[opposed][phalanx][apex = more than one supporter][relative rank], built from these seeds.
constexpr int ConnectedSeed[RANK_NB] = {0, 6, 15, 10, 57, 75, 135, 258};
PackedScore Connected[2][2][2][RANK_NB];

// King shelter: weakness of the own pawn by its relative rank, and danger of the
// enemy pawn storming that file; [d] = distance of the file from the nearer edge.
constexpr Value MaxShelter = 130;
// Rank 0 stands for a file without an own pawn, as no pawn can be on that rank.
constexpr Value ShelterWeakness[4][RANK_NB] = {{48, 10, 13, 25, 43, 44, 49, 0},
                                               {60, 0, 14, 38, 44, 51, 52, 0},
                                               {50, 3, 27, 39, 38, 46, 50, 0},
                                               {40, 5, 22, 34, 43, 45, 59, 0}};

// The values index the first dimension of StormDanger, so their order must match its four blocks.
enum StormKind { NoOwnPawn, Unblocked, BlockedByPawn, BlockedByKing };
// Each row lists five ranks and the rest are zero, so enemy pawns on relative rank 5 or beyond add
// no danger. Negative entries raise the safety: an edge pawn stopped right in front of the king
// shields it.
constexpr Value StormDanger[4][4][RANK_NB] = {
    {{0, 33, 67, 19, 16}, {0, 28, 69, 18, 11}, {0, 21, 57, 21, 13}, {0, 34, 62, 28, 16}},
    {{10, 21, 50, 28, 10}, {11, 10, 49, 20, 7}, {11, 19, 51, 18, 9}, {14, 9, 54, 21, 13}},
    {{0, 0, 37, 7, 1}, {0, 0, 75, 15, 2}, {0, 0, 80, 11, 2}, {0, 0, 83, 12, 6}},
    {{0, -141, -140, 28, 15}, {0, 29, 70, 19, 9}, {0, 32, 71, 24, 16}, {0, 30, 63, 25, 9}}};

#undef S

// The two halves are divided separately, because dividing the packed number as a whole would mix
// them.
PackedScore score_div(PackedScore s, int d) { return make_score(mg_value(s) / d, eg_value(s) / d); }

template <Color Us>
PackedScore evaluate_pawns(const Position& pos, PawnHashEntry& e) {
    constexpr Color Them = ~Us;
    constexpr int Up = pawn_push(Us);

    const Bitboard ourPawns = pos.pieces(Us, PAWN);
    const Bitboard theirPawns = pos.pieces(Them, PAWN);
    PackedScore score = 0;

    e.pawnAttacks[Us] = pawn_attacks_bb<Us>(ourPawns);
    e.pawnsOnSquares[Us][BLACK] = uint8_t(popcount(ourPawns & DarkSquares));
    e.pawnsOnSquares[Us][WHITE] = uint8_t(popcount(ourPawns & ~DarkSquares));

    const Square* pl = pos.squares(Us, PAWN);
    for (Square s; (s = *pl) != SQ_NONE; ++pl) {
        const int f = file_of(s);
        // The mask starts at 0xFF in pawn_probe, so after the loop the bits still set are the
        // files without an own pawn.
        e.semiOpenFiles[Us] &= uint8_t(~(1 << f));
        e.pawnAttackSpan[Us] |= PawnAttackSpan[Us][s];

        const Bitboard neighbours = ourPawns & AdjacentFilesBB[f];
        const Bitboard doubled = ourPawns & ForwardBB[Us][s];
        const bool opposed = theirPawns & ForwardBB[Us][s];
        const bool passed = !(theirPawns & PassedPawnMask[Us][s]);
        const Bitboard lever = theirPawns & pawn_attacks(Us, s);
        const Bitboard phalanx = neighbours & rank_bb(s);
        const Bitboard supported = neighbours & rank_bb(s - Up);
        const bool connected = supported | phalanx;
        const bool isolated = !neighbours;

        // Backward: it cannot advance safely and no own pawn behind can come to support it.
        bool backward = false;
        // These tests also guarantee that an own neighbour stands ahead, which backmost_sq below
        // needs, as it must not get an empty set.
        if (!(passed || isolated || lever || connected) && !(ourPawns & PawnAttackSpan[Them][s]) &&
            relative_rank_of(Us, s) < 4) {
            // Neighbours exist and none is behind or beside, so the span holds a pawn.
            Bitboard b = PawnAttackSpan[Us][s] & (ourPawns | theirPawns);
            // Keeps the span squares on the nearest rank that holds a pawn; an enemy pawn there or
            // one rank further on makes this pawn backward. With white pawns on d3 and e4 and a
            // black pawn on c5, the nearest rank is the fourth, c5 lies one beyond, and d3 is
            // backward.
            b = PawnAttackSpan[Us][s] & rank_bb(backmost_sq(Us, b));
            backward = (b | (Us == WHITE ? b << 8 : b >> 8)) & theirPawns;
        }

        // Only the frontmost pawn of a file is recorded as passed.
        if (passed && !doubled) e.passedPawns[Us] |= square_bb(s);

        // At most one of these penalties applies. A pawn with only a neighbour beside it is still
        // unsupported, so it takes that penalty as well as the connected bonus below.
        if (isolated)
            score = score_sub(score, Isolated[opposed][f]);
        else if (backward)
            score = score_sub(score, Backward[opposed]);
        else if (!supported)
            score = score_sub(score, Unsupported);

        if (connected)
            score = score_add(score, Connected[opposed][phalanx != 0][more_than_one(supported)][relative_rank_of(Us, s)]);

        if (doubled) {
            // At least 1, since the other pawn is strictly ahead on the file. For pawns on e2 and
            // e4 the distance is 2, so e2 costs (23, 48) / 2 = (11, 24) and e4 nothing.
            const int d = std::abs(rank_of(s) - rank_of(frontmost_sq(Us, doubled)));
            score = score_sub(score, score_div(Doubled[f], d));
        }

        if (lever) score = score_add(score, Lever[relative_rank_of(Us, s)]);
    }

    // Distance between the outermost files with own pawns: pawns on b and g give 6 - 1 = 5. The
    // test for zero keeps msb and lsb from an empty set.
    const int files = ~e.semiOpenFiles[Us] & 0xFF;
    e.pawnFileSpan[Us] = uint8_t(files ? msb(Bitboard(files)) - lsb(Bitboard(files)) : 0);

    // Centre squares of the enemy half held by two pawns at once.
    constexpr Bitboard CentreFiles = FileABB << 3 | FileABB << 4;
    constexpr Bitboard EnemyHalf = Us == WHITE ? (Rank1BB << 32 | Rank1BB << 40 | Rank1BB << 48)
                                               : (Rank1BB << 24 | Rank1BB << 16 | Rank1BB << 8);
    const Bitboard doubleAttacks = Us == WHITE ? shift<NORTH_WEST>(ourPawns) & shift<NORTH_EAST>(ourPawns)
                                               : shift<SOUTH_WEST>(ourPawns) & shift<SOUTH_EAST>(ourPawns);
    score = score_add(score, score_mul(CentreBind, popcount(doubleAttacks & CentreFiles & EnemyHalf)));

    return score;
}

// Shelter of the king on ksq: own pawns in front of it, enemy pawns storming.
template <Color Us>
Value shelter_storm(const Position& pos, Square ksq) {
    constexpr Color Them = ~Us;
    // Pawns behind the king are ignored, both as shelter and as storm.
    const Bitboard b = pos.pieces(PAWN) & (InFrontBB[Us][rank_of(ksq)] | rank_bb(ksq));
    const Bitboard ourPawns = b & pos.pieces(Us);
    const Bitboard theirPawns = b & pos.pieces(Them);
    const int kingRank = relative_rank_of(Us, ksq);

    Value safety = MaxShelter;
    // Clamped so that a king on the a or h file is still judged on three files.
    const int centre = std::clamp(file_of(ksq), 1, 6);
    for (int f = centre - 1; f <= centre + 1; ++f) {
        Bitboard fb = ourPawns & FileBB[f];
        const int ownRank = fb ? relative_rank_of(Us, backmost_sq(Us, fb)) : 0;
        fb = theirPawns & FileBB[f];
        const int enemyRank = fb ? relative_rank_of(Us, frontmost_sq(Them, fb)) : 0;
        const int d = std::min(f, 7 - f);

        // The king's own blockade is tested first, so it wins even when the file has no own pawn.
        const StormKind kind = f == file_of(ksq) && enemyRank == kingRank + 1 ? BlockedByKing
                               : ownRank == 0                                  ? NoOwnPawn
                               : enemyRank == ownRank + 1                      ? BlockedByPawn
                                                                               : Unblocked;
        // A king on g1 behind f2, g2 and h2, with no enemy pawns on those files, loses 3 + 11, 0 +
        // 11 and 10 + 10, which leaves 130 - 45 = 85.
        safety -= ShelterWeakness[d][ownRank] + StormDanger[kind][d][enemyRank];
    }
    return safety;
}

template <Color Us>
PackedScore king_safety_of(const Position& pos, Square ksq) {
    // Distance to the nearest own pawn (none stands on the king's square): the first ring
    // around the king that holds one.
    int minKingPawnDistance = 0;
    if (const Bitboard pawns = pos.pieces(Us, PAWN))
        while (!(DistanceRingBB[ksq][minKingPawnDistance++] & pawns)) {}

    if (relative_rank_of(Us, ksq) >= 4) return make_score(0, -16 * minKingPawnDistance);

    Value bonus = shelter_storm<Us>(pos, ksq);
    // A king that may still castle is as safe as the better of its castled squares.
    if (pos.can_castle(Us == WHITE ? WHITE_OO : BLACK_OO))
        bonus = std::max(bonus, shelter_storm<Us>(pos, relative_square(Us, 6)));
    if (pos.can_castle(Us == WHITE ? WHITE_OOO : BLACK_OOO))
        bonus = std::max(bonus, shelter_storm<Us>(pos, relative_square(Us, 2)));
    return make_score(bonus, -16 * minKingPawnDistance);
}

}  // namespace

void init_pawns() {
    for (int opposed = 0; opposed <= 1; ++opposed)
        for (int phalanx = 0; phalanx <= 1; ++phalanx)
            for (int apex = 0; apex <= 1; ++apex)
                for (int r = 0; r < RANK_NB; ++r) {
                    // No pawn stands on these ranks, and skipping rank 7 keeps the r + 1 below
                    // inside the seed table.
                    if (r == 0 || r == 7) {
                        Connected[opposed][phalanx][apex][r] = 0;
                        continue;
                    }
                    // For rank 3 in a phalanx, 10 + (57 - 10) / 2 = 33, stored as (74, 49) when
                    // unopposed; opposed, it halves to 16 and gives (36, 24).
                    int v = ConnectedSeed[r] + (phalanx ? (ConnectedSeed[r + 1] - ConnectedSeed[r]) / 2 : 0);
                    v >>= opposed;
                    v += apex ? v / 2 : 0;
                    Connected[opposed][phalanx][apex][r] = make_score(9 * v / 4, 3 * v / 2);
                }
}

PawnHashEntry* pawn_compute(const Position& pos, PawnHashEntry* e) {
    const ZobristKey key = pos.pawn_key();
    *e = PawnHashEntry{};
    e->key = key;
    for (auto& squares : e->shelterKingSquare) squares[0] = squares[1] = uint8_t(SQ_NONE);
    e->semiOpenFiles[WHITE] = e->semiOpenFiles[BLACK] = 0xFF;
    e->score = score_sub(evaluate_pawns<WHITE>(pos, *e), evaluate_pawns<BLACK>(pos, *e));
    e->fileAsymmetry = uint8_t(popcount(Bitboard(e->semiOpenFiles[WHITE] ^ e->semiOpenFiles[BLACK])));
    return e;
}

PackedScore king_safety(PawnHashEntry& entry, const Position& pos, Color us, Square ksq) {
    const PackedScore score = us == WHITE ? king_safety_of<WHITE>(pos, ksq) : king_safety_of<BLACK>(pos, ksq);
    entry.shelterKingSquare[us][1] = entry.shelterKingSquare[us][0];
    entry.shelterCastlingRights[us][1] = entry.shelterCastlingRights[us][0];
    entry.cachedShelter[us][1] = entry.cachedShelter[us][0];
    entry.shelterKingSquare[us][0] = uint8_t(ksq);
    entry.shelterCastlingRights[us][0] =
        uint8_t(pos.castling_rights() & (us == WHITE ? WHITE_OO | WHITE_OOO : BLACK_OO | BLACK_OOO));
    entry.cachedShelter[us][0] = score;
    return score;
}

}  // namespace zel
