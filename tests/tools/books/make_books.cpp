// Builds the characters' opening books from a list of named openings (ECO TSV
// files: code, name, moves in SAN) and a recipe naming, for every book, the
// opening families it favours. Run by hand when the recipe changes:
//   make_books <eco folder> recipe.txt <books folder>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/position.h"

using namespace zel;

namespace {

struct Opening {
    std::string eco, name;
    std::vector<std::string> san;
};

// Serves both the leading piece letter of a SAN move and the letter after '='. Letters outside N,
// B, R, Q and K come back as PAWN.
PieceType piece_of(char c) {
    switch (c) {
    case 'N': return KNIGHT;
    case 'B': return BISHOP;
    case 'R': return ROOK;
    case 'Q': return QUEEN;
    case 'K': return KING;
    default: return PAWN;
    }
}

// The legal move that the SAN text names, or MOVE_NONE.
Move san_to_move(const Position& pos, std::string san) {
    while (!san.empty() && std::string("+#!?").find(san.back()) != std::string::npos) san.pop_back();
    // Matching against legal moves only matters for ambiguity: SAN leaves out the origin hint when
    // the other candidate piece is pinned, so a pseudo-legal list could offer two matches.
    const MoveList<LEGAL> moves(pos);
    if (san == "O-O" || san == "O-O-O") {
        for (const ScoredMove& sm : moves) {
            const Move m = Move(sm);
            // Both squares lie on one rank, so a target above the king's square means castling
            // towards the h-file, for White and Black alike.
            if (kind_of(m) == CASTLING && (to_sq(m) > from_sq(m)) == (san == "O-O")) return m;
        }
        return MOVE_NONE;
    }
    PieceType promo = NO_PIECE_TYPE;
    if (const size_t eq = san.find('='); eq != std::string::npos) {
        promo = piece_of(san[eq + 1]);
        // With the suffix gone the text ends in the target square, which the code below relies on:
        // "e8=Q" becomes "e8".
        san.erase(eq);
    }
    // Case is what separates a bishop from a b-pawn: "Bc4" starts with a piece letter, "bxc4" with
    // a file.
    const PieceType piece = std::isupper(static_cast<unsigned char>(san[0])) ? piece_of(san[0]) : PAWN;
    if (piece != PAWN) san.erase(0, 1);
    // Guards the size() - 2 arithmetic below, which would wrap around on shorter text.
    if (san.size() < 2) return MOVE_NONE;
    // Squares count from a1 = 0 along the ranks, so "e4" gives 4 + 8 * 3 = 28.
    const Square to = Square((san[san.size() - 2] - 'a') + 8 * (san.back() - '1'));
    // What precedes the target is the origin hint: "b" for "Nbd7", "e" for "exd5" once the 'x' is
    // removed, and empty for "Nf3", which then fits any origin.
    std::string hint = san.substr(0, san.size() - 2);
    hint.erase(std::remove(hint.begin(), hint.end(), 'x'), hint.end());
    for (const ScoredMove& sm : moves) {
        const Move m = Move(sm);
        if (type_of(pos.moved_piece(m)) != piece || to_sq(m) != to || kind_of(m) == CASTLING) continue;
        // Works both ways: a promotion needs its matching suffix, and a suffix rules out ordinary
        // moves.
        if ((kind_of(m) == PROMOTION ? promotion_type(m) : NO_PIECE_TYPE) != promo) continue;
        bool fits = true;
        for (const char c : hint)
            fits &= c >= 'a' && c <= 'h' ? file_of(from_sq(m)) == c - 'a' : rank_of(from_sq(m)) == c - '1';
        if (fits) return m;
    }
    return MOVE_NONE;
}

// Entries keep volume and file order, which decides the openings main takes first when a family
// has more than its quota.
std::vector<Opening> read_openings(const std::string& folder) {
    std::vector<Opening> all;
    for (const char* volume : {"a", "b", "c", "d", "e"}) {
        std::ifstream in(folder + "/" + volume + ".tsv");
        std::string line;
        std::getline(in, line);  // header
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            Opening o;
            std::string pgn;
            std::getline(fields, o.eco, '\t');
            std::getline(fields, o.name, '\t');
            std::getline(fields, pgn, '\t');
            std::istringstream tokens(pgn);
            // Tokens ending in a dot are move numbers, so "1. e4 e5" yields "e4" and "e5".
            for (std::string t; tokens >> t;)
                if (t.back() != '.') o.san.push_back(t);
            all.push_back(std::move(o));
        }
    }
    return all;
}

// The line in coordinate notation, cut to `maxPlies`; empty when a move is not legal.
std::string to_uci_line(const Opening& o, size_t maxPlies) {
    StateStack states(1);
    Position pos;
    pos.set(StartFEN, false, &states.back(), nullptr);
    std::string line;
    for (size_t i = 0; i < o.san.size() && i < maxPlies; ++i) {
        // SAN only has meaning in the current position, so each move is played before the next one
        // is read.
        const Move m = san_to_move(pos, o.san[i]);
        // One unmatched move drops the whole line rather than keeping its beginning; moves past
        // maxPlies are not checked.
        if (m == MOVE_NONE) return {};
        if (!line.empty()) line += ' ';
        line += move_to_uci(m, false);
        states.emplace_back();
        pos.do_move(m, states.back());
    }
    return line;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::cerr << "usage: make_books <eco folder> <recipe> <books folder>\n";
        return 2;
    }
    init_board_tables();
    const std::vector<Opening> openings = read_openings(argv[1]);
    std::ifstream recipe(argv[2]);
    if (openings.empty() || !recipe) {
        std::cerr << "cannot read the openings or the recipe\n";
        return 1;
    }
    // Filled from a line such as "book x.txt 12 4 Some title": at most 12 plies per line and 4
    // lines per family.
    struct Book {
        std::string file, title;
        size_t maxPlies = 0, perFamily = 0;
        std::vector<std::string> families;
    };
    std::vector<Book> books;
    for (std::string line; std::getline(recipe, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "book") {
            Book b;
            words >> b.file >> b.maxPlies >> b.perFamily;
            std::getline(words >> std::ws, b.title);
            books.push_back(b);
        } else if (word == "+" && !books.empty()) {
            std::string family;
            std::getline(words >> std::ws, family);
            // A family belongs to the latest "book" line above it, so the order of the recipe
            // matters.
            books.back().families.push_back(family);
        }
    }
    int failures = 0;
    for (const Book& b : books) {
        // Binary mode keeps "\n" as a single byte on Windows too, so the output does not vary by
        // platform.
        std::ofstream out(std::string(argv[3]) + "/" + b.file, std::ios::binary);
        out << "# " << b.title << "\n# Lines of play in coordinate notation from the initial position.\n";
        // Shared by all families of the book, so a line reached through two of them is written
        // once.
        std::vector<std::string> taken;
        for (const std::string& family : b.families) {
            size_t fromFamily = 0;
            for (const Opening& o : openings) {
                // A family matches by the start of the name: "Sicilian Defense" also takes
                // "Sicilian Defense: Najdorf Variation".
                if (fromFamily >= b.perFamily || o.name.rfind(family, 0) != 0) continue;
                const std::string uci = to_uci_line(o, b.maxPlies);
                if (uci.empty()) {
                    std::cerr << "illegal line: " << o.name << "\n";
                    ++failures;
                    continue;
                }
                // Openings that differ only after maxPlies become the same text here; repeats do
                // not use up the family's quota.
                if (std::find(taken.begin(), taken.end(), uci) != taken.end()) continue;
                taken.push_back(uci);
                ++fromFamily;
            }
            if (!fromFamily) std::cerr << b.file << ": no opening named " << family << "\n";
        }
        // A line that is the start of a longer one would only double that line's weight.
        size_t lines = 0;
        for (const std::string& line : taken) {
            bool prefix = false;
            // The added space makes the match end at a whole move: "e2e4" is dropped beside "e2e4
            // e7e5", while "a7a8" does not count as the start of "a7a8q".
            for (const std::string& other : taken) prefix |= other.size() > line.size() && other.rfind(line + " ", 0) == 0;
            if (prefix) continue;
            out << line << "\n";
            ++lines;
        }
        std::cout << b.file << ": " << lines << " lines\n";
    }
    // Illegal lines do not stop the run: the books are still written, and only the exit status and
    // stderr report them.
    return failures ? 1 : 0;
}
