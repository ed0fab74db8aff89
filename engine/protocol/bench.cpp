/*
 * Runs a list of positions through either the normal search or a perft count, and sums nodes and
 * time into one report. Arguments are read first, then options are set and the new-game hook runs,
 * so that each run starts from the requested setup. Positions are handled strictly one after
 * another: a search is started through the hooks in the UCI state and waited for before its nodes
 * are added.
 */
#include "bench.h"

#include <fstream>
#include <vector>

#include "board/movegen.h"
#include "board/notation.h"
#include "core/options.h"
#include "core/output.h"
#include "search/search.h"
#include "uci.h"

namespace zel {

namespace {

const char* const Defaults[] = {
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/3P1N2/PPP2PPP/RNBQK2R w KQkq - 0 1",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - - 0 1",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 1",
    "r2qkb1r/ppp2ppp/2n5/3np1N1/2B5/8/PPPP1PPP/RNBQK2R w KQkq - 0 1",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq - 0 1",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1",
};

// Text without a leading number counts as 0, so a bad limit does not stop the command.
int to_int(const std::string& text) { return leading_int(text).value_or(0); }

}  // namespace

void bench(UciState& s, std::istream& is) {
    // Extraction stops at the first missing argument and leaves the remaining strings at their
    // defaults: "bench 64 4" still searches to depth 15 on the built-in positions.
    std::string ttSize = "16", threads = "1", limit = "15", source = "default", limitType = "depth";
    is >> ttSize && is >> threads && is >> limit && is >> source && is >> limitType;

    // These settings stay in force after the benchmark ends.
    if (EngineOption* o = Options.find("Hash")) o->set(ttSize);
    if (EngineOption* o = Options.find("Threads")) o->set(threads);
    if (s.hooks.newGame) s.hooks.newGame();

    SearchLimits limits;
    // "perft" and any unknown limit type fall through to the last branch, so the perft depth is
    // taken from limits.depth.
    if (limitType == "time") limits.moveTime = to_int(limit);
    else if (limitType == "nodes") limits.nodes = std::max(0, to_int(limit));
    else if (limitType == "mate") limits.mate = to_int(limit);
    else limits.depth = to_int(limit);

    std::vector<std::string> fens;
    if (source == "default")
        fens.assign(std::begin(Defaults), std::end(Defaults));
    else if (source == "current")
        fens.push_back(s.pos.fen());
    else {
        // Any other word is a file name; a file called "default" or "current" has to be given with
        // a folder, as in "./current".
        std::ifstream file(source);
        if (!file) {
            write_error_line("Unable to open file: " + source);
            return;
        }
        for (std::string line; std::getline(file, line);)
            if (line.find_first_not_of(" \t\r") != std::string::npos) fens.push_back(line);
    }

    const bool chess960 = Options.as_int("UCI_Chess960");
    const int64_t start = now_ms();
    uint64_t nodes = 0;
    write_error_line("\n=========================================");
    write_error_line(" ZEL 26.7e Tavrel Benchmark Starting");
    write_error_line("=========================================");

    for (size_t i = 0; i < fens.size(); ++i) {
        // A line that is not a position is reported and skipped, never fed to the board.
        if (const auto why = validate_fen(fens[i], chess960)) {
            write_error_line("Skipping invalid position " + std::to_string(i + 1) + ": " + *why);
            continue;
        }
        PositionState st;
        Position pos;
        // A perft position needs no owning thread: without one, making a move warms
        // no evaluation tables. A search copies the position into its own thread.
        const bool perftOnly = limitType == "perft";
        pos.set(fens[i], chess960, &st, s.hooks.mainThread && !perftOnly ? s.hooks.mainThread() : nullptr);
        write_error("Analyzing position " + std::to_string(i + 1) + " / " + std::to_string(fens.size()) + " ... ");

        if (limitType == "perft") {
            // A perft depth below 1 counts nothing, yet the position is still reported as done.
            if (limits.depth >= 1)
                nodes += perft(pos, limits.depth, [&](Move m, uint64_t n) {
                    write_line(move_to_uci(m, chess960) + ": " + std::to_string(n));
                });
        } else if (s.hooks.startThinking) {
            // Restarted for each position, so that a time limit does not include the searches
            // before it.
            limits.startTime = now_ms();
            StateStackPtr none;
            s.hooks.startThinking(pos, none, limits);
            // The wait must come before the node count is read, and before pos and st go out of
            // scope at the end of this pass.
            if (s.hooks.waitForSearchFinished) s.hooks.waitForSearchFinished();
            if (s.hooks.nodesSearched) nodes += s.hooks.nodesSearched();
        }
        write_error_line("Done");
    }

    // The extra millisecond keeps the division below from dividing by zero on a very short run:
    // 5000 nodes within the same millisecond give elapsed 1 and 5000000 nodes per second.
    const int64_t elapsed = now_ms() - start + 1;
    write_error_line("\n=========================================");
    write_error_line(" ZEL 26.7e Benchmark Complete");
    write_error_line("=========================================");
    write_error_line(" Total time (ms)     : " + std::to_string(elapsed));
    write_error_line(" Nodes evaluated     : " + std::to_string(nodes));
    write_error_line(" ZEL Nodes / second  : " + std::to_string(nodes * 1000 / uint64_t(elapsed)));
    write_error_line("=========================================\n");
}

}  // namespace zel
