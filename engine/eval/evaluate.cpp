#include "evaluate.h"

#include <algorithm>

#include "search/thread.h"

namespace zel {

void init_eval() {}

// Material and piece-square sum, tapered by the non-pawn material left.
Value evaluate(const Position& pos) {
    const PackedScore s = pos.psq_score();
    const int npm = std::clamp(pos.non_pawn_material(WHITE) + pos.non_pawn_material(BLACK), 1500, 15258);
    const int phase = (npm - 1500) * 128 / (15258 - 1500);
    const Value v = (mg_value(s) * phase + eg_value(s) * (128 - phase)) / 128;
    return pos.side_to_move() == WHITE ? v : -v;
}

}  // namespace zel
