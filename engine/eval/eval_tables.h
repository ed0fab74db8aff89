// Per-thread tables of the evaluation: pawn-structure and material caches and the
// endgame registry. Every search thread owns one set (SearchThread derives from it).
#pragma once

namespace zel {

struct EvalTables {
    // Pawn table, material table and endgame registry live here.
};

}  // namespace zel
