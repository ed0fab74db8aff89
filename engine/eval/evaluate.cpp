/*
 * Scores a position by adding packed (middlegame, endgame) terms from White's side, blending the
 * two halves by game phase and turning the result towards the side to move. A material entry with
 * its own endgame evaluation ends the work at once. Otherwise the pawn entry and the kings seed
 * the attack maps in EvalAttackInfo, and the piece pass completes them while counting mobility and
 * king attackers. King safety, threats, passed pawns and space read those maps, so they have to
 * run after the piece pass of both colours. init_eval must have run before the first evaluation,
 * because it fills the king-danger table.
 */
#include "evaluate.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "material.h"
#include "pawns.h"
#include "core/options.h"
#include "core/personality.h"

namespace zel {

namespace {

#define S(mg, eg) make_score(mg, eg)

// --- Weights, (middlegame, endgame) -------------------------------------------------

// MobilityBonus[knight, bishop, rook, queen][attacked squares in the mobility area].
// The queen's last entry (27 squares) is deliberately zero.
constexpr PackedScore MobilityBonus[4][28] = {
    {S(-76, -76), S(-57, -54), S(-10, -26), S(-3, -10), S(6, 5), S(15, 11), S(22, 26), S(30, 28), S(42, 35)},
    {S(-49, -58), S(-22, -19), S(15, -2), S(26, 12), S(37, 22), S(51, 42), S(54, 54), S(63, 58), S(65, 63),
     S(71, 70), S(79, 74), S(81, 86), S(92, 90), S(105, 100)},
    {S(-57, -78), S(-26, -18), S(-11, 26), S(-5, 55), S(-4, 70), S(-1, 81), S(8, 109), S(14, 120), S(21, 128),
     S(23, 143), S(31, 154), S(32, 160), S(43, 165), S(49, 168), S(59, 169)},
    {S(-41, -35), S(-26, -12), S(2, 7),     S(4, 19),    S(14, 37),   S(24, 55),   S(25, 62),
     S(40, 76),   S(43, 79),   S(47, 87),   S(54, 94),   S(56, 102),  S(60, 111),  S(70, 116),
     S(72, 118),  S(73, 122),  S(75, 128),  S(77, 130),  S(85, 133),  S(94, 136),  S(99, 140),
     S(108, 157), S(112, 158), S(115, 165), S(120, 175), S(125, 185), S(130, 205), S(0, 0)}};

// Minor pieces: [bishop][defended by an own pawn].
constexpr PackedScore Outpost[2][2] = {{S(42, 11), S(63, 17)}, {S(18, 5), S(27, 8)}};
constexpr PackedScore ReachableOutpost[2][2] = {{S(21, 5), S(31, 8)}, {S(8, 2), S(13, 4)}};
constexpr PackedScore MinorBehindPawn = S(16, 0);
constexpr PackedScore BishopPawns = S(8, 12);      // per own pawn on the bishop's colour
constexpr PackedScore CorneredBishop = S(50, 50);  // Chess960 only

// Rooks.
constexpr PackedScore RookOnPawn = S(7, 27);
constexpr PackedScore RookOnFile[2] = {S(19, 10), S(43, 21)};  // semi-open, open
constexpr PackedScore TrappedRook = S(92, 0);

// King danger.
constexpr PackedScore SafeCheck = S(20, 20);
// Pawns weigh 0 here although init_attack_info counts them as attackers. The product of count and
// weight in evaluate_king therefore stays 0 until a piece reaches the king zone.
constexpr int KingAttackWeights[PIECE_TYPE_NB] = {0, 0, 7, 5, 4, 1, 0};
constexpr int QueenCheck = 45, RookCheck = 40, BishopCheck = 6, KnightCheck = 12;
// Filled by init_eval and only read afterwards. Until then it holds zeros, and king danger would
// silently cost nothing.
PackedScore KingDangerTable[400];

// Threats, by the type of the attacked piece.
constexpr PackedScore ThreatByHangingPawn = S(60, 50);
constexpr PackedScore ThreatBySafePawn[PIECE_TYPE_NB] = {0, 0, S(160, 120), S(120, 110), S(200, 200), S(190, 200), 0};
constexpr PackedScore ThreatByMinor[PIECE_TYPE_NB] = {0, S(0, 33), S(45, 43), S(46, 47), S(72, 107), S(48, 118), 0};
constexpr PackedScore ThreatByRook[PIECE_TYPE_NB] = {0, S(0, 25), S(40, 62), S(40, 59), S(0, 34), S(35, 48), 0};
// eval_settings multiplies these by the hanging fear once, so an evaluation receives a ready
// packed score.
constexpr int HangingMg = 70, HangingEg = 40;  // times the personality's hanging fear
constexpr PackedScore ThreatByKing[2] = {S(3, 62), S(9, 138)};
constexpr PackedScore PawnPushThreat = S(31, 19);

// Passed pawns: by relative rank - 2 and by file.
constexpr int PassedRank[PHASE_NB][6] = {{0, 1, 34, 90, 214, 328}, {7, 14, 37, 63, 134, 189}};
constexpr PackedScore PassedFile[FILE_NB] = {S(12, 10), S(3, 10), S(0, -8), S(-28, -12),
                                             S(-28, -12), S(0, -8), S(3, 10), S(12, 10)};
// Multiplied by a rank index that starts at 0, so a pawn on the sixth rank earns 5 * 20 = 100 in
// the endgame half.
constexpr PackedScore Unstoppable = S(0, 20);  // per rank index, pawn endings only

constexpr Value Tempo = 20;

#undef S

constexpr Bitboard Rank2BB = Rank1BB << 8, Rank3BB = Rank1BB << 16, Rank4BB = Rank1BB << 24;
constexpr Bitboard Rank5BB = Rank1BB << 32, Rank6BB = Rank1BB << 40, Rank7BB = Rank1BB << 48;
constexpr Bitboard CenterFilesCF = (FileABB << 2) | (FileABB << 3) | (FileABB << 4) | (FileABB << 5);

// --- Helpers ----------------------------------------------------------------------

PackedScore scaled(PackedScore s, double factor) {
    // The halves are scaled apart and truncated towards zero: factor 0.5 turns -15 into -7.
    return make_score(int(mg_value(s) * factor), int(eg_value(s) * factor));
}

// Scratch state of one evaluation, on the caller's stack. Index 0 of attackedBy is
// "all pieces".
struct EvalAttackInfo {
    const MaterialHashEntry* me;
    PawnHashEntry* pe;
    // The ALL entry is a running union. It starts with king and pawn attacks and is complete only
    // after the queens have been evaluated.
    Bitboard attackedBy[COLOR_NB][PIECE_TYPE_NB];
    // Indexed by the colour of the king under attack, whereas the three attacker counters below
    // are indexed by the attacking colour.
    Bitboard kingZone[COLOR_NB];
    Bitboard mobilityZone[COLOR_NB];
    Bitboard pinned[COLOR_NB];
    int kingAttackerCount[COLOR_NB];
    int kingAttackerWeight[COLOR_NB];
    int kingZoneAttacks[COLOR_NB];
    // Kept apart from the piece scores so that the personality's mobility weight can be applied to
    // it alone.
    PackedScore mobility[COLOR_NB];
};

constexpr int ALL = 0;

template <Color Us>
constexpr Direction up() {
    return Us == WHITE ? NORTH : SOUTH;
}

// King zones, attacker counts from pawns and the mobility area of one side.
template <Color Us>
void init_attack_info(const Position& pos, EvalAttackInfo& ei) {
    constexpr Color Them = ~Us;
    constexpr Bitboard LowRanks = Us == WHITE ? Rank2BB | Rank3BB : Rank7BB | Rank6BB;

    // With less than a queen's worth of pieces the enemy king gets an empty zone. No piece can
    // then register as an attacker, the count stays 0 and evaluate_king skips its danger part.
    if (pos.non_pawn_material(Us) >= QueenValueMg) {
        const Bitboard k = ei.attackedBy[Them][KING];
        // The ring around the king grows by one rank towards the attacker. For a black king on g8
        // that is f8, h8, f7, g7 and h7 plus f6, g6 and h6.
        ei.kingZone[Them] = k | (Us == WHITE ? k >> 8 : k << 8);
        // Counts squares next to the king that pawns attack, not the pawns themselves.
        ei.kingAttackerCount[Us] = popcount(k & ei.attackedBy[Us][PAWN]);
        ei.kingAttackerWeight[Us] = ei.kingZoneAttacks[Us] = 0;
    } else {
        ei.kingZone[Them] = 0;
        ei.kingAttackerCount[Us] = 0;
    }

    // Blocked or undeveloped pawns, the king and squares held by enemy pawns are no mobility.
    const Bitboard blocked = Us == WHITE ? pos.pieces() >> 8 : pos.pieces() << 8;
    // A pawn is left out of the mobility area when something stands directly in front of it or it
    // is still on its second or third rank. Squares of other own pieces, the king excepted, remain
    // in the area, so protecting them counts as mobility.
    const Bitboard lowPawns = pos.pieces(Us, PAWN) & (blocked | LowRanks);
    ei.mobilityZone[Us] = ~(lowPawns | square_bb(pos.king_square(Us)) | ei.attackedBy[Them][PAWN]);
}

// Files between the board edge and the king on one side: is any of them semi-open?
bool semi_open_side(const PawnHashEntry& pe, Color c, int kingFile, bool leftSide) {
    // Bit 0 is the a-file. For a king on the g-file (6) the left mask is 63, files a to f, and the
    // right mask is 128, the h-file. A king on the edge gives an empty mask on that side, hence
    // false.
    const int mask = leftSide ? (1 << kingFile) - 1 : 0xFF & ~((2 << kingFile) - 1);
    return pe.semiOpenFiles[c] & mask;
}

// Returns the placement score of one kind of piece and leaves the rest in ei: attack maps, king
// attackers and mobility. The queen version reads the enemy's knight, bishop and rook maps, so
// those kinds must be done for both colours first.
template <Color Us, PieceType Pt>
PackedScore evaluate_pieces(const Position& pos, EvalAttackInfo& ei) {
    constexpr Color Them = ~Us;
    constexpr Bitboard OutpostRanks = Us == WHITE ? Rank4BB | Rank5BB | Rank6BB : Rank5BB | Rank4BB | Rank3BB;
    const PawnHashEntry& pe = *ei.pe;
    PackedScore score = 0;

    // What stays the same for every piece of the kind. Sums and unions do not depend on
    // the order the pieces are visited in.
    const Bitboard pinned = ei.pinned[Us];
    const Bitboard ownPawnAttacks = ei.attackedBy[Us][PAWN];
    const Bitboard kingZone = ei.kingZone[Them];
    Bitboard area = ei.mobilityZone[Us];
    if (Pt == QUEEN) area &= ~(ei.attackedBy[Them][KNIGHT] | ei.attackedBy[Them][BISHOP] | ei.attackedBy[Them][ROOK]);
    // Squares on the side's fourth to sixth ranks that lie outside the enemy's pawnAttackSpan.
    const Bitboard outposts = OutpostRanks & ~pe.pawnAttackSpan[Them];
    Bitboard attacked = 0;
    PackedScore mobility = 0;

    const Square* pl = pos.squares(Us, Pt);
    // The piece list ends with SQ_NONE, so a side without this kind adds nothing.
    for (Square s; (s = *pl) != SQ_NONE; ++pl) {
        // X-rays through own sliders of the same direction count as attacks.
        Bitboard b = Pt == BISHOP ? bishop_attacks(s, pos.pieces() ^ pos.pieces(Us, QUEEN))
                     : Pt == ROOK ? rook_attacks(s, pos.pieces() ^ pos.pieces(Us, ROOK, QUEEN))
                                  : attacks_bb(Pt, s, pos.pieces());
        // A pinned piece keeps only the attacks along the line through its king. A pinned knight
        // is left with none, since no knight move stays on a line. The cut comes before the maps,
        // king attacks and mobility are updated, so it affects them all.
        if ((pinned >> s) & 1) b &= LineBB[pos.king_square(Us)][s];

        attacked |= b;

        if (b & kingZone) {
            ei.kingAttackerCount[Us]++;
            ei.kingAttackerWeight[Us] += KingAttackWeights[Pt];
            // The test above uses the extended zone, but this counts squares of the inner ring
            // only. A piece that reaches just the extra rank adds to the count and weight and
            // contributes 0 here.
            ei.kingZoneAttacks[Us] += popcount(b & ei.attackedBy[Them][KING]);
        }

        // Also the index into MobilityBonus, whose rows are as long as the largest attack set
        // needs: a queen's 27 squares use the last of 28 entries.
        const int mob = popcount(b & area);
        mobility = score_add(mobility, MobilityBonus[Pt - KNIGHT][mob]);

        if constexpr (Pt == KNIGHT || Pt == BISHOP) {
            // The two outpost bonuses exclude each other: a piece already standing on an outpost
            // gets nothing for others it could reach.
            if ((outposts >> s) & 1)
                score = score_add(score, Outpost[Pt == BISHOP][(ownPawnAttacks >> s) & 1]);
            else if (const Bitboard reach = b & outposts & ~pos.pieces(Us))
                score = score_add(score, ReachableOutpost[Pt == BISHOP][(ownPawnAttacks & reach) != 0]);

            // A pawn of either colour counts. The rank test comes first and also keeps the square
            // in front on the board, so the shift stays within 64 bits.
            if (relative_rank_of(Us, s) < 4 && ((pos.pieces(PAWN) >> (s + pawn_push(Us))) & 1))
                score = score_add(score, MinorBehindPawn);

            if constexpr (Pt == BISHOP) {
                score = score_sub(score, score_mul(BishopPawns, pe.pawns_on_same_color_squares(Us, s)));

                // A Chess960 bishop in its corner, shut in by an own pawn.
                if (pos.is_chess960() && (s == relative_square(Us, 0) || s == relative_square(Us, 7))) {
                    // The diagonal step out of the corner: a1 looks at b2, h1 at g2.
                    const int d = pawn_push(Us) + (file_of(s) == 0 ? EAST : WEST);
                    const Piece ownPawn = make_piece(Us, PAWN);
                    // The cost depends on how firmly the pawn is stuck. For a bishop on a1 with a
                    // pawn on b2 it is 200 when b3 is occupied, 100 when b3 is empty but c3 holds
                    // another own pawn, and 50 otherwise.
                    if (pos.piece_on(s + d) == ownPawn)
                        score = score_sub(score, !pos.empty(s + d + pawn_push(Us)) ? score_mul(CorneredBishop, 4)
                                                 : pos.piece_on(s + 2 * d) == ownPawn
                                                     ? score_mul(CorneredBishop, 2)
                                                     : CorneredBishop);
                }
            }
        }

        if constexpr (Pt == ROOK) {
            // Uses attacks on an empty board, so enemy pawns on the rook's rank or file count even
            // with pieces in between.
            if (relative_rank_of(Us, s) >= 4)
                score = score_add(score, score_mul(RookOnPawn, popcount(pos.pieces(Them, PAWN) & PseudoAttacks[ROOK][s])));

            if (pe.semi_open(Us, file_of(s)))
                score = score_add(score, RookOnFile[pe.semi_open(Them, file_of(s))]);
            else if (mob <= 3) {
                // Shut in by its own uncastled king, with no open file on that side.
                const Square ksq = pos.king_square(Us);
                const int kf = file_of(ksq);
                // The rook must stand on the side of the king that has the nearer edge: with the
                // king on g1 a rook on h1 qualifies and one on a1 does not.
                if (((file_of(s) < kf) == (kf < 4)) &&
                    (rank_of(ksq) == rank_of(s) || relative_rank_of(Us, ksq) == 0) &&
                    !semi_open_side(pe, Us, kf, file_of(s) < kf)) {
                    const bool canCastle = pos.can_castle(Us == WHITE ? WHITE_OO | WHITE_OOO : BLACK_OO | BLACK_OOO);
                    // The penalty shrinks with each free square and doubles once no castling right
                    // is left. With two squares it is 92 - 44 = 48, or 96 without castling.
                    score = score_sub(score, score_mul(score_sub(TrappedRook, make_score(22 * mob, 0)), 1 + !canCastle));
                }
            }
        }
    }
    ei.attackedBy[Us][Pt] |= attacked;
    ei.attackedBy[Us][ALL] |= attacked;
    ei.mobility[Us] = score_add(ei.mobility[Us], mobility);
    return score;
}

template <Color Us>
PackedScore evaluate_king(const Position& pos, EvalAttackInfo& ei) {
    constexpr Color Them = ~Us;
    const Square ksq = pos.king_square(Us);
    // The middlegame half of this score is used again below, where a good shelter lowers the
    // danger.
    PackedScore score = king_safety_cached(*ei.pe, pos, Us);

    if (ei.kingAttackerCount[Them]) {
        // Squares next to the king that only the king defends.
        const Bitboard undefended =
            ei.attackedBy[Them][ALL] & ei.attackedBy[Us][KING] &
            ~(ei.attackedBy[Us][PAWN] | ei.attackedBy[Us][KNIGHT] | ei.attackedBy[Us][BISHOP] |
              ei.attackedBy[Us][ROOK] | ei.attackedBy[Us][QUEEN]);

        // Danger is an index into KingDangerTable, not a score. Two attackers weighing 7 and 4
        // give 22, three ring attacks 27, one undefended square 27 and a shelter of 80 takes off
        // 10: 66, which the table turns into 141.
        int danger = std::min(ei.kingAttackerCount[Them] * ei.kingAttackerWeight[Them], 72) +
                     9 * ei.kingZoneAttacks[Them] + 27 * popcount(undefended) + 11 * (ei.pinned[Us] != 0) -
                     64 * (pos.count(Them, QUEEN) == 0) - mg_value(score) / 8;

        // Queen contact checks that another piece supports.
        Bitboard b = undefended & ei.attackedBy[Them][QUEEN] & ~pos.pieces(Them);
        // The ALL map cannot be used for support, because it contains the queen's own attacks and
        // would approve every square.
        b &= ei.attackedBy[Them][PAWN] | ei.attackedBy[Them][KNIGHT] | ei.attackedBy[Them][BISHOP] |
             ei.attackedBy[Them][ROOK] | ei.attackedBy[Them][KING];
        danger += 80 * popcount(b);

        // Safe distance checks, by kind.
        const Bitboard safe = ~(pos.pieces(Them) | ei.attackedBy[Us][ALL]);
        // Looking outwards from the king finds the empty or capturable squares from which a slider
        // would give check.
        const Bitboard rookLines = rook_attacks(ksq, pos.pieces()) & safe;
        const Bitboard bishopLines = bishop_attacks(ksq, pos.pieces()) & safe;
        const Bitboard checks[4] = {(rookLines | bishopLines) & ei.attackedBy[Them][QUEEN],
                                    rookLines & ei.attackedBy[Them][ROOK], bishopLines & ei.attackedBy[Them][BISHOP],
                                    PseudoAttacks[KNIGHT][ksq] & ei.attackedBy[Them][KNIGHT] & safe};
        constexpr int CheckWeight[4] = {QueenCheck, RookCheck, BishopCheck, KnightCheck};
        // Danger grows with the number of checking squares, while SafeCheck is taken off once per
        // kind. A square open to both queen and rook counts for both.
        for (int i = 0; i < 4; ++i)
            if (checks[i]) {
                danger += CheckWeight[i] * popcount(checks[i]);
                score = score_sub(score, SafeCheck);
            }

        // The index can drop below 0, for instance when the attacker has no queen, and can exceed
        // the table, so it is clamped to its 400 entries.
        score = score_sub(score, KingDangerTable[std::clamp(danger, 0, 399)]);
    }
    return score;
}

template <Color Us>
PackedScore evaluate_threats(const Position& pos, const EvalAttackInfo& ei, PackedScore hanging) {
    constexpr Color Them = ~Us;
    constexpr Direction Up = up<Us>();
    constexpr Bitboard TRank2BB = Us == WHITE ? Rank2BB : Rank7BB;
    constexpr Bitboard TRank7BB = Us == WHITE ? Rank7BB : Rank2BB;
    PackedScore score = 0;

    // Pieces attacked by pawns, and whether those pawns are safe.
    const Bitboard nonPawns = pos.pieces(Them) ^ pos.pieces(Them, PAWN);
    const Bitboard pawnTargets = nonPawns & ei.attackedBy[Us][PAWN];
    if (pawnTargets) {
        // A pawn qualifies when the enemy does not attack it or its own side defends it.
        const Bitboard safePawns = pos.pieces(Us, PAWN) & (~ei.attackedBy[Them][ALL] | ei.attackedBy[Us][ALL]);
        Bitboard safeTargets = pawn_attacks_bb<Us>(safePawns) & pawnTargets;
        // Paid once, however many pieces are attacked solely by pawns that fail the test above.
        if (pawnTargets ^ safeTargets) score = score_add(score, ThreatByHangingPawn);
        while (safeTargets) score = score_add(score, ThreatBySafePawn[type_of(pos.piece_on(pop_lsb(safeTargets)))]);
    }

    // Pieces defended by pawns or weak (not pawn-defended and attacked).
    const Bitboard defended = nonPawns & ei.attackedBy[Them][PAWN];
    // Includes enemy pawns, unlike the defended set above, which is why the minor and rook tables
    // carry a pawn entry.
    const Bitboard weak = pos.pieces(Them) & ~ei.attackedBy[Them][PAWN] & ei.attackedBy[Us][ALL];
    if (defended | weak) {
        Bitboard b = (defended | weak) & (ei.attackedBy[Us][KNIGHT] | ei.attackedBy[Us][BISHOP]);
        while (b) score = score_add(score, ThreatByMinor[type_of(pos.piece_on(pop_lsb(b)))]);

        // Queens are added even when a pawn defends them, since giving a rook for a queen still
        // gains material.
        b = (weak | pos.pieces(Them, QUEEN)) & ei.attackedBy[Us][ROOK];
        while (b) score = score_add(score, ThreatByRook[type_of(pos.piece_on(pop_lsb(b)))]);

        score = score_add(score, score_mul(hanging, popcount(weak & ~ei.attackedBy[Them][ALL])));

        b = weak & ei.attackedBy[Us][KING];
        if (b) score = score_add(score, ThreatByKing[more_than_one(b)]);
    }

    // Safe pawn pushes that would attack enemy pieces.
    Bitboard b = pos.pieces(Us, PAWN) & ~TRank7BB;
    // A second-rank pawn first joins the set a second time on its third-rank square if that is
    // empty, so one shift yields both pushes. From e2 that gives e3 and e4. With e3 occupied, e4
    // never appears and e3 is removed on the next line.
    b = shift<Up>(b | (shift<Up>(b & TRank2BB) & ~pos.pieces()));
    b &= ~pos.pieces() & ~ei.attackedBy[Them][PAWN] & (ei.attackedBy[Us][ALL] | ~ei.attackedBy[Them][ALL]);
    // Targets are counted, not pushes, and pieces a pawn already attacks are excluded because they
    // were scored above.
    b = pawn_attacks_bb<Us>(b) & pos.pieces(Them) & ~ei.attackedBy[Us][PAWN];
    score = score_add(score, score_mul(PawnPushThreat, popcount(b)));
    return score;
}

template <Color Us>
PackedScore evaluate_passed(const Position& pos, const EvalAttackInfo& ei) {
    constexpr Color Them = ~Us;
    constexpr int Up = pawn_push(Us);
    int mgSum = 0, egSum = 0;

    Bitboard passed = ei.pe->passedPawns[Us];
    while (passed) {
        const Square s = pop_lsb(passed);
        const int r = relative_rank_of(Us, s) - 1;  // 0 on the second rank .. 5 on the seventh
        // Gives 0, 0, 2, 6, 12 and 20 for r from 0 to 5, so pawns on the second and third ranks
        // skip the king and path terms.
        const int rr = r * (r - 1);
        int mg = PassedRank[MG][r], eg = PassedRank[EG][r];

        if (rr) {
            const Square blockSq = s + Up;
            // King proximity to the square in front: the defender's helps less than the attacker's.
            eg += 5 * rr * distance(pos.king_square(Them), blockSq) - 2 * rr * distance(pos.king_square(Us), blockSq);
            // On the last rank there is no square beyond, and blockSq + Up would leave the board.
            // With rr 12, the enemy king 5 squares from blockSq and the own king 2, the line above
            // adds 300 - 48 = 252.
            if (relative_rank_of(Us, blockSq) != 7) eg -= rr * distance(pos.king_square(Us), blockSq + Up);

            if (pos.empty(blockSq)) {
                // A heavy piece behind the pawn on its file defends or attacks the whole path.
                const Bitboard path = ForwardBB[Us][s];
                // The rook attack from the pawn's square stops at the first piece, so the heavy
                // piece must see the pawn directly. Both colours are collected here and told apart
                // below.
                const Bitboard behind = ForwardBB[Them][s] & pos.pieces(ROOK, QUEEN) & pos.attacks_from(ROOK, s);
                Bitboard defended = path, unsafe = path;
                // Both sets start as the full path. Without a heavy piece behind the pawn they are
                // narrowed to the squares really defended or attacked.
                if (!(pos.pieces(Us) & behind)) defended &= ei.attackedBy[Us][ALL];
                if (!(pos.pieces(Them) & behind)) unsafe &= ei.attackedBy[Them][ALL] | pos.pieces(Them);

                // A path free of danger earns 18, a free next square alone 8. With rr 12, danger
                // only further ahead and the whole path defended, k is 8 + 6 = 14 and both halves
                // gain 168.
                int k = !unsafe ? 18 : !(unsafe & square_bb(blockSq)) ? 8 : 0;
                if (defended == path)
                    k += 6;
                else if (defended & square_bb(blockSq))
                    k += 4;
                mg += k * rr;
                eg += k * rr;
            } else if (pos.pieces(Us) & square_bb(blockSq)) {
                // An own piece in front earns a smaller bonus, for r 4 it is 8 + 36 + 3 = 47 and 8
                // + 12 = 20. An enemy blocker earns nothing.
                mg += 2 * r + 3 * rr + 3;
                eg += 2 * r + rr;
            }
        }

        if (pos.count(Us, PAWN) < pos.count(Them, PAWN)) eg += eg / 4;

        mgSum += mg + mg_value(PassedFile[file_of(s)]);
        egSum += eg + eg_value(PassedFile[file_of(s)]);
    }
    // The factors are applied to the sums, so rounding happens once per side and not once per
    // pawn.
    return make_score(mgSum * 170 / 256, egSum * 220 / 256);
}

// Safe squares behind the own pawn chain in the centre, counted twice when behind a pawn.
template <Color Us>
int space_count(const Position& pos, const EvalAttackInfo& ei) {
    constexpr Color Them = ~Us;
    constexpr Bitboard SpaceMask = CenterFilesCF & (Us == WHITE ? Rank2BB | Rank3BB | Rank4BB : Rank7BB | Rank6BB | Rank5BB);

    const Bitboard safe = SpaceMask & ~pos.pieces(Us, PAWN) & ~ei.attackedBy[Them][PAWN] &
                          (ei.attackedBy[Us][ALL] | ~ei.attackedBy[Them][ALL]);
    Bitboard behind = pos.pieces(Us, PAWN);
    // The two shifts fill the three squares behind each pawn: e4 first adds e3, then e2 and e1.
    // The pawn's own square is in the set too, but safe has already excluded it.
    behind |= Us == WHITE ? behind >> 8 : behind << 8;
    behind |= Us == WHITE ? behind >> 16 : behind << 16;
    return popcount(safe) + popcount(safe & behind);
}

int scale_factor(const Position& pos, const MaterialHashEntry& me, const PawnHashEntry& pe, Value eg) {
    // An endgame score of exactly 0 treats Black as the strong side.
    const Color strongSide = eg > 0 ? WHITE : BLACK;
    // A scaling function may decline by returning SCALE_FACTOR_NONE. The factor stored with the
    // material then applies.
    int sf = me.scalingFunction[strongSide] ? me.scalingFunction[strongSide]->apply(pos) : SCALE_FACTOR_NONE;
    if (sf == SCALE_FACTOR_NONE) sf = me.factor[strongSide];

    // At phase 128 the endgame half has no weight, so the work is skipped. Factors other than the
    // two general ones come from specific endgame knowledge and are kept unchanged.
    if (me.gamePhase < 128 && (sf == SCALE_FACTOR_NORMAL || sf == SCALE_FACTOR_ONEPAWN)) {
        if (pos.opposite_bishops()) {
            // Opposite bishops alone are very drawish, less so with other pieces.
            if (pos.non_pawn_material(WHITE) == BishopValueMg && pos.non_pawn_material(BLACK) == BishopValueMg)
                sf = more_than_one(pos.pieces(PAWN)) ? 31 : 9;
            else
                sf = sf * 46 / 64;
        } else if (std::abs(eg) <= BishopValueEg && pe.pawnFileSpan[strongSide] <= 1 &&
                   !pos.pawn_passed(~strongSide, pos.king_square(~strongSide))) {
            // The strong side's pawns are on one or two files and the defending king stands before them.
            sf = pe.pawnFileSpan[strongSide] ? 51 : 37;
        }
    }
    return sf;
}


}  // namespace

// Created on a thread's first call and destroyed when that thread ends, so the reference must not
// outlive the thread or be handed to another one.
EvalTables& fallback_tables() {
    thread_local std::unique_ptr<EvalTables> tables;
    if (!tables) tables = std::make_unique<EvalTables>();
    return *tables;
}

// Only a hint to the processor: it changes no data and does not fault on a bad address.
void prefetch_eval_entry(const void* addr) { _mm_prefetch(static_cast<const char*>(addr), _MM_HINT_T0); }

EvalSettings eval_settings(int elo) {
    EvalSettings w;
    w.elo = elo;
    w.e = strength_factor(elo);
    // Without an applied personality the weights keep their default of 1.0.
    if (g_personalityApplied) {
        w.pawnStructure = g_personality.ZEL_PawnStructureWeight;
        w.space = g_personality.ZEL_SpaceWeight;
        w.mobility = g_personality.ZEL_MobilityWeight;
        w.initiative = g_personality.ZEL_InitiativeWeight;
        w.hangingFear = g_personality.ZEL_HangingFear;
    }
    // The derived values must come last, after strength and personality are known. Changing a
    // weight in the struct later does not update them. The factors are in 1/256 units, so 200
    // means about 0.78.
    w.pawnMg = int(200 * w.e * w.pawnStructure);
    w.pawnEg = int(190 * w.e * w.pawnStructure);
    w.spaceFactor = int(w.space * 65 * w.e);
    w.hanging = make_score(int(HangingMg * w.hangingFear), int(HangingEg * w.hangingFear));
    // An exact comparison is enough here, because strength_factor returns the literal 1.0 from
    // 2900 upwards.
    w.plainInitiative = w.e == 1.0 && w.initiative == 1.0;
    return w;
}

EvalSettings current_eval_settings() {
    // The option is looked up by name on every call, so code that evaluates many positions should
    // hold on to the settings instead.
    const EngineOption* option = Options.find("ZEL Tavrel Elo");
    // Without an option table (tests, tools) the engine plays at full strength.
    return eval_settings(option ? option->as_int() : 2900);
}

void init_eval() {
    kpk_init();

    int t = 0;
    for (int i = 0; i < 400; ++i) {
        // The curve is quadratic up to index 161. From 162 the square would grow by more than 8700
        // a step, so growth becomes linear and reaches the ceiling at index 228. Index 100 gives
        // 270000, stored as 270 * 310 / 256 = 326.
        t = std::min(t + 8700, 27 * i * i);
        if (t >= 1280000) {
            KingDangerTable[i] = make_score(1550, 0);
            t = 1280000;
        } else
            KingDangerTable[i] = make_score((t / 1000) * 310 / 256, 0);
    }

    init_pawns();

}

double strength_factor(int elo) {
    if (elo >= 2900) return 1.0;
    if (elo <= 500) return 0.1;
    // Maps 500 to 2900 onto 0 to 1, so the curve meets both fixed ends without a jump: 1700 gives
    // x = 0.5 and a factor of 0.325.
    const double x = (elo - 500) / 2400.0;
    return 0.1 + 0.9 * x * x;
}

Value strength_noise(ZobristKey key, int elo) {
    if (elo > 2899) return 0;
    const int d = 3100 - elo;
    // Folds the upper half of the key into the lower, so both influence the remainder.
    const uint64_t x = key ^ (key >> 32);
    if (d <= 1599) {
        // The range is symmetric and widens as the level falls: 2899 gives h = 50 and noise from
        // -50 to 50, 1501 gives 399. From 1500 down it stays at 400.
        const int h = d >> 2;
        return Value(x % uint64_t(2 * h + 1)) - h;
    }
    return Value(x % 801) - 400;
}

Value evaluate(const Position& pos, EvalTables& tables, EvalTrace* trace) {
    return evaluate(pos, tables, current_eval_settings(), trace);
}

Value evaluate(const Position& pos, EvalTables& tables, const EvalSettings& w, EvalTrace* trace) {
    // The zeroing matters: the piece pass adds to counters and maps that nothing else clears.
    EvalAttackInfo ei{};

    // 1. Material; a specialised endgame evaluation answers alone.
    ei.me = material_probe(pos, tables);
    // The value is returned as it stands, without noise or tempo, and the trace receives just the
    // two fields set here.
    if (ei.me->evaluationFunction) {
        const Value v = ei.me->evaluationFunction->apply(pos);
        if (trace) {
            trace->specialised = true;
            trace->result = v;
        }
        return v;
    }

    // 2-3. Strength and personality come with the settings.
    // 4. Piece-square sum, imbalance and the pawn structure.
    ei.pe = pawn_probe(pos, tables);
    const PawnHashEntry& pe = *ei.pe;
    const PackedScore imbalance = make_score(ei.me->value, ei.me->value);
    const PackedScore pawnScore =
        make_score(mg_value(pe.score) * w.pawnMg / 256, eg_value(pe.score) * w.pawnEg / 256);
    PackedScore score = score_add(score_add(pos.psq_score(), imbalance), pawnScore);

    // 5. Attack information.
    // The evaluation only sees the searching thread's own positions (or a caller's
    // position on the caller's thread): the cached blockers are safe to fill.
    ei.pinned[WHITE] = pos.cached_slider_blockers(WHITE) & pos.pieces(WHITE);
    ei.pinned[BLACK] = pos.cached_slider_blockers(BLACK) & pos.pieces(BLACK);
    // Must precede init_attack_info, which reads the king and pawn maps of both colours.
    for (const Color c : {WHITE, BLACK}) {
        ei.attackedBy[c][KING] = PseudoAttacks[KING][pos.king_square(c)];
        ei.attackedBy[c][PAWN] = pe.pawnAttacks[c];
        ei.attackedBy[c][ALL] = ei.attackedBy[c][KING] | ei.attackedBy[c][PAWN];
    }
    init_attack_info<WHITE>(pos, ei);
    init_attack_info<BLACK>(pos, ei);

    // 6. Pieces; queens last so their mobility area knows every minor and rook attack.
    PackedScore pieces[COLOR_NB] = {};
    pieces[WHITE] = evaluate_pieces<WHITE, KNIGHT>(pos, ei);
    pieces[BLACK] = evaluate_pieces<BLACK, KNIGHT>(pos, ei);
    pieces[WHITE] = score_add(pieces[WHITE], evaluate_pieces<WHITE, BISHOP>(pos, ei));
    pieces[BLACK] = score_add(pieces[BLACK], evaluate_pieces<BLACK, BISHOP>(pos, ei));
    pieces[WHITE] = score_add(pieces[WHITE], evaluate_pieces<WHITE, ROOK>(pos, ei));
    pieces[BLACK] = score_add(pieces[BLACK], evaluate_pieces<BLACK, ROOK>(pos, ei));
    pieces[WHITE] = score_add(pieces[WHITE], evaluate_pieces<WHITE, QUEEN>(pos, ei));
    pieces[BLACK] = score_add(pieces[BLACK], evaluate_pieces<BLACK, QUEEN>(pos, ei));
    score = score_add(score, score_sub(pieces[WHITE], pieces[BLACK]));

    // 7. Mobility.
    PackedScore mobility = score_sub(ei.mobility[WHITE], ei.mobility[BLACK]);
    // Skipping weight 1.0 avoids floating-point work.
    if (w.mobility != 1.0) mobility = scaled(mobility, w.mobility);
    score = score_add(score, mobility);

    // 8. King safety; needs every attack of the other side.
    const PackedScore kingBlack = evaluate_king<BLACK>(pos, ei);
    const PackedScore kingWhite = evaluate_king<WHITE>(pos, ei);
    score = score_add(score, score_sub(kingWhite, kingBlack));

    // 9. Threats.
    const PackedScore threatsBlack = evaluate_threats<BLACK>(pos, ei, w.hanging);
    const PackedScore threatsWhite = evaluate_threats<WHITE>(pos, ei, w.hanging);
    score = score_add(score, score_sub(threatsWhite, threatsBlack));

    // 10. Passed pawns.
    const PackedScore passedBlack = evaluate_passed<BLACK>(pos, ei);
    const PackedScore passedWhite = evaluate_passed<WHITE>(pos, ei);
    const PackedScore passed = score_sub(passedWhite, passedBlack);
    score = score_add(score, passed);

    // 11. Space while pieces remain, else unstoppable passers.
    PackedScore space = 0;
    int spaceDifference = 0;
    const Value npmW = pos.non_pawn_material(WHITE), npmB = pos.non_pawn_material(BLACK);
    if (npmW || npmB) {
        // Between bare pawn endings and 5000 neither space nor unstoppable pawns are scored.
        if (npmW + npmB >= 5000) {
            const int minors = pos.count(WHITE, KNIGHT) + pos.count(WHITE, BISHOP) + pos.count(BLACK, KNIGHT) +
                               pos.count(BLACK, BISHOP);
            const int weight = minors * minors;
            // Eight minor pieces weigh 64, so a lead of three squares gives 192 and, at factor 65,
            // 48 points. Even twenty minors with the full 24 squares give 9600, which fits in
            // int16_t.
            spaceDifference = int16_t(space_count<WHITE>(pos, ei) * weight - space_count<BLACK>(pos, ei) * weight);
            space = make_score(w.spaceFactor * spaceDifference / 256, 0);
        }
    } else {
        // Only the most advanced passed pawn of each side counts.
        if (pe.passedPawns[WHITE])
            space = score_add(space, score_mul(Unstoppable, rank_of(frontmost_sq(WHITE, pe.passedPawns[WHITE]))));
        if (pe.passedPawns[BLACK])
            space = score_sub(space, score_mul(Unstoppable, relative_rank_of(BLACK, frontmost_sq(BLACK, pe.passedPawns[BLACK]))));
    }
    score = score_add(score, space);

    // 12. Initiative: the side ahead in the endgame gains from an open, unbalanced position.
    const Value egSoFar = eg_value(score);
    const int complexity = 2 * (popcount(pos.pieces(PAWN)) + pe.fileAsymmetry +
                                std::abs(file_of(pos.king_square(WHITE)) - file_of(pos.king_square(BLACK))) - 15);
    // A negative complexity can take away at most half of the lead, so the raw value never changes
    // who is ahead: with 30 points and complexity -20 it is -15. A level score gets nothing.
    const int initiativeRaw = ((egSoFar > 0) - (egSoFar < 0)) * std::max(complexity, -(std::abs(egSoFar) / 2));
    // Times 1.0 and 1.0 the product is the raw value itself.
    const Value initiative = w.plainInitiative ? Value(initiativeRaw) : Value(initiativeRaw * w.e * w.initiative);
    score = score_add(score, make_score(0, initiative));

    // 13-14. Scale the endgame half and blend by the game phase.
    const int sf = scale_factor(pos, *ei.me, pe, eg_value(score));
    const int phase = ei.me->gamePhase;
    // Only the endgame half is scaled. With halves 60 and 100 and phase 32, a factor of 64 gives
    // 90 and one of 32 gives 52.
    Value v = (mg_value(score) * phase + eg_value(score) * (128 - phase) * sf / 64) / 128;

    // 15. Weaker settings add the same noise every time they see the same position.
    const Value noise = strength_noise(pos.key(), w.elo);
    v += noise;

    // 16. Side to move and tempo.
    v = (pos.side_to_move() == WHITE ? v : -v) + Tempo;

    if (trace) {
        trace->specialised = false;
        trace->material = pos.psq_score();
        trace->imbalance = imbalance;
        trace->pawns = pawnScore;
        trace->pieces[WHITE] = pieces[WHITE];
        trace->pieces[BLACK] = pieces[BLACK];
        trace->mobility = mobility;
        trace->king[WHITE] = kingWhite;
        trace->king[BLACK] = kingBlack;
        trace->threats[WHITE] = threatsWhite;
        trace->threats[BLACK] = threatsBlack;
        trace->passed = passed;
        trace->space = space;
        trace->spaceDifference = spaceDifference;
        trace->initiative = initiative;
        trace->initiativeRaw = initiativeRaw;
        trace->phase = phase;
        trace->scaleFactor = sf;
        trace->noise = noise;
        trace->result = v;
    }
    return v;
}

}  // namespace zel
