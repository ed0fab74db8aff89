// ZEL_26.7: start-up in its fixed order, then the UCI command loop.
#include "board/board.h"
#include "book.h"
#include "datafolders.h"
#include "eval/evaluate.h"
#include "explorer.h"
#include "core/options.h"
#include "core/output.h"
#include "personality.h"
#include "platform/process.h"
#include "search/search.h"
#include "search/thread.h"
#include "search/timeman.h"
#include "search/tt.h"
#include "tablebases/syzygy.h"
#include "talk.h"
#include "uci.h"

#ifndef ZEL_AUTHOR
#define ZEL_AUTHOR "the ZEL Tavrel team"
#endif

using namespace zel;

namespace {

// Tables are resized and cleared only while no search runs: a running search is
// stopped (it still answers "bestmove") before the change.
void on_threads(const EngineOption& o) {
    Threads.stop_and_wait();
    Threads.set(size_t(o.as_int()));
}

void on_hash(const EngineOption& o) {
    Threads.stop_and_wait();
    TT.resize(size_t(o.as_int()));
}

void clear_search_state() {
    Threads.stop_and_wait();
    Search::clear();
}

}  // namespace

int main(int argc, char* argv[]) {
    platform::raise_process_priority();
    write_line(std::string(StartupAuthorLine) + ZEL_AUTHOR);

    // Data beside the program when the working directory has none; written files in the
    // user's folder when the data belongs to a system installation.
    set_data_folders(find_data_folders(platform::program_folder(), platform::user_data_home()));
    talk_set_memory_file(talk_memory_path());

    UciState state;
    OptionHooks optionHooks;
    optionHooks.threads = on_threads;
    optionHooks.hash = on_hash;
    optionHooks.clearHash = [](const EngineOption&) { clear_search_state(); };
    optionHooks.syzygyPath = [](const EngineOption& o) {
        Threads.stop_and_wait();  // tables are freed and reopened: no search may probe them now
        Tablebases::init(o.text());
    };
    // A personality chosen through the options becomes the one timed games play.
    // It is now in force, but not as the result of a "go": the next "go" settles
    // the personality again, so analysis falls back to the default one. The record
    // is read by running searches, so any search ends first.
    optionHooks.personality = [&state](const EngineOption& option) {
        Threads.stop_and_wait();
        const std::string path = personality_option_changed(option);
        if (path.empty()) return;
        state.selectedPersonality = path;
        state.activePersonality.clear();
    };
    optionHooks.explorePersonalities = [](const EngineOption&) { explore_personalities(); };
    optionHooks.createPersonality = [](const EngineOption&) { create_personality(); };
    init_options(Options, optionHooks);
    if (!g_personalityApplied) {
        Personality p;
        reset_personality(p);
        if (read_personality_file(personality_file_path(DefaultPersonalityFile), p)) apply_personality(p);
    }
    state.hooks.loadPersonality = load_personality;
    g_thinkHooks.bookMove = [](const std::string& history, int ply, int depthLimit, int variety) {
        return book_loaded() ? book_move(history, ply, depthLimit, variety) : std::string();
    };
    g_thinkHooks.talkAfterSearch = talk_after_search;

    init_psqt();
    init_bitboards();
    Position::init();
    init_eval();
    Search::init();
    Threads.init();
    Tablebases::init(Options.text("SyzygyPath"));
    TT.resize(size_t(Options.as_int("Hash")));

    EngineHooks& hooks = state.hooks;
    hooks.startThinking = [&state](Position& pos, StateStackPtr& states, const SearchLimits& limits) {
        // Only the game position has a move history for the book; bench positions have none.
        const bool gamePosition = &pos == &state.pos;
        const std::string record = gamePosition ? state.gameMoveRecord : std::string();
        Threads.start_thinking(pos, states, limits, record, gamePosition && state.fromStartPosition);
    };
    hooks.stop = [] { Threads.main()->request_stop(); };
    hooks.ponderhit = [] { Threads.main()->ponderhit(); };
    // A search limited by depth or nodes answers before the new game clears its tables.
    hooks.newGame = [] {
        Threads.finish_and_wait();
        Search::clear();
        Time.availableNodes = 0;
    };
    hooks.waitForSearchFinished = [] { Threads.main()->wait_for_search_finished(); };
    hooks.nodesSearched = [] { return Threads.nodes_searched(); };
    hooks.mainThread = []() -> SearchThread* { return Threads.main(); };

    uci_loop(state, argc, argv);

    Threads.exit();
    return 0;
}
