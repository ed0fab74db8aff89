// Move generation, split by purpose so the search can ask for captures first and
// quiet moves only when needed. Generators write into a caller's array and return
// the new end; nothing is allocated.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "position.h"

namespace zel {

struct ScoredMove {
    int32_t move;   // a Move, widened
    int32_t value;  // ordering score, filled by the move orderer

    operator Move() const { return Move(move); }
    void operator=(Move m) { move = m; }
};

constexpr int MAX_MOVES = 256;

enum GenType { CAPTURES, QUIETS, QUIET_CHECKS, EVASIONS, NON_EVASIONS, LEGAL };

// Pseudo-legal moves of the given kind (legal ones only for LEGAL). See each type's
// precondition on check.
template <GenType>
ScoredMove* generate(const Position& pos, ScoredMove* moveList);

// QUIET_CHECKS with the caller's check hints of the position.
ScoredMove* generate_quiet_checks(const Position& pos, ScoredMove* moveList, const CheckHints& ci);

// The legal moves of a position, in a fixed array.
template <GenType T>
struct MoveList {
    explicit MoveList(const Position& pos) : last(generate<T>(pos, moveList)) {}
    const ScoredMove* begin() const { return moveList; }
    const ScoredMove* end() const { return last; }
    size_t size() const { return size_t(last - moveList); }
    bool contains(Move m) const {
        return std::find_if(begin(), end(), [m](const ScoredMove& s) { return Move(s.move) == m; }) != end();
    }

private:
    ScoredMove moveList[MAX_MOVES];
    ScoredMove* last;
};

// Leaf count of the legal move tree to `depth` (at least 1). `onRootMove`, when set,
// is called once per root move with its count, in generation order.
uint64_t perft(Position& pos, Depth depth, const std::function<void(Move, uint64_t)>& onRootMove = {});

}  // namespace zel
