// Pawn structure: the per-thread pawn table probe, the pawn-structure terms, and
// king shelter and pawn storm.
#pragma once

#include "eval_tables.h"

namespace zel {

// Builds the connected-pawn table; once at start-up.
void init_pawns();

// The calling thread's entry for the position's pawn key, computed on a miss.
PawnHashEntry* pawn_probe(const Position& pos, EvalTables& tables);

// Shelter and storm around the king of colour `us` on `ksq`, (shelter, -16 x distance
// to the nearest own pawn); records the king square and castling rights in the entry.
PackedScore king_safety(PawnHashEntry& entry, const Position& pos, Color us, Square ksq);

// Cached king safety: recomputed only when the king square or castling rights moved on.
inline PackedScore king_safety_cached(PawnHashEntry& entry, const Position& pos, Color us) {
    const Square ksq = pos.king_square(us);
    const int rights = pos.castling_rights() & (us == WHITE ? WHITE_OO | WHITE_OOO : BLACK_OO | BLACK_OOO);
    if (entry.shelterKingSquare[us] == ksq && entry.shelterCastlingRights[us] == rights)
        return entry.cachedShelter[us];
    return entry.cachedShelter[us] = king_safety(entry, pos, us, ksq);
}

}  // namespace zel
