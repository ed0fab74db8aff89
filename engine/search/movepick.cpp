/*
 * Hands out a node's moves one at a time, most promising first, so that a cutoff saves generating
 * and scoring the later classes. A constructor picks the sequence and checks the hash move;
 * next_move() then walks the stages, keeping its place between calls in the stage, cur and
 * endMoves. One array serves all stages: each new list overwrites the front, while losing captures
 * wait at the far end until the quiet moves are done. Moves are only pseudo-legal, so the caller
 * still has to test legality.
 */
#include "movepick.h"

#include <algorithm>

#include "search.h"

namespace zel {

CounterMoveHistoryStats CounterMoveHistory;

namespace {

// Stages in order; each constructor starts at the head of one sequence and
// next_move() walks it until the sequence's last stage is used up.
enum Stage : int {
    // Each row is one sequence, headed by its hash-move stage. The order matters, because stages
    // advance by adding one: with no hash move a constructor adds one at once, turning MAIN_SEARCH
    // (0) into GOOD_CAPTURES (1) or EVASION (6) into ALL_EVASIONS (7).
    MAIN_SEARCH, GOOD_CAPTURES, KILLERS, GOOD_QUIETS, BAD_QUIETS, BAD_CAPTURES,
    EVASION, ALL_EVASIONS,
    QSEARCH_WITH_CHECKS, QCAPTURES_1, CHECKS,
    QSEARCH_WITHOUT_CHECKS, QCAPTURES_2,
    PROBCUT, PROBCUT_CAPTURES,
    RECAPTURE, RECAPTURES,
    STOP
};

// Bonus that puts evasion captures above, and losing evasions below, any history.
constexpr int EvasionOffset = 268435456;

// Stable descending insertion sort.
void insertion_sort(ScoredMove* begin, ScoredMove* end) {
    for (ScoredMove* p = begin + 1; p < end; ++p) {
        const ScoredMove tmp = *p;
        ScoredMove* q = p;
        for (; q != begin && (q - 1)->value < tmp.value; --q) *q = *(q - 1);
        *q = tmp;
    }
}


}  // namespace

MoveOrderer::MoveOrderer(const Position& p, Move ttm, Depth d, const HistoryStats& h,
                         const CounterMoveHistorySlice& cmhSlice, Move cm, const Stack* s)
    : pos(p), history(h), cmh(&cmhSlice), ss(s), counterMove(cm), depth(d) {
    stage = pos.checkers() ? EVASION : MAIN_SEARCH;
    // A hash move may not fit this position, so it is kept only if it is pseudo-legal here.
    ttMove = ttm && pos.pseudo_legal(ttm) ? ttm : MOVE_NONE;
    stage += ttMove == MOVE_NONE;
}

MoveOrderer::MoveOrderer(const Position& p, Move ttm, Depth d, const HistoryStats& h, Square recapSq,
                         const CheckHints* ci)
    : pos(p), history(h), checkHints(ci), depth(d) {
    if (pos.checkers())
        stage = EVASION;
    else if (d >= 0)
        stage = QSEARCH_WITH_CHECKS;
    else if (d >= -4)
        stage = QSEARCH_WITHOUT_CHECKS;
    else {
        // Reached below depth -4. Dropping the hash move makes the increment below always skip
        // RECAPTURE, which next_move() does not treat as a hash-move stage.
        stage = RECAPTURE;
        recaptureSquare = recapSq;
        ttm = MOVE_NONE;
    }
    ttMove = ttm && pos.pseudo_legal(ttm) ? ttm : MOVE_NONE;
    stage += ttMove == MOVE_NONE;
}

MoveOrderer::MoveOrderer(const Position& p, Move ttm, const HistoryStats& h, Value th)
    : pos(p), history(h), threshold(th) {
    stage = PROBCUT;
    // The hash move must pass the same exchange test as the generated captures, since it is handed
    // out without another look.
    ttMove = ttm && pos.pseudo_legal(ttm) && pos.capture(ttm) && pos.see(ttm) > threshold ? ttm : MOVE_NONE;
    stage += ttMove == MOVE_NONE;
}

void MoveOrderer::score_captures() {
    // Valuable victims first; a capture far up the board ranks a little lower.
    const Color us = pos.side_to_move();
    for (ScoredMove* m = cur; m != endMoves; ++m) {
        const Square to = to_sq(*m);
        // Each rank costs 200, so a capture two ranks further up comes first only if its victim is
        // worth over 400 more.
        m->value = PieceValue[MG][pos.piece_on(to)] - 200 * relative_rank_of(us, to);
    }
}

void MoveOrderer::score_quiets() {
    const Color us = pos.side_to_move();
    for (ScoredMove* m = cur; m != endMoves; ++m) {
        const Piece pc = pos.moved_piece(*m);
        const Square to = to_sq(*m);
        m->value = history.get(pc, to) + cmh->get(pc, to);
        if (type_of(pc) == PAWN && relative_rank_of(us, to) > 2) m->value += 30;
    }
}

void MoveOrderer::score_evasions() {
    for (ScoredMove* m = cur; m != endMoves; ++m) {
        Value see;
        // Three bands result: losing moves near -2^28, other captures near +2^28, and the rest at
        // their plain history, which stays around 10368 (32 * 324) at most and cannot cross into
        // either band.
        if ((see = pos.see_sign(*m)) < VALUE_ZERO)
            m->value = see - EvasionOffset;
        else if (pos.capture(*m)) {
            // The target square of an en passant capture is empty, so the victim is supplied by
            // hand. Subtracting the mover's type number orders captures of equal victims.
            const Piece victim = kind_of(*m) == EN_PASSANT ? make_piece(WHITE, PAWN) : pos.piece_on(to_sq(*m));
            m->value = PieceValue[MG][victim] - type_of(pos.moved_piece(*m)) + EvasionOffset;
        } else
            m->value = history.get(pos.moved_piece(*m), to_sq(*m));
    }
}

// Quiet moves scoring above 0 to the front of the list, the others into the free
// space between the list and the losing captures kept at the array's end; both
// groups keep their generation order. When that space is short (never in practice)
// the others stay in place behind the good ones.
void MoveOrderer::partition_quiets() {
    ScoredMove* good = moves;
    // endBadCaptures is the next free slot from the top, so the left side counts the free slots.
    // With 30 quiets of which 10 score above 0, the good ones end up in moves[0..9] and the other
    // 20 in moves[30..49]; the stale copies between are never visited.
    if (endBadCaptures + 1 - endMoves >= endMoves - moves) {
        ScoredMove* bad = endMoves;
        for (ScoredMove* p = moves; p < endMoves; ++p)
            if (p->value > 0) *good++ = *p;
            else *bad++ = *p;
        beginBadQuiets = endMoves;
        endBadQuiets = bad;
    } else {
        for (ScoredMove* p = moves; p < endMoves; ++p)
            if (p->value > 0) {
                const ScoredMove tmp = *p;
                // Shifts the low scorers seen so far one place right and puts the good move in the
                // gap, which keeps the order of both groups.
                std::move_backward(good, p, p + 1);
                *good++ = tmp;
            }
        beginBadQuiets = good;
        endBadQuiets = endMoves;
    }
    endGoodQuiets = good;
}

ScoredMove* MoveOrderer::quiet_stage_end() const {
    // During GOOD_QUIETS endMoves still marks the whole generated list, so the good group's own
    // end is used; on entering BAD_QUIETS next_move() resets endMoves to that group's end.
    return stage == GOOD_QUIETS ? endGoodQuiets : stage == BAD_QUIETS ? endMoves : nullptr;
}

// One step of a selection sort, so ordering is paid for only as moves are asked for. The range
// must not be empty; among equal scores the earliest wins.
Move MoveOrderer::pick_best(ScoredMove* begin, ScoredMove* end) {
    ScoredMove* best = begin;
    for (ScoredMove* p = begin + 1; p < end; ++p)
        if (p->value > best->value) best = p;
    std::swap(*begin, *best);
    return *begin;
}

Move MoveOrderer::next_move() {
    Move move;

    // Every sequence that has a hash move starts with it.
    constexpr unsigned HashMoveStages = 1u << MAIN_SEARCH | 1u << EVASION | 1u << QSEARCH_WITH_CHECKS |
                                        1u << QSEARCH_WITHOUT_CHECKS | 1u << PROBCUT;
    if ((HashMoveStages >> stage) & 1) {
        ++stage;
        return ttMove;
    }

    for (;;) {
        switch (stage) {
        case GOOD_CAPTURES:
            // A null endMoves means nothing has been generated yet. Later calls re-enter the same
            // case and continue from cur.
            if (!endMoves) {
                cur = moves;
                endMoves = generate<CAPTURES>(pos, moves);
                endBadCaptures = moves + MAX_MOVES - 1;
                score_captures();
            }
            while (cur < endMoves) {
                move = pick_best(cur++, endMoves);
                if (move == ttMove) continue;
                if (pos.see_sign(move) >= VALUE_ZERO) return move;
                // A losing capture waits until every quiet move has been tried.
                *endBadCaptures-- = move;
            }
            ++stage;
            // Two killers and the counter move, the latter only when it is a third move.
            killers[0] = ss->killers[0];
            killers[1] = ss->killers[1];
            killerCount = 2;
            // A counter move equal to a killer is left out, so it is not tried twice.
            if (counterMove != killers[0] && counterMove != killers[1]) killers[killerCount++] = counterMove;
            killerIdx = 0;
            [[fallthrough]];

        case KILLERS:
            while (killerIdx < killerCount) {
                move = killers[killerIdx++];
                // Killers and the counter move were found in other positions, so each must be
                // pseudo-legal here. One that captures here belongs to the capture stages.
                if (move != MOVE_NONE && move != ttMove && pos.pseudo_legal(move) && !pos.capture(move)) return move;
            }
            ++stage;
            // The used-up captures at the front may be overwritten; the losing ones at the top of
            // the array must survive.
            cur = moves;
            endMoves = generate<QUIETS>(pos, moves);
            score_quiets();
            partition_quiets();
            insertion_sort(cur, endGoodQuiets);
            [[fallthrough]];

        case GOOD_QUIETS:
            while (cur < endGoodQuiets) {
                move = *cur++;
                if (!is_quiet_skip(move)) return move;
            }
            ++stage;
            cur = beginBadQuiets;
            endMoves = endBadQuiets;
            // At lower depths these moves keep generation order, which saves the sort.
            if (depth >= 3) insertion_sort(cur, endMoves);
            [[fallthrough]];

        case BAD_QUIETS:
            while (cur < endMoves) {
                move = *cur++;
                if (!is_quiet_skip(move)) return move;
            }
            ++stage;
            // Losing captures were stored downwards from the last slot, so walking down returns
            // them in the order they were put off, highest capture score first. endBadCaptures
            // lies one below the last stored, so equality means none are left.
            cur = moves + MAX_MOVES - 1;
            [[fallthrough]];

        case BAD_CAPTURES:
            if (cur > endBadCaptures) return *cur--;
            stage = STOP;
            return MOVE_NONE;

        case ALL_EVASIONS:
            if (!endMoves) {
                cur = moves;
                endMoves = generate<EVASIONS>(pos, moves);
                // A single evasion needs no score, as there is nothing to compare it with.
                if (endMoves - cur > 1) score_evasions();
            }
            while (cur < endMoves) {
                move = pick_best(cur++, endMoves);
                if (move != ttMove) return move;
            }
            stage = STOP;
            return MOVE_NONE;

        case QCAPTURES_1: case QCAPTURES_2:
            if (!endMoves) {
                cur = moves;
                endMoves = generate<CAPTURES>(pos, moves);
                score_captures();
            }
            while (cur < endMoves) {
                move = pick_best(cur++, endMoves);
                if (move != ttMove) return move;
            }
            // Both quiescence sequences share the capture code; only the one for depth 0 and above
            // goes on to quiet checks.
            if (stage == QCAPTURES_2) {
                stage = STOP;
                return MOVE_NONE;
            }
            ++stage;
            cur = moves;
            endMoves = checkHints ? generate_quiet_checks(pos, moves, *checkHints) : generate<QUIET_CHECKS>(pos, moves);
            [[fallthrough]];

        case CHECKS:
            while (cur < endMoves) {
                move = *cur++;
                if (move != ttMove) return move;
            }
            stage = STOP;
            return MOVE_NONE;

        case PROBCUT_CAPTURES:
            if (!endMoves) {
                cur = moves;
                endMoves = generate<CAPTURES>(pos, moves);
                score_captures();
            }
            while (cur < endMoves) {
                move = pick_best(cur++, endMoves);
                // The exchange is worked out only for captures actually reached, and one that
                // merely equals the threshold is passed over.
                if (move != ttMove && pos.see(move) > threshold) return move;
            }
            stage = STOP;
            return MOVE_NONE;

        case RECAPTURES:
            if (!endMoves) {
                cur = moves;
                endMoves = generate<CAPTURES>(pos, moves);
                score_captures();
            }
            while (cur < endMoves) {
                move = pick_best(cur++, endMoves);
                // No hash-move test is needed here, because the constructor cleared it for this
                // sequence.
                if (to_sq(move) == recaptureSquare) return move;
            }
            stage = STOP;
            return MOVE_NONE;

        default:  // STOP
            // The stage stays at STOP, so further calls keep returning MOVE_NONE.
            return MOVE_NONE;
        }
    }
}

}  // namespace zel
