// One-call start-up of the board core's tables, for programs and tests that use
// the board without the rest of the engine.
#pragma once

#include "bitboard.h"
#include "position.h"
#include "psqt.h"

namespace zel {

// Piece-square table, bitboards and hash keys, in that order; safe to call twice.
void init_board_tables();

}  // namespace zel
