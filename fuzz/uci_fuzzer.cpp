// libFuzzer target: every input is split into lines and run through the command
// loop, and each line is also tried as a FEN. Lines that would start searches or
// read files (go, bench) are left out: they are not parsing work.
#include <cstddef>
#include <cstdint>
#include <string>

#include "board/board.h"
#include "core/options.h"
#include "protocol/uci.h"

using namespace zel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        init_board_tables();
        init_options(Options, OptionHooks{});
        return true;
    }();
    (void)ready;

    UciState state;
    uci_init_state(state);
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string::npos) end = input.size();
        const std::string line = input.substr(start, end - start);
        start = end + 1;

        if (!validate_fen(line, false)) {
            PositionState st;
            Position pos;
            pos.set(line, false, &st, nullptr);
            (void)pos.fen();
            (void)pos.is_draw();
        }
        if (line.find("go") != std::string::npos || line.find("bench") != std::string::npos) continue;
        uci_execute(state, line);
    }
    return 0;
}
