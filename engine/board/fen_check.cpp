// Validation of FEN texts before they reach Position::set, which trusts its input.
#include <array>
#include <charconv>
#include <sstream>
#include <vector>

#include "board.h"

namespace zel {

namespace {

// Checks a FEN text step by step and gives back a message for the first problem found, or an empty
// optional when it is acceptable. The text is split on whitespace, the placement is decoded into a
// local board with piece counts, and the castling and en passant fields are then tested against
// that board. Only when all the text checks have passed is a real Position set up, to see whether
// the side that is not to move stands in check. That order matters, because Position::set must not
// be given malformed text.
std::vector<std::string> split_fields(std::string_view fen) {
    std::vector<std::string> fields;
    std::istringstream ss{std::string(fen)};
    for (std::string f; ss >> f;) fields.push_back(f);
    return fields;
}

// The whole text must be one number from 0 to maxValue. "12x" fails because parsing stops before
// the end, "-1" fails the range test, and empty or overflowing text sets ec. out may be changed
// even when the result is false.
bool parse_count(const std::string& text, int maxValue, int& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out >= 0 && out <= maxValue;
}

}  // namespace

// The variant flag is ignored: castling rights are accepted for any king file on the back rank, so
// the same rules serve both kinds of game.
std::optional<std::string> validate_fen(std::string_view fen, bool /*chess960*/) {
    const std::vector<std::string> fields = split_fields(fen);
    if (fields.empty()) return "empty FEN";
    if (fields.size() < 4) return "FEN needs at least placement, side, castling and en passant fields";
    if (fields.size() > 6) return "FEN has more than six fields";

    // Placement.
    std::array<Piece, 64> board{};
    std::array<int, PIECE_NB> counts{};
    // A FEN lists rank 8 first, so decoding starts at rank index 7 and counts down. file is the
    // number of squares filled so far in the current rank.
    int rank = 7, file = 0;
    for (const char ch : fields[0]) {
        if (ch == '/') {
            if (file != 8) return "rank " + std::to_string(rank + 1) + " does not have 8 files";
            if (--rank < 0) return "more than 8 ranks";
            file = 0;
        } else if (ch >= '1' && ch <= '8') {
            file += ch - '0';
            if (file > 8) return "rank " + std::to_string(rank + 1) + " has more than 8 files";
        } else {
            // A letter's position in this string is its piece code, 'P' at 1 and 'p' at 9, so the
            // order must match the Piece enum. The digits 0 and 9 also end up here and are
            // refused.
            static const std::string_view letters(" PNBRQK  pnbrqk");
            const size_t idx = letters.find(ch);
            if (idx == std::string_view::npos || letters[idx] == ' ')
                return std::string("unknown piece letter '") + ch + "'";
            // Tested before the write, so the square computed below stays on the board.
            if (file >= 8) return "rank " + std::to_string(rank + 1) + " has more than 8 files";
            board[size_t(make_square(file, rank))] = Piece(idx);
            ++counts[idx];
            ++file;
        }
    }
    // The last rank has no slash after it, so its length is checked here, together with the number
    // of ranks.
    if (rank != 0 || file != 8) return "placement does not have 8 ranks of 8 files";

    for (const Color c : {WHITE, BLACK}) {
        const char* name = c == WHITE ? "white" : "black";
        if (counts[size_t(make_piece(c, KING))] != 1) return std::string(name) + " must have exactly one king";
        if (counts[size_t(make_piece(c, PAWN))] > 8) return std::string(name) + " has more than 8 pawns";
        int total = 0;
        for (int pt = PAWN; pt <= KING; ++pt) total += counts[size_t(make_piece(c, PieceType(pt)))];
        if (total > 16) return std::string(name) + " has more than 16 pieces";
    }
    // Indices 0 to 7 are the first rank and 56 to 63 the last.
    for (int f = 0; f < 8; ++f)
        if (type_of(board[size_t(f)]) == PAWN || type_of(board[size_t(56 + f)]) == PAWN)
            return "pawn on the first or last rank";

    // Side to move.
    if (fields[1] != "w" && fields[1] != "b") return "side to move must be w or b";
    const Color us = fields[1] == "w" ? WHITE : BLACK;

    // Castling: every letter needs its king on the back rank and its rook in place.
    if (fields[2] != "-") {
        // Rights already named, as a set of the castling bits, used to catch repeats.
        int seen = 0;
        for (const char ch : fields[2]) {
            const Color c = std::islower(static_cast<unsigned char>(ch)) ? BLACK : WHITE;
            const char t = char(std::toupper(static_cast<unsigned char>(ch)));
            const int backRank = relative_rank(c, 0);
            Square ksq = SQ_NONE;
            for (int f = 0; f < 8; ++f)
                if (board[size_t(make_square(f, backRank))] == make_piece(c, KING)) ksq = make_square(f, backRank);
            if (ksq == SQ_NONE) return std::string("castling right '") + ch + "' without the king on its back rank";

            Square rsq = SQ_NONE;
            // 'K' and 'Q' mean the outermost rook on that side, so each scan runs from the board
            // edge towards the king and stops at the first rook. With the king on e1 and rooks on
            // f1 and h1, 'K' picks h1. Letters A to H name the rook's file directly.
            if (t == 'K') {
                for (int f = 7; f > file_of(ksq) && rsq == SQ_NONE; --f)
                    if (board[size_t(make_square(f, backRank))] == make_piece(c, ROOK)) rsq = make_square(f, backRank);
            } else if (t == 'Q') {
                for (int f = 0; f < file_of(ksq) && rsq == SQ_NONE; ++f)
                    if (board[size_t(make_square(f, backRank))] == make_piece(c, ROOK)) rsq = make_square(f, backRank);
            } else if (t >= 'A' && t <= 'H') {
                const Square s = make_square(t - 'A', backRank);
                if (board[size_t(s)] == make_piece(c, ROOK) && s != ksq) rsq = s;
            } else
                return std::string("unknown castling letter '") + ch + "'";
            if (rsq == SQ_NONE) return std::string("castling right '") + ch + "' without its rook in place";

            // The side follows from where the rook stands relative to the king, not from the
            // letter. With the king on e1 and a rook on h1, "KH" names the same right twice and is
            // refused.
            const int bit = c == WHITE ? (rsq > ksq ? WHITE_OO : WHITE_OOO) : (rsq > ksq ? BLACK_OO : BLACK_OOO);
            if (seen & bit) return "castling field names the same right twice";
            seen |= bit;
        }
    }

    // En passant: the square passed over by a pawn that has just made a double step.
    if (fields[3] != "-") {
        const std::string& ep = fields[3];
        if (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || (ep[1] != '3' && ep[1] != '6'))
            return "malformed en passant square";
        const Square s = make_square(ep[0] - 'a', ep[1] - '1');
        const Color them = ~us;
        if (relative_rank_of(them, s) != 2) return "en passant square on the wrong rank for the side to move";
        // The pawn must stand one step beyond the square, and the square itself and the one behind
        // it must be empty. For e3 with Black to move that means a white pawn on e4, with e3 and
        // e2 empty.
        if (board[size_t(s + pawn_push(them))] != make_piece(them, PAWN) || board[size_t(s)] != NO_PIECE ||
            board[size_t(s - pawn_push(them))] != NO_PIECE)
            return "en passant square without a pawn that just made a double step";
    }

    // Both counters may be left out. The parsed values serve only this check, as Position::set
    // reads the text itself.
    int rule50 = 0, fullMove = 1;
    if (fields.size() > 4 && !parse_count(fields[4], 100000, rule50)) return "half-move counter is not a number";
    if (fields.size() > 5 && !parse_count(fields[5], 100000, fullMove)) return "full-move number is not a number";

    // The side not to move may not be in check.
    init_board_tables();
    PositionState st;
    Position pos;
    pos.set(fen, false, &st, nullptr);
    const Color them = ~pos.side_to_move();
    // attackers_to is masked with the side to move, because a king's own pieces may also bear on
    // its square and do not give check.
    if (pos.attackers_to(pos.king_square(them)) & pos.pieces(pos.side_to_move()))
        return "the side not to move is in check";
    return std::nullopt;
}

}  // namespace zel
