// Per-thread tables of the evaluation: pawn-structure and material caches and the
// endgame registry. Every search thread owns one set (SearchThread derives from it);
// positions without an owning thread use a thread-local set (see evaluate.cpp).
#pragma once

#include <cstdint>
#include <memory>

#include "board/bitboard.h"
#include "board/types.h"
#include "endgame.h"

namespace zel {

// What depends only on the pawns, White and Black, plus the king-shelter cache.
struct PawnHashEntry {
    ZobristKey key;
    Bitboard passedPawns[COLOR_NB];
    Bitboard pawnAttacks[COLOR_NB];
    Bitboard pawnAttackSpan[COLOR_NB];  // every square the colour's pawns could ever attack
    PackedScore score;                  // pawn structure, White minus Black
    // King shelter of each colour for the last two king squares and castling rights
    // seen with these pawns, most recent first.
    PackedScore cachedShelter[COLOR_NB][2];
    uint8_t shelterKingSquare[COLOR_NB][2];      // SQ_NONE when nothing is cached
    uint8_t shelterCastlingRights[COLOR_NB][2];  // the colour's own castling bits at that time
    uint8_t semiOpenFiles[COLOR_NB];          // bit f set: no pawn of the colour on file f
    uint8_t pawnFileSpan[COLOR_NB];           // highest minus lowest file holding a pawn
    uint8_t pawnsOnSquares[COLOR_NB][COLOR_NB];  // [colour][WHITE = light, BLACK = dark squares]
    uint8_t fileAsymmetry;

    bool semi_open(Color c, int file) const { return semiOpenFiles[c] & (1 << file); }
    int pawns_on_same_color_squares(Color c, Square s) const { return pawnsOnSquares[c][(DarkSquares >> s) & 1]; }
};
static_assert(sizeof(PawnHashEntry) <= 96, "the pawn table's entries stay within 96 bytes");

// What depends only on the material.
struct MaterialHashEntry {
    ZobristKey key;
    const EndgameEvaluation* evaluationFunction;     // replaces the whole evaluation
    const EndgameScaling* scalingFunction[COLOR_NB];  // indexed by the strong side
    int16_t value;                                   // imbalance, added to both halves
    uint8_t factor[COLOR_NB];                        // default scale factor, 64 = normal
    uint8_t gamePhase;                               // 0 endgame .. 128 middlegame
};

constexpr size_t PawnTableSize = 16384;
constexpr size_t MaterialTableSize = 8192;

// One thread's caches. The slots are allocated once here and then recomputed in place
// on a miss (always replaced), never cleared. Needs the bitboards and hash keys to be
// initialised, since the endgame registry is built from material keys.
struct EvalTables {
    EvalTables();

    PawnHashEntry& pawn_slot(ZobristKey k) { return pawnTable[k & (PawnTableSize - 1)]; }
    MaterialHashEntry& material_slot(ZobristKey k) { return materialTable[k & (MaterialTableSize - 1)]; }

    std::unique_ptr<PawnHashEntry[]> pawnTable;
    std::unique_ptr<MaterialHashEntry[]> materialTable;
    EndgameRegistry endgames;

    // Probe counters for the benchmark; plain increments, read only by their thread.
    uint64_t pawnProbes = 0, pawnHits = 0, materialProbes = 0, materialHits = 0;
};

}  // namespace zel
