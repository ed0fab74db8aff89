// Pawn structure: the per-thread pawn table probe, the pawn-structure terms, and
// king shelter and pawn storm.
#pragma once

#include "board/position.h"
#include "eval_tables.h"

namespace zel {

// Builds the connected-pawn table; once at start-up.
void init_pawns();

// Fills entry `e` for the position's pawns; returns it.
PawnHashEntry* pawn_compute(const Position& pos, PawnHashEntry* e);

// The calling thread's entry for the position's pawn key, computed on a miss.
inline PawnHashEntry* pawn_probe(const Position& pos, EvalTables& tables) {
    const ZobristKey key = pos.pawn_key();
    PawnHashEntry* e = &tables.pawn_slot(key);
    ++tables.pawnProbes;
    if (e->key == key) {
        ++tables.pawnHits;
        return e;
    }
    return pawn_compute(pos, e);
}

// Shelter and storm around the king of colour `us` on `ksq`, (shelter, -16 x distance
// to the nearest own pawn); records it with the king square and castling rights as the
// entry's most recent shelter of that colour.
PackedScore king_safety(PawnHashEntry& entry, const Position& pos, Color us, Square ksq);

// Cached king safety: recomputed only when neither of the two cached king squares and
// castling rights matches.
inline PackedScore king_safety_cached(PawnHashEntry& entry, const Position& pos, Color us) {
    const Square ksq = pos.king_square(us);
    const int rights = pos.castling_rights() & (us == WHITE ? WHITE_OO | WHITE_OOO : BLACK_OO | BLACK_OOO);
    for (int i = 0; i < 2; ++i)
        if (entry.shelterKingSquare[us][i] == ksq && entry.shelterCastlingRights[us][i] == rights)
            return entry.cachedShelter[us][i];
    return king_safety(entry, pos, us, ksq);
}

}  // namespace zel
