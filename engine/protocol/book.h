// The engine's opening book: lines of moves chosen by the active personality.
#pragma once

#include <string>

namespace zel {

// True when a book is loaded.
bool book_loaded();
// A book move for the game so far (moves in UCI text, space separated), or empty.
std::string book_move(const std::string& history, int ply, int depthLimit, int variety);

}  // namespace zel
