// Search speed figures: bench nodes per second with 1 and 2 threads, the time to
// depth 18 from the start position, and the transposition table's hit rate.
// Prints figures only; nothing here passes or fails.
#include <cstdio>
#include <string>

#include "board/board.h"
#include "eval/evaluate.h"
#include "core/options.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/tt.h"

using namespace zel;

namespace {

// bench() searches these six in order, and main divides a run's total time by six to get a time
// per position, so adding or removing an entry means changing that divisor too.
const char* const BenchFens[] = {
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 1",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1",
    "r2qkb1r/ppp2ppp/2n5/3np1N1/2B5/8/PPPP1PPP/RNBQK2R w KQkq - 0 1",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1",
};

// Running totals: search() adds to them and never resets them, so one Run can collect several
// positions and a new measurement needs a fresh Run.
struct Run {
    uint64_t nodes = 0, probes = 0, hits = 0;
    int64_t ms = 0;
};

// Searches one position to `depth` (or for `moveTime` ms) and adds up the counters.
void search(const std::string& fen, int depth, int moveTime, Run& run) {
    PositionState st{};
    Position pos;
    pos.set(fen, false, &st, Threads.main());
    SearchLimits limits;
    limits.depth = depth;
    limits.moveTime = moveTime;
    limits.startTime = now_ms();
    StateStackPtr none;
    const int64_t start = now_ms();
    Threads.start_thinking(pos, none, limits, "");
    // The elapsed time and the counters are read after this wait, so they describe a finished
    // search. It also keeps the local st and pos alive while the search runs.
    Threads.main()->wait_for_search_finished();
    run.ms += now_ms() - start;
    run.nodes += Threads.nodes_searched();
    for (const SearchThread* th : Threads.all()) {
        run.probes += th->ttProbes;
        run.hits += th->ttHits;
    }
}

// The thread count goes in through the option, whose hook resizes the pool. The clear happens once
// per run, not between positions, so the six searches form one series.
Run bench(int threads, int depth, int moveTime) {
    Options.find("Threads")->set(std::to_string(threads));
    Search::clear();
    Run run;
    for (const char* fen : BenchFens) search(fen, depth, moveTime, run);
    return run;
}

}  // namespace

int main(int argc, char* argv[]) {
    const int depth = argc > 1 ? std::stoi(argv[1]) : 15;
    const int deepDepth = argc > 2 ? std::stoi(argv[2]) : 18;

    OptionHooks hooks;
    hooks.threads = [](const EngineOption& o) { Threads.set(size_t(o.as_int())); };
    hooks.hash = [](const EngineOption& o) { TT.resize(size_t(o.as_int())); };
    init_options(Options, hooks);
    init_board_tables();
    init_eval();
    Search::init();
    Threads.init();
    TT.resize(16);
    Options.find("Show PV")->set("false");  // keep the figures readable

    // This depth-limited run also sets the budget for the two timed ones: 6000 ms in total gives
    // 6000 / 6 + 1 = 1001 ms per position. The + 1 keeps the limit above zero.
    const Run one = bench(1, depth, 0);
    // Two threads do not search the same tree: compare speed over the same time.
    const Run oneTimed = bench(1, 0, int(one.ms / 6 + 1));
    const Run two = bench(2, 0, int(one.ms / 6 + 1));

    Options.find("Threads")->set("1");
    Search::clear();
    Run deep;
    search(StartFEN, deepDepth, 0, deep);

    // Adding 1 to the milliseconds avoids dividing by zero: 3,000,000 nodes in 1999 ms print as
    // 1,500,000 nodes/s.
    std::fprintf(stderr, "\nbench depth %d, 1 thread : %llu nodes in %lld ms = %llu nodes/s\n", depth,
                 (unsigned long long)one.nodes, (long long)one.ms,
                 (unsigned long long)(one.nodes * 1000 / uint64_t(one.ms + 1)));
    std::fprintf(stderr, "same time, 1 thread      : %llu nodes/s\n",
                 (unsigned long long)(oneTimed.nodes * 1000 / uint64_t(oneTimed.ms + 1)));
    // Two-thread speed over one-thread speed, cross-multiplied: 3000 nodes against 2000, both in
    // 999 ms, give 1.50x.
    std::fprintf(stderr, "same time, 2 threads     : %llu nodes/s (%.2fx)\n",
                 (unsigned long long)(two.nodes * 1000 / uint64_t(two.ms + 1)),
                 double(two.nodes) * double(oneTimed.ms + 1) / double(oneTimed.nodes) / double(two.ms + 1));
    std::fprintf(stderr, "start position to depth %d: %lld ms (%llu nodes)\n", deepDepth, (long long)deep.ms,
                 (unsigned long long)deep.nodes);
    std::fprintf(stderr, "table hit rate (bench)   : %.1f%% of %llu probes\n",
                 100.0 * double(one.hits) / double(one.probes + 1), (unsigned long long)one.probes);
    Threads.exit();
    return 0;
}
