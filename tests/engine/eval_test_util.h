// Helpers shared by the evaluation tests: one-time start-up, position files, and the
// colour-flipped FEN of a position.
#pragma once

#include <cctype>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "eval/eval_tables.h"
#include "eval/evaluate.h"

namespace zel::test {

inline void init_eval_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        init_board_tables();
        init_eval();
    });
}

// A position with its own root state record and no owning thread.
struct EvalPosition {
    PositionState st;
    Position pos;
    explicit EvalPosition(const std::string& fen, bool chess960 = false) {
        init_eval_once();
        pos.set(fen, chess960, &st, nullptr);
    }
};

// First four FEN fields of each line (perft "fen ;D1 ..." and EPD "fen bm ...;"),
// completed with the counters of the line when it has them.
inline std::vector<std::string> read_fens(const std::string& path) {
    std::vector<std::string> fens;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line.substr(0, line.find(';')));
        std::string placement, side, castling, ep, rule50, move;
        if (!(fields >> placement >> side >> castling >> ep)) continue;
        // EPD lines carry operations instead of counters.
        const bool counters = (fields >> rule50 >> move) && std::isdigit(static_cast<unsigned char>(rule50[0]));
        std::ostringstream fen;
        fen << placement << ' ' << side << ' ' << castling << ' ' << ep << ' ' << (counters ? rule50 : "0") << ' ' << (counters ? move : "1");
        fens.push_back(fen.str());
    }
    return fens;
}

// The board mirrored top to bottom with the colours swapped: side to move, castling
// rights and en passant square follow.
inline std::string flip_fen(const std::string& fen) {
    std::istringstream fields(fen);
    std::string placement, side, castling, ep, rest;
    fields >> placement >> side >> castling >> ep;
    std::getline(fields, rest);

    std::vector<std::string> ranks;
    std::istringstream rankStream(placement);
    for (std::string r; std::getline(rankStream, r, '/');) ranks.push_back(r);
    std::string flipped;
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) {
        if (!flipped.empty()) flipped += '/';
        flipped += *it;
    }
    auto swap_case = [](std::string s) {
        for (char& c : s)
            c = std::isupper(static_cast<unsigned char>(c)) ? char(std::tolower(static_cast<unsigned char>(c)))
                                                            : char(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    flipped = swap_case(flipped);
    const std::string newCastling = castling == "-" ? castling : swap_case(castling);
    std::string newEp = ep;
    if (ep.size() == 2) newEp[1] = ep[1] == '3' ? '6' : '3';
    std::ostringstream out;
    out << flipped << (side == "w" ? " b " : " w ") << newCastling << ' ' << newEp << rest;
    return out.str();
}

}  // namespace zel::test
