// Helpers shared by the engine tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"

namespace zel::test {

struct PerftCase {
    std::string fen;
    std::vector<std::pair<int, uint64_t>> depths;  // (depth, leaf count)
};

// Reads "fen ;D1 n ;D2 n ..." lines.
inline std::vector<PerftCase> read_perft_file(const std::string& path) {
    std::vector<PerftCase> cases;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        std::istringstream fields(line);
        PerftCase c;
        std::getline(fields, c.fen, ';');
        while (!c.fen.empty() && c.fen.back() == ' ') c.fen.pop_back();
        for (std::string part; std::getline(fields, part, ';');) {
            int depth = 0;
            unsigned long long count = 0;
            if (std::sscanf(part.c_str(), " D%d %llu", &depth, &count) == 2) c.depths.emplace_back(depth, count);
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

// A position with its own root state record.
struct TestPosition {
    PositionState st;
    Position pos;
    explicit TestPosition(const std::string& fen, bool chess960 = false) {
        init_board_tables();
        pos.set(fen, chess960, &st, nullptr);
    }
};

}  // namespace zel::test
