// The time budget of one search: an optimum and a maximum thinking time derived
// from the clock of the go command, in milliseconds (or nodes in nodes-as-time mode).
#pragma once

#include <cstdint>

#include "limits.h"

namespace zel {

struct SearchOptions;

struct TimeBudget {
    // Sets the budget for side `us` at game ply `ply`; fills limits.npmsec and, in
    // nodes-as-time mode, turns the limits' clock of `us` into nodes.
    void init(SearchLimits& limits, Color us, int ply, const SearchOptions& opts);
    // Milliseconds since the search started, or nodes searched in nodes-as-time mode.
    int64_t elapsed() const;
    int64_t optimum() const { return optimumTime; }
    int64_t maximum() const { return maximumTime; }

    // Calls of the search between two looks at the clock and the node limit.
    static constexpr int DefaultCheckInterval = 4096;
    static constexpr int TimedCheckInterval = 512;

    int64_t availableNodes = 0;  // nodes-as-time mode; kept across the searches of one game
    int64_t startTime = 0;
    int64_t optimumTime = 0;
    int64_t maximumTime = 0;
    double unstablePvFactor = 1;
    int npmsec = 0;
    int checkInterval = DefaultCheckInterval;
};

extern TimeBudget Time;

}  // namespace zel
