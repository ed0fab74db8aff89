// Material: the per-thread material table probe, game phase, imbalance, default
// scale factors and the endgame functions attached to the material.
#pragma once

#include "eval_tables.h"

namespace zel {

// The calling thread's entry for the position's material key, computed on a miss.
MaterialHashEntry* material_probe(const Position& pos, EvalTables& tables);

// Game phase from both sides' non-pawn material: 128 middlegame .. 0 endgame.
int game_phase(Value nonPawnMaterial);

}  // namespace zel
