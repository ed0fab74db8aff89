// Engine talk: greetings and comments written as "info string" lines after a search.
#pragma once

#include <string>
#include <vector>

#include "board/types.h"

namespace zel {

// What the end of a search tells the talk.
struct TalkRequest {
    Value score = 0;         // the chosen move's score, side to move's view
    bool drawn = false;      // the root position is a draw
    bool infinite = false;   // analysis: greeting only, no comment
    ZobristKey key = 0;      // root position key
};

// The lines to print (without the "info string " prefix); empty when Talk is off.
std::vector<std::string> talk_after_search(const TalkRequest& request);

}  // namespace zel
