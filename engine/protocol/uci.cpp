/*
 * Turns command lines into engine actions. The loop sets the start position, then passes each line
 * to a dispatcher that looks at the first word. A "position" command rebuilds the game position
 * and its state list in the shared UciState, and a later "go" hands both to the search with the
 * limits it parsed, so the position has to come first. The search is reached only through hooks,
 * each tested before its call. Unknown words do nothing, and only "quit" ends the loop.
 */
#include "uci.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <sstream>

#include "bench.h"
#include "board/notation.h"
#include "core/options.h"
#include "search/search.h"
#include "core/output.h"
#include "talk.h"

#ifndef ZEL_AUTHOR
#define ZEL_AUTHOR "the ZEL Tavrel team"
#endif

namespace zel {

namespace {

// Reads the next word as an integer clamped to [lo, hi]. A word that is not a
// number leaves the field unchanged (and is consumed, like any go word).
template <typename T>
void read_number(std::istream& is, T& field, long long lo, long long hi) {
    std::string word;
    if (!(is >> word)) return;
    const std::optional<long long> v = [&]() -> std::optional<long long> {
        size_t i = 0;
        bool negative = false;
        if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
        // A lone sign or a word starting with a letter gives no value, while trailing letters are
        // dropped: "12x" reads as 12.
        if (i == word.size() || !std::isdigit(static_cast<unsigned char>(word[i]))) return std::nullopt;
        long long n = 0;
        // The cap keeps the next step from overflowing, since ten times LLONG_MAX / 20 is only
        // half of LLONG_MAX. An overlong number never falls below about 4.6e17 again, so a 32-bit
        // field is still clamped to INT32_MAX.
        for (; i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])); ++i)
            n = n > LLONG_MAX / 20 ? LLONG_MAX / 20 : n * 10 + (word[i] - '0');
        return negative ? -n : n;
    }();
    if (v) field = T(std::clamp(*v, lo, hi));
}

void go(UciState& s, std::istream& is) {
    SearchLimits limits;
    limits.startTime = now_ms();

    for (std::string token; is >> token;) {
        // Takes every remaining word as a move, so limits written after "searchmoves" are not read
        // as limits.
        if (token == "searchmoves")
            for (std::string text; is >> text;) limits.searchMoves.push_back(uci_to_move(s.pos, text));
        else if (token == "wtime") read_number(is, limits.time[WHITE], INT32_MIN, INT32_MAX);
        else if (token == "btime") read_number(is, limits.time[BLACK], INT32_MIN, INT32_MAX);
        else if (token == "winc") read_number(is, limits.inc[WHITE], INT32_MIN, INT32_MAX);
        else if (token == "binc") read_number(is, limits.inc[BLACK], INT32_MIN, INT32_MAX);
        else if (token == "movestogo") read_number(is, limits.movesToGo, INT32_MIN, INT32_MAX);
        else if (token == "depth") read_number(is, limits.depth, INT32_MIN, INT32_MAX);
        else if (token == "movetime") read_number(is, limits.moveTime, INT32_MIN, INT32_MAX);
        else if (token == "mate") read_number(is, limits.mate, INT32_MIN, INT32_MAX);
        else if (token == "nodes") read_number(is, limits.nodes, 0, INT64_MAX);
        else if (token == "infinite") limits.infinite = 1;
        else if (token == "ponder") limits.ponder = 1;
    }

    // A timed game move plays the selected personality; analysis uses the default one.
    const bool gameMove = limits.plays_game_move();
    const std::string wanted = gameMove && !s.selectedPersonality.empty() ? s.selectedPersonality
                                                                           : DefaultPersonalityName;
    if (wanted != s.activePersonality && s.hooks.loadPersonality) {
        // The record is read by a running search without locks: let it end first.
        if (s.hooks.stop) s.hooks.stop();
        if (s.hooks.waitForSearchFinished) s.hooks.waitForSearchFinished();
        // The name is recorded only on success; after a failed load the next "go" tries again.
        if (s.hooks.loadPersonality(wanted)) s.activePersonality = wanted;
    }

    if (limits.infinite)
        write_line(Options.as_int("Italian Talk") ? "info string Sto analizzando la posizione... tu sai farlo???"
                                                  : "info string I'm analyzing the position... do you know how to do it?");

    if (s.hooks.startThinking) s.hooks.startThinking(s.pos, s.states, limits);
}

void setoption(std::istream& is) {
    // Words are joined with single spaces, so "name Italian Talk value true" gives the name
    // "Italian Talk" and the value "true". Without "value" the value stays empty.
    std::string token, name, value;
    is >> token;  // "name"
    while (is >> token && token != "value") name += (name.empty() ? "" : " ") + token;
    while (is >> token) value += (value.empty() ? "" : " ") + token;

    EngineOption* option = Options.find(name);
    // Unknown and locked names are ignored without a message.
    if (!option || is_locked_option_name(name)) return;
    option->set(value);
}

}  // namespace

std::string uci_identification() {
    return std::string("id name ZEL 26.7e Tavrel Tolq\nid author ") + ZEL_AUTHOR + "\n" + Options.uci_block() +
           "\nuciok\n";
}

void uci_position(UciState& s, std::istream& is) {
    std::string token, fen;
    is >> token;
    // Both forms leave the stream just after the word "moves", ready for the move loop below. When
    // no moves follow, the stream has run out and that loop does nothing.
    if (token == "startpos") {
        fen = StartFEN;
        is >> token;  // "moves"
    } else if (token == "fen") {
        while (is >> token && token != "moves") fen += token + " ";
    } else
        return;

    // A position the board cannot hold never reaches it: the old position stays.
    if (const auto why = validate_fen(fen, Options.as_int("UCI_Chess960"))) {
        write_line("info string Invalid FEN: " + *why);
        return;
    }

    s.gameMoveRecord.clear();
    // A fresh list is needed each time because the previous one may have been handed to a search.
    // The position is given the address of its first entry, so the list must exist before the
    // position is set.
    s.states = std::make_unique<StateStack>(1);
    s.pos.set(fen, Options.as_int("UCI_Chess960"), &s.states->back(), s.hooks.mainThread ? s.hooks.mainThread() : nullptr);
    // Compared on the board's own FEN text, so a start position sent in the "fen" form counts as
    // well.
    s.fromStartPosition = s.pos.fen() == StartFEN;

    for (std::string text; is >> text;) {
        const Move m = uci_to_move(s.pos, text);
        // The first move that cannot be matched ends the list: the moves before it stay played,
        // and the rest are dropped.
        if (m == MOVE_NONE) break;
        s.states->emplace_back();
        // Each move gets its own state entry, added beforehand. The check test is an argument, so
        // it is worked out on the position before the move is made.
        s.pos.do_move(m, s.states->back(), s.pos.gives_check(m, CheckHints(s.pos)));
        s.gameMoveRecord += (s.gameMoveRecord.empty() ? "" : " ") + text;
    }
}

void uci_init_state(UciState& s) {
    s.states = std::make_unique<StateStack>(1);
    s.pos.set(StartFEN, false, &s.states->back(), s.hooks.mainThread ? s.hooks.mainThread() : nullptr);
    s.gameMoveRecord.clear();
    s.fromStartPosition = true;
}

// A blank line leaves the token empty, matches no command and returns true, so the loop goes on.
bool uci_execute(UciState& s, const std::string& line) {
    std::istringstream is(line);
    std::string token;
    is >> std::skipws >> token;

    if (token == "stop") {
        if (s.hooks.stop) s.hooks.stop();
        return true;
    }
    if (token == "quit") {
        // Any running search stops at once and answers its best move so far; the
        // loop's caller waits for that answer before the program ends.
        if (s.hooks.stop) s.hooks.stop();
        return false;
    }
    if (token == "ponderhit") {
        if (s.hooks.ponderhit) s.hooks.ponderhit();
    } else if (token == "uci")
        write_raw(uci_identification());
    else if (token == "ucinewgame") {
        if (s.hooks.newGame) s.hooks.newGame();
        talk_new_game();  // the next search greets the new opponent
    } else if (token == "isready")
        write_line("readyok");
    else if (token == "go")
        go(s, is);
    else if (token == "position")
        uci_position(s, is);
    else if (token == "setoption")
        setoption(is);
    else if (token == "bench")
        bench(s, is);
    return true;
}

// With arguments, the joined words form one command and standard input is never read. Otherwise
// the end of input is treated as "quit", which asks a running search to stop before the final
// wait.
void uci_loop(UciState& s, int argc, char* argv[]) {
    uci_init_state(s);

    if (argc > 1) {
        std::string cmd;
        for (int i = 1; i < argc; ++i) cmd += std::string(argv[i]) + " ";
        uci_execute(s, cmd);
    } else
        for (std::string line; std::getline(std::cin, line) ? uci_execute(s, line) : (uci_execute(s, "quit"), false);) {
        }

    if (s.hooks.waitForSearchFinished) s.hooks.waitForSearchFinished();
}

}  // namespace zel
