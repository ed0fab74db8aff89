// Move text in coordinate notation ("e2e4", "e7e8q", "0000", "(none)").
#pragma once

#include <string>

#include "position.h"

namespace zel {

std::string square_text(Square s);
// Castling is stored as king-takes-rook; outside Chess960 it prints as the king's
// two-square step.
std::string move_to_uci(Move m, bool chess960);
// The legal move whose text equals `text` (a fifth character is lower-cased in
// place first), or MOVE_NONE.
Move uci_to_move(const Position& pos, std::string& text);

}  // namespace zel
