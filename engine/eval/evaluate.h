// Static evaluation of a position, from the side to move's point of view.
#pragma once

#include "board/position.h"

namespace zel {

// Tables built once at start-up that the evaluation reads.
void init_eval();

// Uses the tables of the position's owning thread (a thread-local set when the
// position has no owner).
Value evaluate(const Position& pos);

}  // namespace zel
