#include "search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>

#include "board/movegen.h"
#include "board/notation.h"
#include "eval/evaluate.h"
#include "movepick.h"
#include "core/output.h"
#include "tablebases/syzygy.h"
#include "thread.h"
#include "timeman.h"
#include "tt.h"

namespace zel {

SearchSignals Signals;
SearchLimits Limits;
SearchOptions SearchOpts;
TablebaseConfig TB;
Value DrawValue[COLOR_NB];

int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

enum NodeType { NonPV, PV, Root };

constexpr Value Tempo = 20;
constexpr Value FutilityMarginPerPly = 170;
constexpr Value KnownWin = 3500;
constexpr Value RazorMargin[4] = {350, 430, 485, 325};
constexpr int64_t ProgressDelay = 3000;  // ms before root progress lines appear

// Reductions[pv][improving][depth][moveNumber], FutilityMoveCounts[improving][depth].
int Reductions[2][2][64][64];
int FutilityMoveCounts[2][16];

template <bool PvNode>
Depth reduction(bool improving, Depth d, int mn) {
    return Reductions[PvNode][improving][std::min(d, 63)][std::min(mn, 63)];
}

int history_bonus(Depth d) { return d * d + d - 1; }

[[gnu::always_inline]] inline bool gives_check(const Position& pos, Move m, const CheckHints& ci) {
    // A normal move with no discovered-check candidate checks only from its target.
    return kind_of(m) == NORMAL && !ci.discoveredCheckCandidates
               ? bool(ci.checkSquares[type_of(pos.moved_piece(m))] & square_bb(to_sq(m)))
               : pos.gives_check(m, ci);
}

// The evaluation with the thread's own tables and the settings read when the search started.
Value static_eval(const Position& pos, SearchThread* th) { return evaluate(pos, *th, th->evalSettings); }

void do_move(Position& pos, Move m, PositionState& st, bool givesCheck) {
    pos.do_move(m, st, givesCheck);
    pos.this_thread()->publish_nodes();
}

void update_pv(Move* pv, Move move, const Move* childPv) {
    for (*pv++ = move; childPv && *childPv != MOVE_NONE;) *pv++ = *childPv++;
    *pv = MOVE_NONE;
}

// Killers, history and counter-move statistics after quiet move `move` was best.
void update_stats(const Position& pos, Stack* ss, Move move, Depth depth, const Move* quiets, int quietsCnt) {
    if (ss->killers[0] != move) {
        ss->killers[1] = ss->killers[0];
        ss->killers[0] = move;
    }

    const int bonus = history_bonus(depth);
    SearchThread* th = pos.this_thread();
    const Move prev = (ss - 1)->currentMove;
    const Square prevSq = to_sq(prev);
    CounterMoveHistorySlice& cmh = CounterMoveHistory.slice(pos.piece_on(prevSq), prevSq);

    th->history.update(pos.moved_piece(move), to_sq(move), bonus);
    if (is_ok(prev)) {
        th->counterMoves.set(pos.piece_on(prevSq), prevSq, move);
        cmh.update(pos.moved_piece(move), to_sq(move), bonus);
    }

    for (int i = 0; i < quietsCnt; ++i) {
        th->history.update(pos.moved_piece(quiets[i]), to_sq(quiets[i]), -bonus);
        if (is_ok(prev)) cmh.update(pos.moved_piece(quiets[i]), to_sq(quiets[i]), -bonus);
    }

    // The previous move was the first one tried and got refuted at once: the reply
    // it was made against liked it too much.
    const Move prevPrev = (ss - 2)->currentMove;
    if ((ss - 1)->moveCount == 1 && !pos.captured_piece_type() && is_ok(prevPrev)) {
        const Square prevPrevSq = to_sq(prevPrev);
        CounterMoveHistory.slice(pos.piece_on(prevPrevSq), prevPrevSq)
            .update(pos.piece_on(prevSq), prevSq, -(bonus + 2 * depth + 2));
    }
}

// Counts node visits and, every few thousand of them (a few hundred on the clock),
// lets one thread look at the clock.
void time_check_hook(SearchThread* th) {
    if (th->resetCalls.load(std::memory_order_relaxed)) {
        th->resetCalls.store(false, std::memory_order_relaxed);
        th->callsCount = 1;
    } else if (++th->callsCount > Time.checkInterval) {
        for (SearchThread* t : Threads.all()) t->resetCalls.store(true, std::memory_order_relaxed);

        if (Threads.ponder.load(std::memory_order_relaxed)) return;
        const int64_t elapsed = Time.elapsed();
        if ((Limits.use_time_management() && elapsed >= Time.maximum() - 9) ||
            (Limits.moveTime && elapsed >= Limits.moveTime) ||
            (Limits.nodes && Threads.nodes_searched() >= uint64_t(Limits.nodes)))
            Signals.stop = true;
    }
}

// The search of `th` must give up now. The first iteration always runs to its end,
// so that even a search stopped at once answers a searched move.
inline bool aborted(const SearchThread* th) {
    return Signals.stop.load(std::memory_order_relaxed) && th->rootDepth > 1;
}

template <NodeType NT, bool InCheck>
Value qsearch(Position& pos, Stack* ss, Value alpha, Value beta, Depth depth);

template <NodeType NT>
Value search(Position& pos, Stack* ss, Value alpha, Value beta, Depth depth, bool cutNode) {
    constexpr bool PvNode = NT == PV || NT == Root;
    constexpr bool rootNode = NT == Root;

    Move pv[MAX_PLY + 1];
    Move quietsSearched[64];
    PositionState st;
    Move ttMove, move, excludedMove, bestMove;
    Depth extension, newDepth;
    Value bestValue, value, ttValue, eval;
    bool ttHit, inCheck, givesCheck, singularExtensionNode, improving;
    bool captureOrPromotion, doFullDepthSearch;
    int moveCount = 0, quietCount = 0;

    // Step 1. Initialise the node.
    SearchThread* const th = pos.this_thread();
    const Color us = pos.side_to_move();
    inCheck = pos.checkers();
    ss->moveCount = 0;
    ss->ply = rootNode ? 1 : (ss - 1)->ply + 1;
    bestValue = -VALUE_INFINITE;

    time_check_hook(th);
    if (PvNode && th->selDepth < ss->ply) th->selDepth = ss->ply;

    if (!rootNode) {
        // Step 2. Aborted search, draw, or maximum ply.
        if (aborted(th) || pos.is_draw() || ss->ply >= MAX_PLY)
            return ss->ply >= MAX_PLY && !inCheck ? static_eval(pos, th) : DrawValue[us];

        // Step 3. Mate distance pruning: no line here can beat a shorter mate found already.
        alpha = std::max(mated_in(ss->ply), alpha);
        beta = std::min(mate_in(ss->ply + 1), beta);
        if (alpha >= beta) return alpha;
    }

    (ss + 1)->killers[0] = (ss + 1)->killers[1] = MOVE_NONE;
    ss->currentMove = bestMove = MOVE_NONE;

    // Step 4. Transposition table look-up; a singular test looks under its own key.
    excludedMove = ss->excludedMove;
    const ZobristKey posKey = excludedMove ? pos.exclusion_key() : pos.key();
    HashEntry* tte = TT.probe(posKey, ttHit);
    ++th->ttProbes;
    th->ttHits += ttHit;
    ttValue = ttHit ? Search::value_from_tt(tte->value(), ss->ply) : VALUE_NONE;
    ttMove = rootNode ? th->rootMoves[th->pvIdx].pv[0] : ttHit ? tte->move() : MOVE_NONE;

    // Step 5. Table cut-off at non-PV nodes.
    if (!PvNode && ttHit && tte->depth() >= depth && ttValue != VALUE_NONE &&
        (ttValue >= beta ? (tte->bound() & BOUND_LOWER) : (tte->bound() & BOUND_UPPER))) {
        ss->currentMove = ttMove;
        if (ttValue >= beta && ttMove && !pos.capture_or_promotion(ttMove))
            update_stats(pos, ss, ttMove, depth, nullptr, 0);
        return ttValue;
    }

    // Step 6. Tablebase probe.
    if (!rootNode && TB.cardinality &&
        Tablebases::probe_in_tree({TB.cardinality, TB.probeDepth, TB.useRule50}, popcount(pos.pieces()), depth,
                                  pos.rule50_count())) {
        bool found = false;
        const int wdl = Tablebases::probe_wdl(pos, found);
        if (found) {
            th->count_tb_hit();
            value = Tablebases::tree_value(wdl, ss->ply, TB.useRule50);
            tte->save(posKey, Search::value_to_tt(value, ss->ply), BOUND_EXACT, std::min(MAX_PLY - 1, depth + 6),
                      MOVE_NONE, VALUE_NONE, TT.generation());
            return value;
        }
    }

    // Step 7. Static evaluation.
    if (inCheck) {
        ss->staticEval = eval = VALUE_NONE;
        goto moves_loop;
    } else if (ttHit) {
        if ((ss->staticEval = eval = tte->eval()) == VALUE_NONE) eval = ss->staticEval = static_eval(pos, th);
        // The table's score is a better estimate when its bound points the right way.
        if (ttValue != VALUE_NONE && (tte->bound() & (ttValue > eval ? BOUND_LOWER : BOUND_UPPER))) eval = ttValue;
    } else {
        eval = ss->staticEval =
            (ss - 1)->currentMove != MOVE_NULL ? static_eval(pos, th) : -(ss - 1)->staticEval + 2 * Tempo;
        tte->save(posKey, VALUE_NONE, BOUND_NONE, DEPTH_NONE, MOVE_NONE, ss->staticEval, TT.generation());
    }

    // Step 8. Nodes that must search every move.
    if (ss->skipEarlyPruning) goto moves_loop;

    // Step 9. Razoring: far below alpha at shallow depth, trust the quiescence search.
    if (!PvNode && depth < 4 && !ttMove && eval + RazorMargin[depth] <= alpha) {
        if (depth <= 1 && eval + RazorMargin[3] <= alpha) return qsearch<NonPV, false>(pos, ss, alpha, alpha + 1, 0);
        const Value ralpha = alpha - RazorMargin[depth];
        const Value v = qsearch<NonPV, false>(pos, ss, ralpha, ralpha + 1, 0);
        if (v <= ralpha) return v;
    }

    // Step 10. Futility pruning of the whole node (child side).
    if (!rootNode && depth < 7 && eval - FutilityMarginPerPly * depth >= beta && eval < KnownWin &&
        pos.non_pawn_material(us))
        return eval - FutilityMarginPerPly * depth;

    if (!PvNode) {
        // Step 11a. Null move search with verification at high depth.
        if (depth >= 2 && eval >= beta && pos.non_pawn_material(us)) {
            const Depth R = (823 + 67 * depth) / 256 + std::min((eval - beta) / PawnValueMg, 3);

            ss->currentMove = MOVE_NULL;
            pos.do_null_move(st);
            (ss + 1)->skipEarlyPruning = true;
            Value nullValue = depth - R < 1 ? -qsearch<NonPV, false>(pos, ss + 1, -beta, -beta + 1, 0)
                                            : -search<NonPV>(pos, ss + 1, -beta, -beta + 1, depth - R, !cutNode);
            (ss + 1)->skipEarlyPruning = false;
            pos.undo_null_move();

            if (nullValue >= beta) {
                // Unproven mates from a null move are not returned as such.
                if (nullValue >= VALUE_MATE_IN_MAX_PLY) nullValue = beta;
                if (depth < 12 && std::abs(beta) < KnownWin) return nullValue;

                ss->skipEarlyPruning = true;
                const Value v = depth - R < 1 ? qsearch<NonPV, false>(pos, ss, beta - 1, beta, 0)
                                              : search<NonPV>(pos, ss, beta - 1, beta, depth - R, false);
                ss->skipEarlyPruning = false;
                if (v >= beta) return nullValue;
            }
        }

        // Step 11b. Probcut: a good capture that beats beta by a margin at reduced depth.
        if (depth >= 5 && std::abs(beta) < VALUE_MATE_IN_MAX_PLY) {
            const Value rbeta = std::min(beta + 200, VALUE_INFINITE);
            const Depth rdepth = depth - 4;
            MoveOrderer mp(pos, ttMove, th->history, PieceValue[MG][pos.captured_piece_type()]);
            const CheckHints ci(pos, CheckHints::FromCache{});
            while ((move = mp.next_move()) != MOVE_NONE)
                if (pos.legal(move, ci.pinned)) {
                    ss->currentMove = move;
                    prefetch_tt(pos.key_after(move));
                    do_move(pos, move, st, gives_check(pos, move, ci));
                    value = -search<NonPV>(pos, ss + 1, -rbeta, -rbeta + 1, rdepth, !cutNode);
                    pos.undo_move(move);
                    if (value >= rbeta) return value;
                }
        }
    }

    // Step 12. Internal iterative deepening finds a move to try first.
    if (!rootNode && depth >= (PvNode ? 5 : 8) && !ttMove && (PvNode || ss->staticEval + 256 >= beta)) {
        const Depth d = depth - 2 - (PvNode ? 0 : depth / 4);
        ss->skipEarlyPruning = true;
        search<NT>(pos, ss, alpha, beta, d, true);
        ss->skipEarlyPruning = false;

        tte = TT.probe(posKey, ttHit);
        ttMove = ttHit ? tte->move() : MOVE_NONE;
        ttValue = ttHit ? Search::value_from_tt(tte->value(), ss->ply) : VALUE_NONE;
    }

moves_loop:  // Step 13. Singular-extension candidate, then the moves.
    {
        const Square prevSq = to_sq((ss - 1)->currentMove);
        const Move counterMove = th->counterMoves.get(pos.piece_on(prevSq), prevSq);
        const CounterMoveHistorySlice& cmh = CounterMoveHistory.slice(pos.piece_on(prevSq), prevSq);

        MoveOrderer mp(pos, ttMove, depth, th->history, cmh, counterMove, ss);
        const CheckHints ci(pos, CheckHints::FromCache{});
        const Bitboard pinned = ci.pinned;
        value = bestValue;
        improving = ss->staticEval >= (ss - 2)->staticEval || ss->staticEval == VALUE_NONE ||
                    (ss - 2)->staticEval == VALUE_NONE;

        singularExtensionNode = !rootNode && depth >= 8 && ttMove != MOVE_NONE && std::abs(ttValue) < KnownWin &&
                                !excludedMove && (tte->bound() & BOUND_LOWER) && tte->depth() >= depth - 3;

        // Step 14. Loop through the moves until none is left or one fails high.
        while ((move = mp.next_move()) != MOVE_NONE) {
            if (move == excludedMove) continue;

            // At the root only the moves of the root list from the current PV index on count.
            if (rootNode && std::find(th->rootMoves.begin() + th->pvIdx, th->rootMoves.end(), move) ==
                                th->rootMoves.end())
                continue;

            ss->moveCount = ++moveCount;

            if (rootNode && th == Threads.main() && Time.elapsed() > ProgressDelay)
                write_line("info depth " + std::to_string(depth) + " currmove " +
                           move_to_uci(move, pos.is_chess960()) + " currmovenumber " +
                           std::to_string(moveCount + th->pvIdx));

            if (PvNode) (ss + 1)->pv = nullptr;

            extension = 0;
            captureOrPromotion = pos.capture_or_promotion(move);
            const Piece movedPiece = pos.moved_piece(move);
            givesCheck = gives_check(pos, move, ci);

            // Step 14c. Extensions: safe checks, and a hash move that no other move comes close to.
            if (givesCheck && pos.see_sign(move) >= VALUE_ZERO)
                extension = 1;
            else if (singularExtensionNode && move == ttMove && pos.legal(move, pinned)) {
                const Value rBeta = ttValue - 2 * depth;
                ss->excludedMove = move;
                ss->skipEarlyPruning = true;
                value = search<NonPV>(pos, ss, rBeta - 1, rBeta, depth / 2, cutNode);
                ss->skipEarlyPruning = false;
                ss->excludedMove = MOVE_NONE;
                ss->moveCount = moveCount;
                if (value < rBeta) extension = 1;
            }
            newDepth = depth - 1 + extension;

            // Step 14d. Pruning at shallow depth.
            if (!rootNode && !captureOrPromotion && !inCheck && !givesCheck && !pos.advanced_pawn_push(move) &&
                bestValue > -VALUE_MATE_IN_MAX_PLY) {
                // Move-count pruning.
                if (depth < 16 && moveCount >= FutilityMoveCounts[improving][depth]) {
                    // Every later quiet move that neither checks nor pushes an advanced
                    // pawn meets the same fate: count those at once (the conditions above
                    // stay true while only such moves pass).
                    moveCount += mp.pass_quiets([&](Move m) {
                        return m != excludedMove && !pos.capture_or_promotion(m) && !pos.advanced_pawn_push(m) &&
                               !gives_check(pos, m, ci);
                    });
                    ss->moveCount = moveCount;
                    continue;
                }

                // Quiet moves both histories dislike.
                if (depth <= 4 && move != ss->killers[0] && th->history.get(movedPiece, to_sq(move)) < 0 &&
                    cmh.get(movedPiece, to_sq(move)) < 0)
                    continue;

                const Depth predictedDepth = newDepth - reduction<PvNode>(improving, depth, moveCount);

                // Futility pruning of the move at the depth it would be searched to.
                if (predictedDepth < 7) {
                    const Value futilityValue = ss->staticEval + FutilityMarginPerPly * predictedDepth + 256;
                    if (futilityValue <= alpha) {
                        bestValue = std::max(bestValue, futilityValue);
                        continue;
                    }
                }

                // Losing exchanges near the leaves.
                if (predictedDepth < 4 && pos.see_sign(move) < VALUE_ZERO) continue;
            }

            // Step 14e. Make the move.
            prefetch_tt(pos.key_after(move));
            if (!rootNode && !pos.legal(move, pinned)) {
                ss->moveCount = --moveCount;
                continue;
            }
            ss->currentMove = move;
            do_move(pos, move, st, givesCheck);

            // Step 14f. Late-move reductions with a zero window.
            if (depth >= 3 && moveCount > 1 && !captureOrPromotion) {
                Depth r = reduction<PvNode>(improving, depth, moveCount);
                const int hValue = th->history.get(movedPiece, to_sq(move));
                const int cmhValue = cmh.get(movedPiece, to_sq(move));

                if ((!PvNode && cutNode) || (hValue < 0 && cmhValue <= 0)) r += 1;
                if (hValue > 0 && cmhValue > 0) r = std::max(0, r - 1);

                // A piece that escapes a capture by moving deserves a deeper look.
                if (r && kind_of(move) == NORMAL && type_of(movedPiece) != PAWN &&
                    pos.see(make_move(to_sq(move), from_sq(move))) < VALUE_ZERO)
                    r = std::max(0, r - 1);

                const Depth d = std::max(newDepth - r, 1);
                value = -search<NonPV>(pos, ss + 1, -(alpha + 1), -alpha, d, true);
                doFullDepthSearch = value > alpha && r != 0;
            } else
                doFullDepthSearch = !PvNode || moveCount > 1;

            // Step 14g. Full-depth zero-window search.
            if (doFullDepthSearch)
                value = newDepth < 1 ? (givesCheck ? -qsearch<NonPV, true>(pos, ss + 1, -(alpha + 1), -alpha, 0)
                                                   : -qsearch<NonPV, false>(pos, ss + 1, -(alpha + 1), -alpha, 0))
                                     : -search<NonPV>(pos, ss + 1, -(alpha + 1), -alpha, newDepth, !cutNode);

            // Step 14h. Full window for the first move and for moves inside the window.
            if (PvNode && (moveCount == 1 || (value > alpha && value < beta))) {
                (ss + 1)->pv = pv;
                (ss + 1)->pv[0] = MOVE_NONE;
                value = newDepth < 1 ? (givesCheck ? -qsearch<PV, true>(pos, ss + 1, -beta, -alpha, 0)
                                                   : -qsearch<PV, false>(pos, ss + 1, -beta, -alpha, 0))
                                     : -search<PV>(pos, ss + 1, -beta, -alpha, newDepth, false);
            }

            // Step 14i. Undo the move.
            pos.undo_move(move);
            if (aborted(th)) return VALUE_ZERO;

            if (rootNode) {
                RootMove& rm = *std::find(th->rootMoves.begin(), th->rootMoves.end(), move);
                if (moveCount == 1 || value > alpha) {
                    rm.score = value;
                    rm.pv.resize(1);
                    for (const Move* m = (ss + 1)->pv; m && *m != MOVE_NONE; ++m) rm.pv.push_back(*m);
                    if (moveCount > 1 && th == Threads.main()) ++static_cast<MainSearchThread*>(th)->bestMoveChanges;
                } else
                    // Other moves keep the lowest score so the stable sort leaves them in order.
                    rm.score = -VALUE_INFINITE;
            }

            // Step 14j. New best move.
            if (value > bestValue) {
                bestValue = value;
                // A proved mate ends the search. Only the main thread may end it so: a
                // helper that got there first would leave the main thread's root moves
                // unsearched, and "bestmove" would name an arbitrary move.
                if (rootNode && bestValue >= VALUE_MATE_IN_MAX_PLY && th == Threads.main()) Signals.stop = true;
                if (value > alpha) {
                    bestMove = move;
                    if (PvNode && !rootNode) update_pv(ss->pv, move, (ss + 1)->pv);
                    if (PvNode && value < beta)
                        alpha = value;
                    else
                        break;
                }
            }

            // Step 14k. Remember the quiet moves that did not do it.
            if (!captureOrPromotion && move != bestMove && quietCount < 64) quietsSearched[quietCount++] = move;
        }
    }

    // Step 15. Mate, stalemate, and statistics.
    if (!moveCount)
        bestValue = excludedMove ? alpha : inCheck ? mated_in(ss->ply) : DrawValue[us];
    else if (bestMove && !pos.capture_or_promotion(bestMove))
        update_stats(pos, ss, bestMove, depth, quietsSearched, quietCount);
    else if (!bestMove && depth >= 3 && !inCheck && !pos.captured_piece_type() && is_ok((ss - 1)->currentMove) &&
             is_ok((ss - 2)->currentMove)) {
        // Every move failed low: the previous move was a good one against its predecessor.
        const Square prevSq = to_sq((ss - 1)->currentMove);
        const Square prevPrevSq = to_sq((ss - 2)->currentMove);
        CounterMoveHistory.slice(pos.piece_on(prevPrevSq), prevPrevSq)
            .update(pos.piece_on(prevSq), prevSq, history_bonus(depth));
    }

    // Step 16. Store the result.
    tte->save(posKey, Search::value_to_tt(bestValue, ss->ply),
              bestValue >= beta        ? BOUND_LOWER
              : PvNode && bestMove ? BOUND_EXACT
                                   : BOUND_UPPER,
              depth, bestMove, ss->staticEval, TT.generation());

    return bestValue;
}

template <NodeType NT, bool InCheck>
Value qsearch(Position& pos, Stack* ss, Value alpha, Value beta, Depth depth) {
    constexpr bool PvNode = NT == PV;

    Move pv[MAX_PLY + 1];
    PositionState st;
    bool ttHit;
    Move move, bestMove;
    Value bestValue, value, futilityBase;
    Value oldAlpha = alpha;

    if (PvNode) {
        (ss + 1)->pv = pv;
        ss->pv[0] = MOVE_NONE;
    }

    ss->currentMove = bestMove = MOVE_NONE;
    ss->ply = (ss - 1)->ply + 1;
    const Color us = pos.side_to_move();
    SearchThread* const th = pos.this_thread();

    // Step 1. Draw or maximum ply.
    if (pos.is_draw() || ss->ply >= MAX_PLY) return ss->ply >= MAX_PLY && !InCheck ? static_eval(pos, th) : DrawValue[us];

    // Step 2. Table look-up: checks are only searched at the first quiescence ply.
    const Depth ttDepth = InCheck || depth >= 0 ? 0 : -1;
    const ZobristKey posKey = pos.key();
    HashEntry* tte = TT.probe(posKey, ttHit);
    ++th->ttProbes;
    th->ttHits += ttHit;
    const Move ttMove = ttHit ? tte->move() : MOVE_NONE;
    const Value ttValue = ttHit ? Search::value_from_tt(tte->value(), ss->ply) : VALUE_NONE;

    if (!PvNode && ttHit && tte->depth() >= ttDepth && ttValue != VALUE_NONE &&
        (ttValue >= beta ? (tte->bound() & BOUND_LOWER) : (tte->bound() & BOUND_UPPER))) {
        ss->currentMove = ttMove;
        return ttValue;
    }

    // Step 3. Stand pat.
    if (InCheck) {
        ss->staticEval = VALUE_NONE;
        bestValue = futilityBase = -VALUE_INFINITE;
    } else {
        if (ttHit) {
            if ((ss->staticEval = bestValue = tte->eval()) == VALUE_NONE)
                ss->staticEval = bestValue = static_eval(pos, th);
            if (ttValue != VALUE_NONE && (tte->bound() & (ttValue > bestValue ? BOUND_LOWER : BOUND_UPPER)))
                bestValue = ttValue;
        } else
            ss->staticEval = bestValue =
                (ss - 1)->currentMove != MOVE_NULL ? static_eval(pos, th) : -(ss - 1)->staticEval + 2 * Tempo;

        if (bestValue >= beta) {
            if (!ttHit)
                tte->save(posKey, Search::value_to_tt(bestValue, ss->ply), BOUND_LOWER, DEPTH_NONE, MOVE_NONE,
                          ss->staticEval, TT.generation());
            return bestValue;
        }

        if (PvNode && bestValue > alpha) alpha = bestValue;
        futilityBase = bestValue + 128;
    }

    // Step 4. Captures (and at first quiet checks), or evasions when in check.
    const CheckHints ci(pos, CheckHints::FromCache{});
    MoveOrderer mp(pos, ttMove, depth, th->history, to_sq((ss - 1)->currentMove), &ci);
    const Bitboard pinned = ci.pinned;

    // Step 5. Loop through the moves until none is left or one fails high.
    while ((move = mp.next_move()) != MOVE_NONE) {
        const bool givesCheck = gives_check(pos, move, ci);

        // Futility: a capture that cannot lift the score to alpha is not worth making.
        if (!InCheck && !givesCheck && futilityBase > -KnownWin && !pos.advanced_pawn_push(move)) {
            if (kind_of(move) != PROMOTION) {
                const Value futilityValue = futilityBase + PieceValue[EG][pos.piece_on(to_sq(move))];
                if (futilityValue <= alpha) {
                    bestValue = std::max(bestValue, futilityValue);
                    continue;
                }
            }
            if (futilityBase <= alpha && pos.see(move) <= VALUE_ZERO) {
                bestValue = std::max(bestValue, futilityBase);
                continue;
            }
        }

        // Quiet evasions once a mate is ruled out, and losing exchanges.
        const bool evasionPrunable = InCheck && bestValue > -VALUE_MATE_IN_MAX_PLY && !pos.capture(move);
        if ((!InCheck || evasionPrunable) && kind_of(move) != PROMOTION && pos.see_sign(move) < VALUE_ZERO) continue;

        prefetch_tt(pos.key_after(move));
        if (!pos.legal(move, pinned)) continue;

        ss->currentMove = move;
        do_move(pos, move, st, givesCheck);
        value = givesCheck ? -qsearch<NT, true>(pos, ss + 1, -beta, -alpha, depth - 1)
                           : -qsearch<NT, false>(pos, ss + 1, -beta, -alpha, depth - 1);
        pos.undo_move(move);

        // Step 6. New best move.
        if (value > bestValue) {
            bestValue = value;
            if (value > alpha) {
                if (PvNode && value < beta) {
                    if (PvNode) update_pv(ss->pv, move, (ss + 1)->pv);
                    alpha = value;
                    bestMove = move;
                } else {
                    tte->save(posKey, Search::value_to_tt(value, ss->ply), BOUND_LOWER, ttDepth, move,
                              ss->staticEval, TT.generation());
                    return value;
                }
            }
        }
    }

    // Step 7. Mated.
    if (InCheck && bestValue == -VALUE_INFINITE) return mated_in(ss->ply);

    // Step 8. Store and return.
    tte->save(posKey, Search::value_to_tt(bestValue, ss->ply),
              PvNode && bestValue > oldAlpha ? BOUND_EXACT : BOUND_UPPER, ttDepth, bestMove, ss->staticEval,
              TT.generation());
    return bestValue;
}

// Waits, at a reduced strength level, a human-looking share of the budget before
// answering, so weak levels do not move instantly.
void reflection_wait() {
    // Seeded from the date: a different pause pattern in every session.
    static Xorshift64Star rng(
        uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                     .count()) |
        1);
    const int64_t p = 60 + int64_t(uint32_t(rng.next())) % 36;
    const Color us = Threads.main()->rootPos.side_to_move();
    const auto [wait, cap] =
        Search::reflection_bounds(Time.optimum(), Time.maximum(), Time.unstablePvFactor, p, Limits.use_time_management(),
                                  Search::clock_share(Limits.time[us], Limits.inc[us], Limits.movesToGo));

    // Short sleeps, never beyond the end of the wait.
    for (int64_t e; (e = Time.elapsed()) < wait && !Signals.stop && e <= cap;)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp<int64_t>(wait - e, 1, 10)));
    Signals.stop = true;
}

// Mask of depths that helper threads with index 7 and above skip.
constexpr int SkipMask[] = {7, 11, 13, 14, 19, 22, 25, 26, 28, 35, 37, 38, 41, 44, 49, 50, 52, 56};

bool skip_depth(size_t idx, Depth rootDepth, int gamePly) {
    const int d = rootDepth + gamePly;
    const int i = int(idx);
    if (i >= 7 && i <= 24) return (SkipMask[i - 7] >> (d % 6)) & 1;
    const int k = std::bit_width(unsigned(i + 1)) - 1;
    return ((d + i) >> (k - 1)) & 1;
}

}  // namespace

namespace Search {

void init() {
    g_prefetch.tt = prefetch_tt;
    g_prefetch.pawn = [](SearchThread* th, ZobristKey k) {
        if (th) prefetch_eval_entry(&static_cast<EvalTables&>(*th).pawn_slot(k));
    };
    g_prefetch.material = [](SearchThread* th, ZobristKey k) {
        if (th) prefetch_eval_entry(&static_cast<EvalTables&>(*th).material_slot(k));
    };

    // Late moves of deep nodes are reduced most; PV nodes less.
    constexpr double K[2][2] = {{0.799, 2.281}, {0.484, 3.023}};
    std::memset(Reductions, 0, sizeof(Reductions));
    for (int pv = 0; pv <= 1; ++pv)
        for (int imp = 0; imp <= 1; ++imp)
            for (int d = 1; d < 64; ++d)
                for (int mc = 1; mc < 64; ++mc) {
                    const double r = K[pv][0] + std::log(d) * std::log(mc) / K[pv][1];
                    if (r >= 1.5) Reductions[pv][imp][d][mc] = int(r);
                    if (!pv && !imp && Reductions[pv][imp][d][mc] >= 2) Reductions[pv][imp][d][mc] += 1;
                }

    for (int d = 0; d < 16; ++d) {
        FutilityMoveCounts[0][d] = int(2.4 + 0.773 * std::pow(d + 0.00, 1.8));
        FutilityMoveCounts[1][d] = int(2.9 + 1.045 * std::pow(d + 0.49, 1.8));
    }
}

void clear() {
    TT.clear();
    CounterMoveHistory.clear();
    for (SearchThread* th : Threads.all()) {
        th->history.clear();
        th->counterMoves.clear();
    }
}

int depth_cap(int elo) {
    switch (elo) {
    case 500: return 3;
    case 800: return 4;
    case 1000: return 5;
    case 1300: return 6;
    case 1500: return 7;
    case 1800: return 8;
    case 2000: return 10;
    case 2300: return 11;
    case 2500: return 13;
    case 2700: return 15;
    case 2850: return 18;
    default: return MAX_PLY;
    }
}

int64_t clock_share(int64_t timeLeft, int64_t increment, int movesToGo) {
    const int64_t moves = movesToGo > 0 ? std::min(2 * int64_t(movesToGo), int64_t(100)) : 100;
    return std::max<int64_t>(timeLeft, 0) / moves + std::max<int64_t>(increment, 0) * 3 / 4;
}

ReflectionBounds reflection_bounds(int64_t optimum, int64_t maximum, double instability, int64_t percent,
                                   bool onClock, int64_t clockShare) {
    int64_t base = int64_t(double(optimum) * instability * 1.016);
    if (base <= 0) base = 10000;
    const int64_t floor = base >= 30000 ? 200 : 0;

    int64_t wait = std::max(percent * base / 100, floor);
    int64_t cap = maximum > 300 ? maximum - 300 : 100;
    // On the clock the pause never reaches past the budget's maximum. With less than
    // about 90 ms left the optimum is 0, the base falls back to 10 s, and the 100 ms
    // cap alone would wait longer than the clock holds.
    if (onClock) cap = std::min(cap, maximum);
    // Nor does it take more than its share of the clock: a weak level plays quickly.
    if (onClock && clockShare >= 0) cap = std::min(cap, clockShare);
    wait = std::max<int64_t>(std::min(wait, cap), 10);
    return {wait, cap};
}

Value value_to_tt(Value v, int ply) {
    return v >= VALUE_MATE_IN_MAX_PLY ? v + ply : v <= -VALUE_MATE_IN_MAX_PLY ? v - ply : v;
}

Value value_from_tt(Value v, int ply) {
    return v == VALUE_NONE                ? VALUE_NONE
           : v >= VALUE_MATE_IN_MAX_PLY  ? v - ply
           : v <= -VALUE_MATE_IN_MAX_PLY ? v + ply
                                         : v;
}

std::string pv_text(const SearchThread& th, Depth depth, Value alpha, Value beta) {
    if (!SearchOpts.showPV) return {};

    const int64_t elapsed = Time.elapsed() + 1;
    const uint64_t nodes = Threads.nodes_searched();
    const size_t multiPV = std::min(size_t(SearchOpts.multiPV), th.rootMoves.size());
    const bool chess960 = th.rootPos.is_chess960();
    std::ostringstream ss;
    bool first = true;

    for (size_t i = 0; i < multiPV; ++i) {
        const RootMove& rm = th.rootMoves[i];
        // A move not yet searched at this depth shows the previous iteration's result.
        const bool updated = i <= th.pvIdx && rm.score != -VALUE_INFINITE;
        const Depth d = updated ? depth : depth - 1;
        Value v = updated ? rm.score : rm.previousScore;
        if (d < 1 && i > 0) continue;
        if (v == -VALUE_INFINITE) v = VALUE_ZERO;
        const bool tbScore = TB.rootInTB && std::abs(v) < VALUE_MATE - MAX_PLY;
        if (!first) ss << "\n";
        first = false;

        if (SearchOpts.elo < 2900) {
            ss << "info depth " << d << " score ";
            if (v >= VALUE_MATE_IN_MAX_PLY)
                ss << "mate " << (VALUE_INFINITE - v) / 2;
            else if (v <= -VALUE_MATE_IN_MAX_PLY)
                ss << "mate " << (-VALUE_MATE - v) / 2;
            else
                ss << "cp " << v;
            if (!tbScore) ss << (v >= beta ? " lowerbound" : v <= alpha ? " upperbound" : "");
            ss << " nodes " << nodes << " nps " << nodes * 1000 / uint64_t(elapsed) << " time " << elapsed;
            if (!rm.pv.empty()) ss << " pv " << move_to_uci(rm.pv[0], chess960);
        } else {
            if (tbScore) v = TB.score;
            ss << "info depth " << d << " seldepth " << th.selDepth << " multipv " << i + 1 << " score "
               << score_to_uci(v);
            if (i == 0 && !tbScore) ss << (v >= beta ? " lowerbound" : v <= alpha ? " upperbound" : "");
            ss << " nodes " << nodes << " nps " << nodes * 1000 / uint64_t(elapsed);
            if (elapsed > 1000) ss << " hashfull " << TT.hashfull();
            ss << " tbhits " << Threads.tb_hits() << " time " << elapsed << " pv";
            for (Move m : rm.pv) ss << " " << move_to_uci(m, chess960);
        }
    }
    return ss.str();
}

void insert_pv_in_tt(const RootMove& rm, Position& pos) {
    PositionState state[MAX_PLY];
    size_t ply = 0;
    for (Move m : rm.pv) {
        bool ttHit;
        HashEntry* tte = TT.probe(pos.key(), ttHit);
        if (!ttHit || tte->move() != m)
            tte->save(pos.key(), VALUE_NONE, BOUND_NONE, DEPTH_NONE, m, VALUE_NONE, TT.generation());
        do_move(pos, m, state[ply++], pos.gives_check(m, CheckHints(pos)));
        if (ply >= MAX_PLY) break;
    }
    while (ply) pos.undo_move(rm.pv[--ply]);
}

bool extract_ponder_from_tt(RootMove& rm, Position& pos) {
    if (rm.pv.empty() || rm.pv[0] == MOVE_NONE) return false;
    PositionState st;
    pos.do_move(rm.pv[0], st, pos.gives_check(rm.pv[0], CheckHints(pos)));
    bool ttHit;
    const HashEntry* tte = TT.probe(pos.key(), ttHit);
    const Move m = ttHit ? tte->move() : MOVE_NONE;
    const bool ok = ttHit && m != MOVE_NONE && MoveList<LEGAL>(pos).contains(m);
    pos.undo_move(rm.pv[0]);
    if (ok) rm.pv.push_back(m);
    return ok;
}

}  // namespace Search

// Iterative deepening of one thread; the main thread also reports and keeps time.
void SearchThread::search() {
    Stack stack[MAX_PLY + 7];
    Stack* ss = stack + 4;
    Value bestValue = -VALUE_INFINITE, alpha = -VALUE_INFINITE, beta = VALUE_INFINITE, delta = -VALUE_INFINITE;
    MainSearchThread* mainThread = this == Threads.main() ? Threads.main() : nullptr;

    std::memset(static_cast<void*>(stack), 0, sizeof(stack));
    completedDepth = 0;
    // Options and the personality change only between searches: read them once.
    evalSettings = eval_settings(SearchOpts.elo);

    if (mainThread) {
        mainThread->failedLow = false;
        mainThread->bestMoveChanges = 0;
        TT.new_search();
    }

    const int elo = SearchOpts.elo;
    const int depthCap = Search::depth_cap(elo);
    size_t multiPV = elo >= 2900 ? size_t(SearchOpts.multiPV) : 1;
    multiPV = std::min(multiPV, rootMoves.size());

    while (++rootDepth < MAX_PLY && !aborted(this) && (rootDepth == 1 || !Limits.depth || rootDepth <= Limits.depth)) {
        // Helpers spread over depths so that not all of them search the same tree.
        if (!mainThread && skip_depth(idx, rootDepth, rootPos.game_ply())) continue;

        if (mainThread) {
            mainThread->bestMoveChanges *= 0.505;
            mainThread->failedLow = false;
        }

        for (RootMove& rm : rootMoves) rm.previousScore = rm.score;

        for (pvIdx = 0; pvIdx < multiPV && !aborted(this); ++pvIdx) {
            // Aspiration window around the previous score.
            if (rootDepth >= 5) {
                delta = 18;
                alpha = std::max(rootMoves[pvIdx].previousScore - delta, -VALUE_INFINITE);
                beta = std::min(rootMoves[pvIdx].previousScore + delta, VALUE_INFINITE);
            }

            for (;;) {
                bestValue = zel::search<Root>(rootPos, ss, alpha, beta, std::min(rootDepth, depthCap), false);

                // The top level stops once a clearly winning line holds steady.
                if (elo >= 2850 && bestValue > 249 && rootDepth >= 20 &&
                    (rootMoves[pvIdx].previousScore == -VALUE_INFINITE ||
                     std::abs(bestValue - rootMoves[pvIdx].previousScore) < 50)) {
                    Signals.stop = true;
                    break;
                }

                std::stable_sort(rootMoves.begin() + pvIdx, rootMoves.end(),
                                 [](const RootMove& a, const RootMove& b) { return a.score > b.score; });
                for (size_t i = 0; i <= pvIdx; ++i) Search::insert_pv_in_tt(rootMoves[i], rootPos);

                if (aborted(this)) break;

                if (mainThread && multiPV == 1 && (bestValue <= alpha || bestValue >= beta) &&
                    Time.elapsed() > ProgressDelay)
                    write_line(Search::pv_text(*this, rootDepth, alpha, beta));

                if (bestValue <= alpha) {
                    beta = (alpha + beta) / 2;
                    alpha = std::max(bestValue - delta, -VALUE_INFINITE);
                    if (mainThread) {
                        mainThread->failedLow = true;
                        Signals.stopOnPonderhit = false;
                    }
                } else if (bestValue >= beta) {
                    alpha = (alpha + beta) / 2;
                    beta = std::min(bestValue + delta, VALUE_INFINITE);
                } else
                    break;

                delta += delta / 4 + 5;
            }

            std::stable_sort(rootMoves.begin(), rootMoves.begin() + pvIdx + 1,
                             [](const RootMove& a, const RootMove& b) { return a.score > b.score; });

            if (mainThread) {
                if (Signals.stop) {
                    // A stop the search raised itself (a proved mate, the strength stop, the
                    // clock, a node limit) still shows the line its answer comes from, and so
                    // does the first iteration, which always completes; a stop from the
                    // protocol otherwise ends with the totals alone.
                    if (!Signals.stopRequested || !aborted(this))
                        write_line(Search::pv_text(*this, rootDepth, alpha, beta));
                    write_line("info nodes " + std::to_string(Threads.nodes_searched()) + " time " +
                               std::to_string(Time.elapsed()));
                } else if (pvIdx + 1 == multiPV || Time.elapsed() > ProgressDelay)
                    write_line(Search::pv_text(*this, rootDepth, alpha, beta));
            }
        }

        if (!aborted(this)) completedDepth = rootDepth;

        if (!mainThread) continue;

        // A mate within the asked number of moves ends the search.
        if (Limits.mate && bestValue >= VALUE_MATE_IN_MAX_PLY && VALUE_MATE - bestValue <= 2 * Limits.mate)
            Signals.stop = true;

        // Reduced strength: stop at the level's depth, after a pause.
        if (rootDepth >= depthCap && !Limits.infinite) {
            reflection_wait();
            Signals.stop = true;
        }

        // Time: stop when the budget of this move is spent or the choice is forced.
        if (Limits.use_time_management() && !Signals.stop && !Signals.stopOnPonderhit) {
            if (rootDepth >= 5 && multiPV == 1) Time.unstablePvFactor = 1 + mainThread->bestMoveChanges;

            const int64_t threshold =
                int64_t(double(Time.optimum()) * Time.unstablePvFactor * 1.016) * (mainThread->failedLow ? 641 : 315) /
                640;
            if (rootMoves.size() == 1 || Time.elapsed() > threshold) {
                if (Threads.ponder)
                    Signals.stopOnPonderhit = true;
                else
                    Signals.stop = true;
            }
        }
    }
}

}  // namespace zel
