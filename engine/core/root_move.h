// A move at the root of the search with its score and principal variation.
#pragma once

#include <vector>

#include "board/types.h"

namespace zel {

struct RootMove {
    explicit RootMove(Move m) : pv(1, m) {}
    bool operator==(Move m) const { return pv[0] == m; }

    Value score = -VALUE_INFINITE;
    Value previousScore = -VALUE_INFINITE;
    int tbRank = 0;
    Value tbScore = 0;
    std::vector<Move> pv;
};

using RootMoves = std::vector<RootMove>;

}  // namespace zel
