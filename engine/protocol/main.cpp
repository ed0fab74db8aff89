// ZEL_26.7: start-up in its fixed order, then the UCI command loop.
#include "board/board.h"
#include "eval/evaluate.h"
#include "options.h"
#include "output.h"
#include "personality.h"
#include "platform/process.h"
#include "uci.h"

#ifndef ZEL_AUTHOR
#define ZEL_AUTHOR "the ZEL Tavrel team"
#endif

using namespace zel;

int main(int argc, char* argv[]) {
    platform::raise_process_priority();
    write_line(std::string(StartupAuthorLine) + ZEL_AUTHOR);

    OptionHooks optionHooks;
    init_options(Options, optionHooks);

    init_psqt();
    init_bitboards();
    Position::init();
    init_eval();

    UciState state;
    uci_loop(state, argc, argv);
    return 0;
}
