// The "bench" command: searches or perft-counts a list of positions and reports
// time, nodes and speed on standard error.
#pragma once

#include <istream>

namespace zel {

struct UciState;

// Arguments, all optional: hash MB, threads, limit, source ("default", "current" or
// a file of FENs), limit type ("depth", "time", "nodes", "mate", "perft").
void bench(UciState& state, std::istream& args);

}  // namespace zel
