// What the think procedure asks of the parts that live above the search: the engine's
// opening book and its talk. Wired once at start-up (engine/protocol/main.cpp); an
// empty hook is skipped, so a search without them plays no book move and says nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "board/types.h"

namespace zel {

// What the end of a search tells the talk.
struct TalkRequest {
    Value score = 0;         // the chosen move's score, side to move's view
    bool drawn = false;      // the root position is drawn by repetition or the 50-move rule
    bool infinite = false;   // analysis: greeting only, no comment
    ZobristKey key = 0;      // root position key
    int gamePly = 0;         // the root position's game ply
};

struct ThinkHooks {
    // A book move for the game so far (moves in UCI text, the root's game ply, the
    // personality's depth limit and variety), or empty when the book has none.
    std::function<std::string(const std::string& history, int ply, int depthLimit, int variety)> bookMove;
    // The lines to print after the final principal variation (without "info string ").
    std::function<std::vector<std::string>(const TalkRequest&)> talkAfterSearch;
};

// Main search thread only reads them; set before the first search.
extern ThinkHooks g_thinkHooks;

}  // namespace zel
