#include "eval_tables.h"

namespace zel {

// A key no probe will ask for in practice: zero is the pawn key of every pawnless
// position, so it must not look like a stored entry.
constexpr ZobristKey EmptySlotKey = ~ZobristKey(0);

EvalTables::EvalTables()
    : pawnTable(std::make_unique<PawnHashEntry[]>(PawnTableSize)),
      materialTable(std::make_unique<MaterialHashEntry[]>(MaterialTableSize)) {
    for (size_t i = 0; i < PawnTableSize; ++i) pawnTable[i].key = EmptySlotKey;
    for (size_t i = 0; i < MaterialTableSize; ++i) materialTable[i].key = EmptySlotKey;
}

}  // namespace zel
