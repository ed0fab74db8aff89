/*
 * Runs each "go" from wake-up to "bestmove" on a pool of persistent threads that sleep between
 * searches. The protocol thread waits for the previous search, fills the shared globals and the
 * main thread's root, then wakes the main thread. That thread settles the move from the book or
 * has the helpers search copies of its root, then gathers them before it compares results and
 * answers. Sleeping and waking go through each thread's mutex and condition variable, while the
 * stop flags are atomics polled during the search. Shared settings are written only between
 * searches, so waiting for the main thread must come before changing them.
 */
#include "thread.h"

#include <algorithm>

#include "board/movegen.h"
#include "board/notation.h"
#include "core/options.h"
#include "core/output.h"
#include "core/personality.h"
#include "search.h"
#include "tablebases/syzygy.h"
#include "think_hooks.h"
#include "timeman.h"
#include "tt.h"

namespace zel {

SearchThreadPool Threads;
ThinkHooks g_thinkHooks;

// The settings are the ones in force now, not the evalSettings stored in the thread, so the result
// can differ from what a running search would compute.
Value evaluate(const Position& pos, EvalTrace* trace) {
    SearchThread* th = pos.this_thread();
    return evaluate(pos, th ? static_cast<EvalTables&>(*th) : fallback_tables(), current_eval_settings(), trace);
}

SearchThread::SearchThread(size_t index) : idx(index) {
    history.clear();
    counterMoves.clear();
}

// The exit flag is read only between searches, so a thread still searching is joined once its
// search returns. This destructor doesn't raise the stop flags itself.
SearchThread::~SearchThread() {
    {
        std::lock_guard<std::mutex> lk(mutex);
        exit = true;
    }
    cv.notify_all();
    if (nativeThread.joinable()) nativeThread.join();
}

// The searching flag is true from construction, so this wait blocks until idle_loop clears it for
// the first time. A wake-up sent after that cannot be lost.
void SearchThread::launch() {
    nativeThread = std::thread(&SearchThread::idle_loop, this);
    wait_for_search_finished();
}

void SearchThread::idle_loop() {
    for (;;) {
        std::unique_lock<std::mutex> lk(mutex);
        searching = false;
        cv.notify_all();  // wake anyone waiting for this search to finish
        cv.wait(lk, [&] { return searching || exit; });
        if (exit) return;
        // Released during the search, so that other threads can still call is_searching, wait or
        // request a stop.
        lk.unlock();
        search();
    }
}

// The flag is set here by the caller, not by the woken thread, so a wait_for_search_finished right
// after this call cannot return before the search has begun.
void SearchThread::start_searching(bool resume) {
    {
        std::lock_guard<std::mutex> lk(mutex);
        if (!resume) searching = true;
    }
    cv.notify_all();
}

void SearchThread::wait_for_search_finished() {
    std::unique_lock<std::mutex> lk(mutex);
    cv.wait(lk, [&] { return !searching; });
}

void SearchThread::wait(const std::atomic<bool>& flag) {
    std::unique_lock<std::mutex> lk(mutex);
    cv.wait(lk, [&] { return flag.load(); });
}

// The flag is changed by the caller outside the mutex. Locking once, even with an empty body,
// ensures that a waiter which has just read the old value is asleep before the notification goes
// out.
void SearchThread::notify() {
    { std::lock_guard<std::mutex> lk(mutex); }
    cv.notify_all();
}

bool SearchThread::is_searching() {
    std::lock_guard<std::mutex> lk(mutex);
    return searching;
}

void SearchThread::reset_counters() {
    rootPos.set_nodes_searched(0);
    nodeCount.store(0, std::memory_order_relaxed);
    tbHits.store(0, std::memory_order_relaxed);
    callsCount = 0;
    resetCalls.store(false, std::memory_order_relaxed);
    rootDepth = completedDepth = 0;
    selDepth = 0;
    ttProbes = ttHits = 0;
}

// The flags change under the mutex that the final wait in search() holds while testing them, so a
// stop cannot fall between that test and the sleep.
void MainSearchThread::request_stop() {
    {
        std::lock_guard<std::mutex> lk(mutex);
        Signals.stopRequested = true;
        Signals.stop = true;
    }
    cv.notify_all();
}

// The mutex makes this atomic with the end of search(): either the main thread has already decided
// to wait and is released, or the ponder flag is cleared before it decides and it answers without
// waiting.
void MainSearchThread::ponderhit() {
    bool stopNow;
    {
        std::lock_guard<std::mutex> lk(mutex);
        stopNow = Signals.stopOnPonderhit;
        if (!stopNow) Threads.ponder = false;
    }
    // Called after the lock is released, because request_stop takes the same non-recursive mutex.
    if (stopNow) request_stop();
}

// The think procedure of the main thread, run once per "go".
void MainSearchThread::search() {
    const Color us = rootPos.side_to_move();
    const bool chess960 = rootPos.is_chess960();

    // Time budget for this move.
    Time.init(Limits, us, rootPos.game_ply(), SearchOpts);

    // Draw values: with contempt a draw is worse for us than for the opponent.
    const int contempt = SearchOpts.contempt * PawnValueEg;
    // The two values mirror each other. With a contempt of 20, a draw counts a fifth of an endgame
    // pawn below zero for the side to move and as much above zero for the opponent.
    DrawValue[us] = contempt / -100;
    DrawValue[~us] = contempt / 100;

    // Tablebase settings; never probe beyond the largest table found.
    TB.rootInTB = false;
    TB.score = VALUE_ZERO;
    const Tablebases::SearchSettings tb = Tablebases::search_settings(
        SearchOpts.syzygyProbeLimit, SearchOpts.syzygyProbeDepth, SearchOpts.syzygy50MoveRule);
    TB.cardinality = tb.cardinality;
    TB.probeDepth = tb.probeDepth;
    TB.useRule50 = tb.useRule50;

    // Stays false on the mate and book paths, where the helpers were never woken and their root
    // moves are left over from an earlier search.
    bool searched = false;
    // The placeholder move keeps rootMoves[0] valid for the talk and the final answer.
    if (rootMoves.empty()) {
        // Mated or stalemated: nothing to search.
        rootMoves.emplace_back(MOVE_NONE);
        write_line("info depth 0 score " + score_to_uci(rootPos.checkers() ? -VALUE_MATE : VALUE_DRAW));
    } else {
        // The personality's opening book answers a game move at once (never an
        // analysis or a ponder search), and only with a move it may search.
        Move bookMove = MOVE_NONE;
        if (Threads.bookAllowed && Limits.plays_game_move() && !Limits.ponder && g_personalityApplied &&
            g_personality.BookEnabled && g_thinkHooks.bookMove) {
            const std::string text = g_thinkHooks.bookMove(Threads.gameMoveRecord, rootPos.game_ply(),
                                                           g_personality.BookDepth, g_personality.BookVariety);
            // Matching the text against the root moves drops a book move that is illegal here or
            // excluded by searchmoves; the normal search then runs.
            if (!text.empty())
                for (const RootMove& rm : rootMoves)
                    if (move_to_uci(rm.pv[0], chess960) == text) bookMove = rm.pv[0];
        }

        if (bookMove) {
            // With a single one-move line left, the common ending below needs no special case for
            // the book.
            rootMoves.assign(1, RootMove(bookMove));
            rootMoves[0].score = VALUE_ZERO;
            write_line("info string Book move played at ply " + std::to_string(rootPos.game_ply()) + " (Depth: 0)");
            write_line("info string Book Move: " + move_to_uci(bookMove, chess960));
            Signals.stop = true;
        } else {
            // Tablebases at the root: keep only the moves that hold the result.
            if (TB.cardinality >= popcount(rootPos.pieces())) {
                TB.rootInTB = Tablebases::root_probe(rootPos, rootMoves, TB.score);
                if (TB.rootInTB)
                    TB.cardinality = 0;  // the ranking already knows everything
                else {
                    // Second choice when the first probe cannot rank the moves. Probing inside the
                    // tree then stays on only for a score above a draw.
                    TB.rootInTB = Tablebases::root_probe_wdl(rootPos, rootMoves, TB.score);
                    if (TB.score <= VALUE_DRAW) TB.cardinality = 0;
                }
                if (TB.rootInTB) {
                    tbHits.store(rootMoves.size(), std::memory_order_relaxed);
                    // Without the 50-move rule every win or loss is absolute. The value lies one
                    // step outside the mate scores reachable within MAX_PLY, so a mate found by
                    // search still ranks higher.
                    if (!TB.useRule50)
                        TB.score = TB.score > VALUE_DRAW   ? VALUE_MATE - MAX_PLY - 1
                                   : TB.score < VALUE_DRAW ? -VALUE_MATE + MAX_PLY + 1
                                                           : VALUE_DRAW;
                }
            }

            // Runs after the tablebase filtering, so helpers get the reduced move list. Each needs
            // its own position, state and move list, complete before it is woken.
            for (SearchThread* th : Threads.all()) {
                th->selDepth = 0;
                th->rootDepth = 0;
                if (th != this) {
                    th->rootPos.copy_from(rootPos, &th->rootState, th);
                    th->rootPos.set_nodes_searched(0);
                    th->rootMoves = rootMoves;
                    th->start_searching();
                }
            }
            iterative_deepening();
            searched = true;
        }
    }

    // Nodes as time: what this move did not use stays in the budget.
    if (Limits.npmsec) Time.availableNodes += Limits.inc[us] - int64_t(Threads.nodes_searched());

    // An analysis or ponder search answers only when the protocol says so, even
    // when it has finished (mate found, depth reached) on its own.
    {
        // Stop request and ponder flag are tested under the lock, so a "stop" or "ponderhit" that
        // came earlier skips the wait.
        std::unique_lock<std::mutex> lk(mutex);
        if (!Signals.stopRequested && (Threads.ponder || Limits.infinite)) {
            Signals.stopOnPonderhit = true;
            cv.wait(lk, [] { return Signals.stopRequested.load(); });
        }
    }

    // The main thread may have finished on its own, with helpers still searching. They must be
    // told to stop before the wait, and be idle before their root moves are read.
    Signals.stop = true;
    for (SearchThread* th : Threads.all())
        if (th != this) th->wait_for_search_finished();

    // Choose the thread that got deepest with the best score.
    SearchThread* best = this;
    // A helper must beat the current choice in both depth and score. Against depth 12 and score
    // 30, depth 13 with score 25 loses, while depth 13 with score 35 wins.
    if (searched && SearchOpts.multiPV == 1) {
        for (SearchThread* th : Threads.all())
            if (th->completedDepth > best->completedDepth && th->rootMoves[0].score > best->rootMoves[0].score)
                best = th;
        if (best != this) write_line(Search::pv_text(*best, best->completedDepth, -VALUE_INFINITE, VALUE_INFINITE));
    }

    if (SearchOpts.talk && g_thinkHooks.talkAfterSearch) {
        TalkRequest request;
        request.score = best->rootMoves[0].score;
        request.drawn = rootPos.is_draw();
        request.infinite = Limits.infinite;
        request.key = rootPos.key();
        request.gamePly = rootPos.game_ply();
        for (const std::string& line : g_thinkHooks.talkAfterSearch(request)) write_line("info string " + line);
    }

    // A reference, because extract_ponder_from_tt appends the reply to this very line, which is
    // then read as pv[1].
    RootMove& rm = best->rootMoves[0];
    std::string answer = "bestmove " + move_to_uci(rm.pv[0], chess960);
    if (rm.pv[0] != MOVE_NONE && (rm.pv.size() > 1 || Search::extract_ponder_from_tt(rm, rootPos)))
        answer += " ponder " + move_to_uci(rm.pv[1], chess960);
    write_line(answer);
}

// The main thread must be the first element: main() casts the front of the vector to
// MainSearchThread without a check.
void SearchThreadPool::init() {
    threads.push_back(new MainSearchThread());
    threads.back()->launch();
    set(size_t(std::max(1, Options.as_int("Threads"))));
}

void SearchThreadPool::exit() {
    while (!threads.empty()) {
        delete threads.back();
        threads.pop_back();
    }
}

void SearchThreadPool::set(size_t n) {
    // A request for 0 gives 1, so the main thread is never removed; a request for 12 gives 8.
    n = std::clamp<size_t>(n, 1, 8);
    while (threads.size() < n) {
        threads.push_back(new SearchThread(threads.size()));
        threads.back()->launch();
    }
    // Shrinking from the back keeps each remaining thread's idx equal to its place in the vector.
    while (threads.size() > n) {
        delete threads.back();
        threads.pop_back();
    }
}

void SearchThreadPool::stop_and_wait() {
    if (threads.empty()) return;
    if (main()->is_searching()) main()->request_stop();
    // Waiting for the main thread is enough, since its search() returns only after the helpers are
    // idle.
    main()->wait_for_search_finished();
}

void SearchThreadPool::finish_and_wait() {
    if (threads.empty()) return;
    if (main()->is_searching() && (Limits.infinite || ponder)) main()->request_stop();
    main()->wait_for_search_finished();
}

// Sums relaxed counters, so during a search the total is a moving estimate rather than an exact
// snapshot.
uint64_t SearchThreadPool::nodes_searched() const {
    uint64_t n = 0;
    for (const SearchThread* th : threads) n += th->nodes();
    return n;
}

uint64_t SearchThreadPool::tb_hits() const {
    uint64_t n = 0;
    for (const SearchThread* th : threads) n += th->tb_hits();
    return n;
}

void SearchThreadPool::start_thinking(const Position& pos, StateStackPtr& states, const SearchLimits& limits,
                                      const std::string& moveRecord, bool allowBook) {
    // A running analysis or ponder search would never end by itself.
    if (main()->is_searching() && (Limits.infinite || ponder)) main()->request_stop();
    main()->wait_for_search_finished();

    // Reduced strength levels play with one thread.
    if (Options.as_int("Threads") != 1 && Options.as_int("ZEL Tavrel Elo") < 2900)
        if (EngineOption* o = Options.find("Threads")) o->set("1");

    SearchOpts.multiPV = Options.as_int("MultiPV");
    SearchOpts.showPV = Options.as_int("Show PV");
    SearchOpts.elo = Options.as_int("ZEL Tavrel Elo");
    SearchOpts.contempt = Options.as_int("Contempt");
    SearchOpts.moveOverhead = Options.as_int("Move Overhead");
    SearchOpts.minThinkingTime = Options.as_int("Minimum Thinking Time");
    SearchOpts.slowMover = Options.as_int("Slow Mover");
    SearchOpts.nodestime = Options.as_int("nodestime");
    SearchOpts.ponder = Options.as_int("Ponder");
    SearchOpts.talk = Options.as_int("Talk");
    SearchOpts.syzygyProbeDepth = Options.as_int("SyzygyProbeDepth");
    SearchOpts.syzygy50MoveRule = Options.as_int("Syzygy50MoveRule");
    SearchOpts.syzygyProbeLimit = Options.as_int("SyzygyProbeLimit");

    // Lowered after the old search has ended and before the new one is woken; a leftover stop
    // would end the new search at once.
    Signals.stop = false;
    Signals.stopOnPonderhit = false;
    Signals.stopRequested = false;

    MainSearchThread* mainThread = main();
    mainThread->rootMoves.clear();
    mainThread->rootPos.copy_from(pos, &mainThread->rootState, mainThread);

    Limits = limits;
    ponder = limits.ponder != 0;
    gameMoveRecord = moveRecord;
    bookAllowed = allowBook;

    // An empty pointer leaves the stack already held in place, so states from an earlier call stay
    // alive.
    if (states) setupStates = std::move(states);

    for (const ScoredMove& m : MoveList<LEGAL>(pos))
        if (limits.searchMoves.empty() ||
            std::find(limits.searchMoves.begin(), limits.searchMoves.end(), Move(m)) != limits.searchMoves.end())
            mainThread->rootMoves.emplace_back(m);

    // Helpers are reset too, even if they are never woken, so that the totals don't include nodes
    // of the previous search.
    for (SearchThread* th : threads) th->reset_counters();
    // Must come last: once awake, the main thread reads everything set above. The call returns at
    // once.
    mainThread->start_searching();
}

}  // namespace zel
