// Search threads and their pool: each thread sleeps on its own mutex and condition
// variable until the pool wakes it, searches its own copy of the root position, and
// reports back when done. The main thread also runs the think procedure.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/position.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"
#include "limits.h"
#include "movepick.h"
#include "core/root_move.h"

namespace zel {

// Cache-line aligned: two threads' objects never share a line.
class alignas(64) SearchThread : public EvalTables {
public:
    explicit SearchThread(size_t index);
    SearchThread(const SearchThread&) = delete;
    SearchThread& operator=(const SearchThread&) = delete;
    // Stops and joins the operating-system thread.
    virtual ~SearchThread();

    // Starts the operating-system thread and waits until it is idle. Called by the
    // pool right after construction, so the thread never sees a half-built object.
    void launch();
    // Iterative deepening on this thread's root position.
    virtual void search();

    // Protocol or main thread: wake this thread to search (resume: do not set the
    // searching flag, just wake it).
    void start_searching(bool resume = false);
    void wait_for_search_finished();
    // Sleeps until `flag` is true; wakers call notify().
    void wait(const std::atomic<bool>& flag);
    void notify();
    bool is_searching();

    // Nodes searched by this thread in the current search (any thread may read).
    uint64_t nodes() const { return nodeCount.load(std::memory_order_relaxed); }
    uint64_t tb_hits() const { return tbHits.load(std::memory_order_relaxed); }
    // Publishes the root position's counter after a move is made (owner only).
    void publish_nodes() { nodeCount.store(rootPos.nodes_searched(), std::memory_order_relaxed); }
    void count_tb_hit() { tbHits.store(tbHits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    void reset_counters();

    const size_t idx;
    Position rootPos;
    PositionState rootState{};
    RootMoves rootMoves;
    Depth rootDepth = 0;
    Depth completedDepth = 0;
    size_t pvIdx = 0;
    int selDepth = 0;
    int callsCount = 0;
    // Set by whichever thread looks at the clock: on a cache line of its own, so that
    // writing it does not take away the owner's per-node counters above.
    alignas(64) std::atomic<bool> resetCalls{false};

    alignas(64) HistoryStats history;
    CounterMoveStats counterMoves;
    // The evaluation's settings for this search, read when it starts.
    EvalSettings evalSettings;

    // Table look-ups of this search and how many found their position (owner only;
    // read by others once the search has finished).
    uint64_t ttProbes = 0;
    uint64_t ttHits = 0;

protected:
    void idle_loop();

    std::mutex mutex;
    std::condition_variable cv;
    bool exit = false;
    bool searching = true;
    // Read by the other threads (node limits, reports): apart from the owner's hot data.
    alignas(64) std::atomic<uint64_t> nodeCount{0};
    std::atomic<uint64_t> tbHits{0};
    std::thread nativeThread;
};

class MainSearchThread : public SearchThread {
public:
    MainSearchThread() : SearchThread(0) {}
    // The think procedure: book, tablebases, the search of every thread, the
    // choice of the best thread, talk and "bestmove".
    void search() override;

    // "ponderhit" from the protocol: stops the search when it only waits for it,
    // otherwise turns the ponder search into a normal timed one.
    void ponderhit();
    // "stop" / "quit": stop now, including the wait of an analysis search.
    void request_stop();

    double bestMoveChanges = 0;
    bool failedLow = false;

private:
    void iterative_deepening() { SearchThread::search(); }
};

class SearchThreadPool {
public:
    // Creates the main thread, then as many as the Threads option asks for.
    void init();
    // Destroys every thread, last first.
    void exit();
    // Grows or shrinks the pool to `n` threads (1..8). Only while no search runs.
    void set(size_t n);

    MainSearchThread* main() const { return static_cast<MainSearchThread*>(threads.front()); }
    size_t size() const { return threads.size(); }
    SearchThread* operator[](size_t i) const { return threads[i]; }
    const std::vector<SearchThread*>& all() const { return threads; }

    // Starts a search of `pos` (protocol thread). Waits for a running search first;
    // one that would only end on "stop" (analysis or ponder) is stopped. `states`,
    // when given, is taken over and kept alive during the search.
    // `bookAllowed` is false when the moves so far do not start from the standard
    // start position: the book's lines are move sequences from there.
    void start_thinking(const Position& pos, StateStackPtr& states, const SearchLimits& limits,
                        const std::string& gameMoveRecord, bool bookAllowed = true);
    // Stops a running search and waits for its "bestmove" (before option changes).
    void stop_and_wait();
    // Lets a running search that ends by itself finish (its "bestmove" included);
    // stops one that would wait for the protocol (infinite or ponder). Then waits.
    void finish_and_wait();
    uint64_t nodes_searched() const;
    uint64_t tb_hits() const;

    // The running search is a ponder search (cleared by "ponderhit").
    std::atomic<bool> ponder{false};
    std::string gameMoveRecord;
    bool bookAllowed = true;

private:
    std::vector<SearchThread*> threads;
    StateStackPtr setupStates;
};

extern SearchThreadPool Threads;

// Evaluates with the tables of the position's owning thread (the calling thread's spare
// set when no search thread owns it) and the settings in force now. Fills `trace` when given.
Value evaluate(const Position& pos, EvalTrace* trace = nullptr);

}  // namespace zel
