// Material: the per-thread material table probe, game phase, imbalance, default
// scale factors and the endgame functions attached to the material.
#pragma once

#include "board/position.h"
#include "eval_tables.h"

namespace zel {

// Fills entry `e` for the position's material (endgames from the tables' registry); returns it.
MaterialHashEntry* material_compute(const Position& pos, EvalTables& tables, MaterialHashEntry* e);

// The calling thread's entry for the position's material key, computed on a miss.
inline MaterialHashEntry* material_probe(const Position& pos, EvalTables& tables) {
    const ZobristKey key = pos.material_key();
    MaterialHashEntry* e = &tables.material_slot(key);
    ++tables.materialProbes;
    if (e->key == key) {
        ++tables.materialHits;
        return e;
    }
    return material_compute(pos, tables, e);
}

// Game phase from both sides' non-pawn material: 128 middlegame .. 0 endgame.
int game_phase(Value nonPawnMaterial);

}  // namespace zel
