/*
 * Prints squares and moves as coordinate text, and reads a move back by printing the legal moves
 * until one matches.
 */
#include "notation.h"

#include <cctype>

#include "movegen.h"

namespace zel {

std::string square_text(Square s) { return {char('a' + file_of(s)), char('1' + rank_of(s))}; }

std::string move_to_uci(Move m, bool chess960) {
    if (m == MOVE_NONE) return "(none)";
    if (m == MOVE_NULL) return "0000";

    const Square from = from_sq(m);
    Square to = to_sq(m);
    // Castling e1h1 has its rook to the right, so it prints file 6: e1g1.
    if (kind_of(m) == CASTLING && !chess960) to = make_square(to > from ? 6 : 2, rank_of(from));

    std::string text = square_text(from) + square_text(to);
    // Indexed by piece type; the blank fills index 0.
    if (kind_of(m) == PROMOTION) text += " pnbrqk"[promotion_type(m)];
    return text;
}

Move uci_to_move(const Position& pos, std::string& text) {
    if (text.size() == 5) text[4] = char(std::tolower(static_cast<unsigned char>(text[4])));
    for (const ScoredMove& m : MoveList<LEGAL>(pos))
        if (text == move_to_uci(m, pos.is_chess960())) return m;
    return MOVE_NONE;
}

}  // namespace zel
