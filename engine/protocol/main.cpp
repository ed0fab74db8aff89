// ZEL_26.7: start-up in its fixed order, then the UCI command loop.
#include "board/board.h"
#include "eval/evaluate.h"
#include "explorer.h"
#include "options.h"
#include "output.h"
#include "personality.h"
#include "platform/process.h"
#include "tablebases/syzygy.h"
#include "uci.h"

#ifndef ZEL_AUTHOR
#define ZEL_AUTHOR "the ZEL Tavrel team"
#endif

using namespace zel;

int main(int argc, char* argv[]) {
    platform::raise_process_priority();
    write_line(std::string(StartupAuthorLine) + ZEL_AUTHOR);

    UciState state;
    OptionHooks optionHooks;
    // A personality chosen through the options becomes the one timed games play.
    // It is now in force, but not as the result of a "go": the next "go" settles
    // the personality again, so analysis falls back to the default one.
    optionHooks.personality = [&state](const EngineOption& option) {
        const std::string path = personality_option_changed(option);
        if (path.empty()) return;
        state.selectedPersonality = path;
        state.activePersonality.clear();
    };
    optionHooks.explorePersonalities = [](const EngineOption&) { explore_personalities(); };
    optionHooks.createPersonality = [](const EngineOption&) { create_personality(); };
    optionHooks.syzygyPath = [](const EngineOption& o) { Tablebases::init(o.text()); };
    init_options(Options, optionHooks);
    if (!g_personalityApplied) {
        Personality p;
        reset_personality(p);
        if (read_personality_file(std::string(DefaultPersonalityPath), p)) apply_personality(p);
    }
    state.hooks.loadPersonality = load_personality;

    init_psqt();
    init_bitboards();
    Position::init();
    init_eval();
    Tablebases::init(Options.text("SyzygyPath"));

    uci_loop(state, argc, argv);
    return 0;
}
