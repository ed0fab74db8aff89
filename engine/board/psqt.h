// Piece-square table: piece value plus a positional bonus for every piece and
// square. Position keeps the running sum of it; the evaluation reads that sum.
#pragma once

#include "types.h"

namespace zel {

extern PackedScore PieceSquareTable[PIECE_NB][SQUARE_NB];

// Builds the table (and mirrors the white piece values onto black); call once at start-up.
void init_psqt();

}  // namespace zel
