// The game-tree search: iterative deepening with aspiration windows around a
// principal-variation alpha-beta search and a quiescence search at the leaves.
#pragma once

#include <atomic>
#include <string>

#include "board/position.h"
#include "limits.h"
#include "core/root_move.h"

namespace zel {

class SearchThread;

// One entry per ply; the search reads the entries of the two plies before it.
struct Stack {
    Move* pv;
    int ply;
    Move currentMove;
    Move excludedMove;
    Move killers[2];
    Value staticEval;
    bool skipEarlyPruning;
    int moveCount;
};

// Stop flags shared by every thread: set with a full fence, polled without locks.
struct SearchSignals {
    std::atomic<bool> stop{false};
    std::atomic<bool> stopOnPonderhit{false};
    // Set only by the protocol ("stop", "quit", "ponderhit" ending a search). An
    // analysis or ponder search waits for this, not for its own stop, before it
    // may answer "bestmove".
    std::atomic<bool> stopRequested{false};
};

// Option values that steer one search, read on the protocol thread when the
// search starts, so later "setoption" lines never race with the running search.
struct SearchOptions {
    int multiPV = 1;
    bool showPV = true;
    int elo = 2900;
    int contempt = 0;
    int moveOverhead = 30;
    int minThinkingTime = 0;
    int slowMover = 10;
    int nodestime = 0;
    bool ponder = false;
    bool talk = false;
    int syzygyProbeDepth = 1;
    bool syzygy50MoveRule = true;
    int syzygyProbeLimit = 6;
};

// Tablebase settings of the running search.
struct TablebaseConfig {
    int cardinality = 0;
    int probeDepth = 0;
    bool useRule50 = true;
    bool rootInTB = false;
    Value score = 0;
};

extern SearchSignals Signals;
extern SearchLimits Limits;
extern SearchOptions SearchOpts;
extern TablebaseConfig TB;
// Draw score for the side to move, by colour; set at every search start.
extern Value DrawValue[COLOR_NB];

namespace Search {

// Reduction and move-count tables; once at start-up.
void init();
// Empties the table and the histories. Only while no search runs.
void clear();
// The depth cap of a strength level ("ZEL Tavrel Elo" read as an integer).
int depth_cap(int elo);

// The info lines of a thread's root moves at depth d for the window (alpha, beta);
// empty when Show PV is off. Lines are joined by newlines, without a final one.
std::string pv_text(const SearchThread& th, Depth d, Value alpha, Value beta);

// Stores the moves of a principal variation in the table, so the next iteration
// tries them first even if they were overwritten.
void insert_pv_in_tt(const RootMove& rm, Position& pos);
// Appends the table's reply to the first move when the PV has only one move.
bool extract_ponder_from_tt(RootMove& rm, Position& pos);

// The pause of a reduced strength level once it reached its depth: wait until this
// much time has elapsed, but never past `cap`. `percent` is the level's random share
// (60 to 95); `onClock` when the go command gave a clock. On the clock the pause is
// also held within `clockShare` (see clock_share), when that is not negative.
struct ReflectionBounds {
    int64_t wait, cap;
};
ReflectionBounds reflection_bounds(int64_t optimum, int64_t maximum, double instability, int64_t percent,
                                   bool onClock, int64_t clockShare = -1);

// The most a reduced level's pause may take of the clock on one move: a small share
// of the time left (a hundredth without moves to go, so that a game of forty moves
// leaves two thirds of the clock) and most of the increment.
int64_t clock_share(int64_t timeLeft, int64_t increment, int movesToGo);

// Value conversions between search and table (mate scores relative to the node).
Value value_to_tt(Value v, int ply);
Value value_from_tt(Value v, int ply);

}  // namespace Search

// Milliseconds of a monotonic clock: for durations only (a step of the date, as a
// time synchronisation makes, never moves it).
int64_t now_ms();

}  // namespace zel
