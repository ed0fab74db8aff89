// Evaluation speed and cache behaviour over a fixed set of positions: the perft and
// WAC suites plus a seeded random walk of a dozen plies from each. Prints the number
// of positions, the pawn and material table hit rates of one walk through them in
// order (fresh tables, as a game would meet them), and evaluations per second over
// repeated passes.
//
// Usage: eval_bench <test data folder> [passes]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/movegen.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"

using namespace zel;

namespace {

struct OwnedPosition {
    PositionState st;
    Position pos;
};

std::vector<std::string> read_fens(const std::string& path) {
    std::vector<std::string> fens;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line.substr(0, line.find(';')));
        std::string placement, side, castling, ep;
        if (fields >> placement >> side >> castling >> ep)
            fens.push_back(placement + " " + side + " " + castling + " " + ep + " 0 1");
    }
    return fens;
}

// Every position of each walk, in the order the walk meets them.
std::vector<std::unique_ptr<OwnedPosition>> build_positions(const std::string& dataDir) {
    struct Suite {
        const char* file;
        bool chess960;
    };
    const Suite suites[] = {{"/perft/standard.epd", false}, {"/perft/chess960.epd", true}, {"/epd/wac.epd", false}};
    constexpr int WalkPlies = 12;

    std::vector<std::unique_ptr<OwnedPosition>> positions;
    Xorshift64Star rng(1070372);
    for (const Suite& suite : suites)
        for (const std::string& fen : read_fens(dataDir + suite.file)) {
            PositionState rootState;
            Position walker;
            walker.set(fen, suite.chess960, &rootState, nullptr);
            std::vector<PositionState> states(WalkPlies);
            for (int ply = 0;; ++ply) {
                auto p = std::make_unique<OwnedPosition>();
                p->pos.set(walker.fen(), suite.chess960, &p->st, nullptr);
                positions.push_back(std::move(p));
                if (ply == WalkPlies) break;
                const MoveList<LEGAL> moves(walker);
                if (moves.size() == 0) break;
                walker.do_move(*(moves.begin() + rng.next() % moves.size()), states[size_t(ply)]);
            }
        }
    return positions;
}

double percent(uint64_t part, uint64_t whole) { return whole ? 100.0 * double(part) / double(whole) : 0.0; }

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <test data folder> [passes]\n", argv[0]);
        return 2;
    }
    const int passes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
    init_board_tables();
    init_eval();

    const auto positions = build_positions(argv[1]);
    if (positions.empty()) {
        std::fprintf(stderr, "no positions found under %s\n", argv[1]);
        return 1;
    }

    auto tables = std::make_unique<EvalTables>();
    int64_t checksum = 0;
    for (const auto& p : positions) checksum += evaluate(p->pos, *tables);
    std::printf("positions            %zu\n", positions.size());
    std::printf("pawn table hits      %.1f%% (%llu of %llu probes, one walk, fresh tables)\n",
                percent(tables->pawnHits, tables->pawnProbes), (unsigned long long)tables->pawnHits,
                (unsigned long long)tables->pawnProbes);
    std::printf("material table hits  %.1f%% (%llu of %llu probes)\n", percent(tables->materialHits, tables->materialProbes),
                (unsigned long long)tables->materialHits, (unsigned long long)tables->materialProbes);

    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < passes; ++pass)
        for (const auto& p : positions) checksum += evaluate(p->pos, *tables);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double evals = double(passes) * double(positions.size());
    std::printf("evaluations          %.0f in %.3f s (%d passes)\n", evals, seconds, passes);
    std::printf("evaluations/second   %.0f\n", evals / seconds);
    std::printf("checksum             %lld\n", (long long)checksum);
    return 0;
}
