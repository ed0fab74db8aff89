// Limits of one search, as parsed from a "go" command.
#pragma once

#include <cstdint>
#include <vector>

#include "board/types.h"

namespace zel {

struct SearchLimits {
    std::vector<Move> searchMoves;
    int32_t time[COLOR_NB] = {0, 0};  // milliseconds left
    int32_t inc[COLOR_NB] = {0, 0};   // increment per move, milliseconds
    int32_t npmsec = 0;               // node-time factor, set by the time manager
    int32_t movesToGo = 0;
    int32_t depth = 0;
    int32_t moveTime = 0;
    int32_t mate = 0;
    int32_t infinite = 0;
    int32_t ponder = 0;
    int64_t nodes = 0;
    int64_t startTime = 0;  // now_ms() when the go command arrived (monotonic milliseconds)

    // A move of a game (a clock or a move time, not an analysis): the move the
    // selected personality plays.
    bool plays_game_move() const { return !infinite && (time[WHITE] || time[BLACK] || moveTime); }

    // A clock or a move time is set: the search must watch the time.
    bool use_time_management() const { return !(mate | moveTime | depth | nodes | infinite); }
};

}  // namespace zel
