// Tablebase probe speed: WDL and DTZ probes per second over the test vectors, and the
// time of the first probe of every table (mapping the file and reading its headers).
// Usage: tb_bench <folder with tables> <vectors.tsv> [seconds per measurement]
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "tablebases/syzygy.h"
#include "tablebases/tb_format.h"

using namespace zel;
using Clock = std::chrono::steady_clock;

namespace {

struct Probe {
    std::unique_ptr<PositionState> st = std::make_unique<PositionState>();
    std::unique_ptr<Position> pos = std::make_unique<Position>();
};

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Runs `probe` over every position until `budget` seconds have passed; probes per second.
template <typename F>
double rate(std::vector<Probe>& positions, double budget, F probe) {
    size_t n = 0;
    const auto t0 = Clock::now();
    do
        for (Probe& p : positions) {
            bool ok;
            probe(*p.pos, ok);
            ++n;
        }
    while (seconds_since(t0) < budget);
    return double(n) / seconds_since(t0);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <table folder> <vectors.tsv> [seconds]\n", argv[0]);
        return 2;
    }
    const double budget = argc > 3 ? std::atof(argv[3]) : 2.0;
    init_board_tables();

    std::vector<std::string> fens;
    std::ifstream in(argv[2]);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line))
        if (!line.empty()) fens.push_back(line.substr(0, line.find('\t')));
    std::vector<Probe> positions(fens.size());
    for (size_t i = 0; i < fens.size(); ++i) positions[i].pos->set(fens[i], false, positions[i].st.get(), nullptr);

    // First probe of each table: one position per table, on freshly registered tables.
    Tablebases::init(argv[1]);
    std::printf("first WDL probe of a position of each table (map + headers), microseconds:\n");
    double total = 0;
    int tables = 0;
    for (const std::string& name : Tablebases::candidate_table_names()) {
        const auto m = Tablebases::parse_table_name(name);
        if (!m || m->num > Tablebases::MaxCardinality) continue;
        for (Probe& p : positions) {
            if (p.pos->material_key() != Tablebases::table_material_key(*m, false) &&
                p.pos->material_key() != Tablebases::table_material_key(*m, true))
                continue;
            bool ok;
            const int before = Tablebases::tables_mapped();
            const auto t0 = Clock::now();
            Tablebases::probe_wdl(*p.pos, ok);
            const double us = seconds_since(t0) * 1e6;
            const int opened = Tablebases::tables_mapped() - before;
            // Captures may reach other tables first, or this one may be mapped already.
            std::printf("  %-8s %8.1f  tables opened: %d%s\n", name.c_str(), us, opened, ok ? "" : "  (failed)");
            total += us;
            ++tables;
            break;
        }
    }
    if (tables) std::printf("  mean     %8.1f over %d tables\n", total / tables, tables);

    bool ok;
    for (Probe& p : positions) Tablebases::probe_dtz(*p.pos, ok);  // everything mapped
    std::printf("positions: %zu\n", positions.size());
    std::printf("WDL probes per second: %.0f\n",
                rate(positions, budget, [](Position& pos, bool& k) { Tablebases::probe_wdl(pos, k); }));
    std::printf("DTZ probes per second: %.0f\n",
                rate(positions, budget, [](Position& pos, bool& k) { Tablebases::probe_dtz(pos, k); }));
    return 0;
}
