// The UCI command loop: reads one command line at a time, keeps the game position,
// and hands searches to the thread pool through SearchHooks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "board/position.h"
#include "core/output.h"
#include "search/limits.h"

namespace zel {

// What the command loop needs from the search and the personalities. Each hook may
// be empty; the loop then skips that step. Wired once at start-up.
struct EngineHooks {
    // Starts thinking on the game position; the state list is handed over (it may be null in bench).
    std::function<void(Position&, StateStackPtr&, const SearchLimits&)> startThinking;
    std::function<void()> stop;       // set the stop flag, wake the main search thread
    std::function<void()> ponderhit;  // "ponderhit" as the search understands it
    // "ucinewgame": a search that ends by itself (depth, nodes, mate, clock) runs to its
    // end and answers, an infinite or ponder search is stopped; then the search state
    // and the time manager's node budget are cleared.
    std::function<void()> newGame;
    std::function<void()> waitForSearchFinished;
    std::function<uint64_t()> nodesSearched;  // by all threads in the last search
    // Resets, loads and applies the named personality; false when it could not be loaded.
    std::function<bool(const std::string&)> loadPersonality;
    // The main search thread, owner of the game position.
    std::function<SearchThread*()> mainThread;
};

// Everything the loop owns between commands.
struct UciState {
    Position pos;
    StateStackPtr states;
    std::string gameMoveRecord;  // moves of the last "position" command, UCI text
    bool fromStartPosition = true;  // those moves start from the standard start position
    std::string activePersonality;
    std::string selectedPersonality;
    EngineHooks hooks;
};

inline const std::string DefaultPersonalityName = "ZEL_26.7_Tavrel";
inline const char* const StartupAuthorLine = "ZEL 26.7e 64 POPCNT by ";

// Sets the start position; call once before the first command.
void uci_init_state(UciState& state);
// Runs one command line; returns false when it was "quit".
bool uci_execute(UciState& state, const std::string& line);
// The whole loop: the joined arguments once when given, else standard input until
// "quit" or its end; then waits for the search to finish.
void uci_loop(UciState& state, int argc, char* argv[]);


// The "uci" answer: identification, visible options and "uciok", newline ended.
std::string uci_identification();

// Sets up the game position from "position" arguments; exposed for bench's "current".
void uci_position(UciState& state, std::istream& is);

}  // namespace zel
