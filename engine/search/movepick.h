// Move ordering: the history tables the search keeps and the staged MoveOrderer that
// hands out the moves of one node, generating each class only when it is reached.
#pragma once

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "board/movegen.h"
#include "board/position.h"
#include "relaxed.h"

namespace zel {

struct Stack;

// Score of quiet moves by moved piece and destination, owned by one thread.
struct HistoryStats {
    int32_t get(Piece pc, Square to) const { return table[pc][to]; }
    // Moves the entry towards +/-32 * 324 by a share proportional to |v|.
    void update(Piece pc, Square to, int v) {
        if (std::abs(v) > 323) return;
        int32_t& e = table[pc][to];
        e = e + v * 32 - std::abs(v) * e / 324;
    }
    void clear() { std::memset(table, 0, sizeof(table)); }
    int32_t table[PIECE_NB][SQUARE_NB];
};

// The quiet move that last refuted a move, by that move's piece and destination.
struct CounterMoveStats {
    Move get(Piece pc, Square to) const { return table[pc][to]; }
    void set(Piece pc, Square to, Move m) { table[pc][to] = m; }
    void clear() { std::memset(table, 0, sizeof(table)); }
    Move table[PIECE_NB][SQUARE_NB];
};

// Scores of quiet replies to one previous move (a slice of the shared counter-move
// history). All threads race on these entries: each read and write is a relaxed
// atomic access of its own, so a lost update costs a little ordering, never safety.
struct CounterMoveHistorySlice {
    int32_t get(Piece pc, Square to) const { return relaxed_load(table[pc][to]); }
    void update(Piece pc, Square to, int v) {
        if (std::abs(v) > 323) return;
        const int32_t e = relaxed_load(table[pc][to]);
        relaxed_store(table[pc][to], e + v * 64 - std::abs(v) * e / 512);
    }
    int32_t table[PIECE_NB][SQUARE_NB];
};

struct CounterMoveHistoryStats {
    CounterMoveHistorySlice& slice(Piece pc, Square to) { return table[pc][to]; }
    // Only while no search runs.
    void clear() { std::memset(static_cast<void*>(table), 0, sizeof(table)); }
    CounterMoveHistorySlice table[PIECE_NB][SQUARE_NB];
};

// Process-wide, shared by every thread (4 MB).
extern CounterMoveHistoryStats CounterMoveHistory;

class MoveOrderer {
public:
    MoveOrderer(const MoveOrderer&) = delete;
    MoveOrderer& operator=(const MoveOrderer&) = delete;

    // Main search: evasions when in check, else hash move, captures, killers, quiets.
    MoveOrderer(const Position& pos, Move ttm, Depth d, const HistoryStats& h, const CounterMoveHistorySlice& cmh,
                Move cm, const Stack* s);
    // Quiescence: checks too at depth 0, captures only down to -4, then recaptures on `recapSq`.
    // `ci`, when given, holds the position's check hints for the quiet checks and must
    // outlive the orderer.
    MoveOrderer(const Position& pos, Move ttm, Depth d, const HistoryStats& h, Square recapSq,
                const CheckHints* ci = nullptr);
    // Probcut: captures whose exchange gains more than `threshold`.
    MoveOrderer(const Position& pos, Move ttm, const HistoryStats& h, Value threshold);

    // The next pseudo-legal move, or MOVE_NONE when every stage is used up.
    Move next_move();

    // In a quiet-move stage, passes over the moves next_move would hand out next for
    // which `passed(move)` holds, and returns how many it passed; moves next_move would
    // not hand out are passed without being counted. Stops before the first move that
    // does not qualify, and at the end of the stage: next_move goes on from there.
    // The search uses it once move-count pruning would drop every quiet move that
    // neither checks nor pushes an advanced pawn: it only counts them.
    template <typename Pred>
    int pass_quiets(const Pred& passed) {
        ScoredMove* const end = quiet_stage_end();
        int count = 0;
        if (!end) return 0;
        for (; cur < end; ++cur) {
            const Move m = *cur;
            if (is_quiet_skip(m)) continue;
            if (!passed(m)) break;
            ++count;
        }
        return count;
    }

private:
    void score_captures();
    void score_quiets();
    void score_evasions();
    void partition_quiets();
    Move pick_best(ScoredMove* begin, ScoredMove* end);
    // The end of the current stage's moves when it is a quiet-move stage, else null.
    ScoredMove* quiet_stage_end() const;
    bool is_quiet_skip(Move m) const {
        return m == ttMove || m == killers[0] || m == killers[1] || m == counterMove;
    }

    const Position& pos;
    const HistoryStats& history;
    const CounterMoveHistorySlice* cmh = nullptr;
    const Stack* ss = nullptr;
    const CheckHints* checkHints = nullptr;
    Move counterMove = MOVE_NONE;
    Depth depth = 0;
    Move ttMove = MOVE_NONE;
    Move killers[3] = {MOVE_NONE, MOVE_NONE, MOVE_NONE};  // killer 1, killer 2, counter move
    int killerCount = 0;
    int killerIdx = 0;
    Square recaptureSquare = SQ_NONE;
    Value threshold = 0;
    int stage = 0;
    ScoredMove* endGoodQuiets = nullptr;
    ScoredMove* beginBadQuiets = nullptr;
    ScoredMove* endBadQuiets = nullptr;
    ScoredMove* endBadCaptures = nullptr;
    ScoredMove* cur = nullptr;
    ScoredMove* endMoves = nullptr;
    ScoredMove moves[MAX_MOVES];
};

}  // namespace zel
