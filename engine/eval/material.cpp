/*
 * Fills a material entry with what depends on piece counts alone: game phase, imbalance, scale
 * factors and links to endgame knowledge. The checks run from specific to general. A specialised
 * evaluation, a bare king or an exact scaling match returns early and leaves the imbalance unset,
 * while other material goes on to the family rules and the polynomial. Scale factors and functions
 * are kept per side, because the strong side is known only once a position is scored.
 */
#include "material.h"

namespace zel {

namespace {

// Piece kinds of the imbalance polynomial: the bishop pair counts as a kind of its own.
enum ImbalanceKind { BishopPair, Pawns, Knights, Bishops, Rooks, Queens, KIND_NB };

constexpr int Linear[KIND_NB] = {1550, -156, -955, -154, 221, -128};

// [kind 1][kind 2 <= kind 1]: interaction with own pieces and with the opponent's.
constexpr int QuadraticOurs[KIND_NB][KIND_NB] = {
    {0},
    {37, 1},
    {29, 237, -2},
    {0, 96, 3, 0},
    {-24, -1, 43, 97, -138},
    {-172, 22, 113, 127, -124, 0}};
constexpr int QuadraticTheirs[KIND_NB][KIND_NB] = {
    {0},
    {33, 0},
    {8, 58, 0},
    {54, 60, 39, 0},
    {42, 36, 22, -22, 0},
    {93, 93, -34, 131, 249, 0}};

// Each kind contributes its count times a linear weight plus its pair terms. Stopping at k2 <= k1
// visits every pair of kinds once.
int imbalance(const int us[KIND_NB], const int them[KIND_NB]) {
    int total = 0;
    for (int k1 = 0; k1 < KIND_NB; ++k1) {
        if (!us[k1]) continue;
        int v = Linear[k1];
        for (int k2 = 0; k2 <= k1; ++k2) v += QuadraticOurs[k1][k2] * us[k2] + QuadraticTheirs[k1][k2] * them[k2];
        total += us[k1] * v;
    }
    return total;
}

bool has_only_king(const Position& pos, Color c) { return pos.pieces(c) == pos.pieces(c, KING); }

}  // namespace

// Linear between 3000 and 10000: 6500 gives 3500 * 128 / 7000 = 64.
int game_phase(Value npm) {
    if (npm > 10000) return 128;
    if (npm > 3000) return (npm - 3000) * 128 / 7000;
    return 0;
}

// Overwrites whatever the slot held and returns the same pointer.
MaterialHashEntry* material_compute(const Position& pos, EvalTables& tables, MaterialHashEntry* e) {
    const ZobristKey key = pos.material_key();
    *e = MaterialHashEntry{};
    e->key = key;
    e->factor[WHITE] = e->factor[BLACK] = uint8_t(SCALE_FACTOR_NORMAL);
    const Value npmW = pos.non_pawn_material(WHITE), npmB = pos.non_pawn_material(BLACK);
    e->gamePhase = uint8_t(game_phase(npmW + npmB));

    // A specialised evaluation replaces everything else.
    if ((e->evaluationFunction = tables.endgames.probe_evaluation(key))) return e;

    // The stronger side needs at least a rook's worth of pieces, and may have pawns too.
    for (const Color c : {WHITE, BLACK})
        if (has_only_king(pos, ~c) && pos.non_pawn_material(c) >= RookValueMg) {
            e->evaluationFunction = &LoneKingEvaluation[c];
            return e;
        }

    if (const EndgameScaling* sf = tables.endgames.probe_scaling(key)) {
        e->scalingFunction[sf->strongSide] = sf;
        return e;
    }

    // Scaling functions that hold for a whole family of material.
    for (const Color c : {WHITE, BLACK}) {
        if (pos.non_pawn_material(c) == BishopValueMg && pos.count(c, BISHOP) == 1 && pos.count(c, PAWN) >= 1)
            e->scalingFunction[c] = &BishopPawnsScaling[c];
        else if (!pos.count(c, PAWN) && pos.non_pawn_material(c) == QueenValueMg && pos.count(c, QUEEN) == 1 &&
                 pos.count(~c, ROOK) == 1 && pos.count(~c, PAWN) >= 1)
            e->scalingFunction[c] = &QueenVsRookPawnsScaling[c];
    }

    if (!npmW && !npmB && pos.pieces(PAWN)) {
        if (!pos.count(BLACK, PAWN))
            e->scalingFunction[WHITE] = &PawnsVsKingScaling[WHITE];
        else if (!pos.count(WHITE, PAWN))
            e->scalingFunction[BLACK] = &PawnsVsKingScaling[BLACK];
        else if (pos.count(WHITE, PAWN) == 1 && pos.count(BLACK, PAWN) == 1) {
            // Either side may turn out to be the stronger one, so both get a function.
            e->scalingFunction[WHITE] = &OnePawnEachScaling[WHITE];
            e->scalingFunction[BLACK] = &OnePawnEachScaling[BLACK];
        }
    }

    // Without pawns a side needs more than a minor piece of extra material to win;
    // with a single pawn its chances are reduced.
    for (const Color c : {WHITE, BLACK}) {
        // A lone minor piece gets the draw factor, a rook against a bishop 4 and a rook against a
        // rook 14.
        const Value own = pos.non_pawn_material(c), other = pos.non_pawn_material(~c);
        if (!pos.count(c, PAWN) && own - other <= BishopValueMg)
            e->factor[c] = uint8_t(own < RookValueMg ? SCALE_FACTOR_DRAW : other <= BishopValueMg ? 4 : 14);
        if (pos.count(c, PAWN) == 1 && own - other <= BishopValueMg) e->factor[c] = uint8_t(SCALE_FACTOR_ONEPAWN);
    }

    int counts[COLOR_NB][KIND_NB];
    for (const Color c : {WHITE, BLACK}) {
        // Becomes 0 or 1, so a third bishop adds no second pair.
        counts[c][BishopPair] = pos.count(c, BISHOP) > 1;
        counts[c][Pawns] = pos.count(c, PAWN);
        counts[c][Knights] = pos.count(c, KNIGHT);
        counts[c][Bishops] = pos.count(c, BISHOP);
        counts[c][Rooks] = pos.count(c, ROOK);
        counts[c][Queens] = pos.count(c, QUEEN);
    }
    // Taking the difference of both views makes the value White's advantage. Division by 16 brings
    // it to score units: the pair's linear weight of 1550 alone is worth 96.
    e->value = int16_t((imbalance(counts[WHITE], counts[BLACK]) - imbalance(counts[BLACK], counts[WHITE])) / 16);
    return e;
}

}  // namespace zel
