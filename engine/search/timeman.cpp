#include "timeman.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "search.h"
#include "thread.h"

namespace zel {

TimeBudget Time;

namespace {

constexpr int MoveHorizon = 60;

// How much a move at this game ply matters: flat early, fading after move 20,
// so the budget favours the moves still to come in the opening and middlegame.
double move_importance(int ply) {
    return std::pow(1 + std::exp((ply - 40) / 4.5), -0.6) + DBL_MIN;
}

}  // namespace

void TimeBudget::init(SearchLimits& limits, Color us, int ply, const SearchOptions& opts) {
    const int64_t minThinkingTime = opts.minThinkingTime;
    const int64_t moveOverhead = opts.moveOverhead;
    const double slowMover = opts.slowMover;
    npmsec = opts.nodestime;

    // Nodes as time: the clock is counted in nodes from here on.
    if (npmsec) {
        if (!availableNodes) availableNodes = int64_t(npmsec) * limits.time[us];
        limits.time[us] = int32_t(std::clamp<int64_t>(availableNodes, INT32_MIN, INT32_MAX));
        limits.inc[us] *= npmsec;
        limits.npmsec = npmsec;
    }

    startTime = limits.startTime;
    unstablePvFactor = 1;
    optimumTime = maximumTime = std::max<int64_t>(limits.time[us], minThinkingTime);

    const int maxMtg = limits.movesToGo ? std::min(limits.movesToGo, MoveHorizon) : MoveHorizon;

    const double thisImportance = move_importance(ply) * slowMover / 100;
    double othersImportance = 0;
    for (int hypMtg = 1; hypMtg <= maxMtg; ++hypMtg) {
        if (hypMtg > 1) othersImportance += move_importance(ply + 2 * (hypMtg - 1));

        int64_t hypMyTime = int64_t(limits.time[us]) + int64_t(limits.inc[us]) * (hypMtg - 1) -
                            moveOverhead * (2 + std::min(hypMtg, 40));
        hypMyTime = std::max<int64_t>(hypMyTime, 0);

        const double optRatio = thisImportance / (thisImportance + othersImportance);
        const double maxRatio = std::min(4 * thisImportance / (4 * thisImportance + othersImportance),
                                         (thisImportance + 0.8 * othersImportance) / (thisImportance + othersImportance));

        optimumTime = std::min(optimumTime, minThinkingTime + int64_t(hypMyTime * optRatio));
        maximumTime = std::min(maximumTime, minThinkingTime + int64_t(hypMyTime * maxRatio));
    }

    if (opts.ponder) optimumTime += optimumTime / 4;

    // Early in the game a long think buys little.
    if (ply <= 9) {
        optimumTime = std::min<int64_t>(optimumTime, 1000);
        maximumTime = std::min<int64_t>(maximumTime, 3000);
    } else if (ply <= 11)
        optimumTime = std::min<int64_t>(optimumTime, 5000);

    // The minimum thinking time is added on top of every share, so the sums above
    // can pass the clock: never plan beyond the time left less the overhead of
    // sending the move, and never aim beyond that maximum.
    const int64_t overhead = npmsec ? moveOverhead * npmsec : moveOverhead;
    maximumTime = std::max<int64_t>(std::min<int64_t>(maximumTime, int64_t(limits.time[us]) - overhead), 0);
    optimumTime = std::min(optimumTime, maximumTime);

    // A search on the clock looks at it often: at a few hundred milliseconds a move,
    // a check every 4096 calls can come tens of milliseconds late, more when the
    // processor is shared.
    checkInterval = limits.use_time_management() || limits.moveTime ? TimedCheckInterval : DefaultCheckInterval;
}

int64_t TimeBudget::elapsed() const {
    return npmsec ? int64_t(Threads.nodes_searched()) : now_ms() - startTime;
}

}  // namespace zel
