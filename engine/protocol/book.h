// The engine's opening book: lines of moves in coordinate notation, loaded with the
// active personality. Written only on the protocol thread while a personality is
// applied, read by the main search thread at the start of a search.
#pragma once

#include <cstdint>
#include <string>

#include "board/position.h"

namespace zel {

// Empties the book, then reads `path`: one line of play per non-empty line that is
// not a "#" comment, moves separated by white space, lower-cased. False when the
// file cannot be opened or holds no line.
bool load_book(const std::string& path);
// Empties the book.
void unload_book();
// True when a book is loaded.
bool book_loaded();
// Number of lines in the book.
size_t book_size();

// A book move for the game so far (moves in UCI text, space separated), or empty:
// nothing at or past `depthLimit` plies; with `variety` 0 or less the first
// candidate in file order, otherwise a uniform choice among candidate entries.
std::string book_move(const std::string& history, int ply, int depthLimit, int variety);

// The think procedure's book step: when a personality with an enabled book is in
// force, asks the book for a move after `history` at the root's game ply; if it is
// a legal move of `root`, prints the two book lines and returns it. Otherwise
// returns MOVE_NONE and prints nothing. Main search thread.
Move book_root_move(const Position& root, const std::string& history);

// Seeds the shared pseudo-random state (tests; normally seeded from the clock on
// first use).
void book_seed_random(uint64_t seed);

}  // namespace zel
