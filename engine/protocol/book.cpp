/*
 * Keeps the opening book as tokenised lines and finds a reply by matching the moves played so far
 * against the start of each line. Loading fills the shared list, book_move picks a continuation
 * from it as text, and book_root_move turns that text into a move only if it is legal at the root.
 */
#include "book.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <sstream>
#include <vector>

#include "board/movegen.h"
#include "board/notation.h"
#include "core/output.h"
#include "personality.h"
#include "text_file.h"

namespace zel {

namespace {

// Holds no empty line, so an empty list means that no book is loaded.
std::vector<std::vector<std::string>> Lines;
// Zero means not yet seeded.
uint64_t RandomState = 0;

uint64_t now_ms() {
    return uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// The shifts and xors would keep a zero state at zero for good, hence the clock seed first. The
// product is cut to 32 bits for the result only; the state keeps all 64.
uint32_t next_random() {
    if (!RandomState) RandomState = now_ms();
    uint64_t x = RandomState;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    RandomState = x;
    return uint32_t(x * 1332534557ULL);
}

std::vector<std::string> split(const std::string& text) {
    std::istringstream is(text);
    std::vector<std::string> tokens;
    for (std::string t; is >> t;) tokens.push_back(t);
    return tokens;
}

}  // namespace

bool load_book(const std::string& path) {
    // Cleared before reading, so a failed load leaves no book rather than the previous one.
    Lines.clear();
    const TextFile file = read_text_file(path, BookFileLimit);
    if (!file.error.empty()) return false;
    std::istringstream in(file.text);
    for (std::string line; std::getline(in, line);) {
        const size_t first = line.find_first_not_of(" \t\r\n");
        if (first == std::string::npos || line[first] == '#') continue;
        // The unsigned char parameter matters: std::tolower is undefined for negative char values.
        std::transform(line.begin(), line.end(), line.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        std::vector<std::string> moves = split(line);
        if (!moves.empty()) Lines.push_back(std::move(moves));
    }
    return !Lines.empty();
}

void unload_book() { Lines.clear(); }

bool book_loaded() { return !Lines.empty(); }

size_t book_size() { return Lines.size(); }

std::string book_move(const std::string& history, int ply, int depthLimit, int variety) {
    if (!book_loaded() || ply >= depthLimit) return {};
    const std::vector<std::string> played = split(history);
    // After "e2e4 e7e5", the line "e2e4 e7e5 g1f3" offers its entry at index 2, g1f3; a line that
    // ends there offers nothing. Lines sharing a continuation each add an entry, so repeating a
    // move in the book makes it likelier.
    std::vector<const std::string*> candidates;
    for (const auto& line : Lines)
        if (line.size() > played.size() && std::equal(played.begin(), played.end(), line.begin()))
            candidates.push_back(&line[played.size()]);
    if (candidates.empty()) return {};
    if (variety <= 0) return *candidates.front();
    return *candidates[next_random() % candidates.size()];
}

Move book_root_move(const Position& root, const std::string& history) {
    if (!g_personalityApplied || !g_personality.BookEnabled || !book_loaded()) return MOVE_NONE;
    const std::string text =
        book_move(history, root.game_ply(), g_personality.BookDepth, g_personality.BookVariety);
    if (text.empty()) return MOVE_NONE;
    // Book text is matched against generated legal moves, so a misspelt or illegal entry just
    // yields no book move.
    for (const ScoredMove& m : MoveList<LEGAL>(root))
        if (move_to_uci(Move(m), root.is_chess960()) == text) {
            write_line("info string Book move played at ply " + std::to_string(root.game_ply()) + " (Depth: 0)");
            write_line("info string Book Move: " + text);
            return Move(m);
        }
    return MOVE_NONE;
}

// A seed of 0 makes the next draw take its seed from the clock.
void book_seed_random(uint64_t seed) { RandomState = seed; }

}  // namespace zel
