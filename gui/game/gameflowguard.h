#pragma once
// The questions before a step that would end or leave the game on the board: resigning,
// offering a draw, and leaving a running game for a new game, a loaded PGN or saved game,
// another mode or the end of the program. A confirmed leave ends the running game as the
// person's resignation, so the controller archives and records it as any other end (a
// rated game is never dropped unrecorded). The primary button ignores a second click
// within half a second of the first. GUI thread only.

#include "gamecontroller.h"

#include "base/clocksource.h"

#include <optional>

class GameFlowGuard {
public:
    enum class Step { NewGame, LoadPgn, LoadSavedGame, ModeChange, Quit, Resign, DrawOffer };
    // Clicks of the primary button closer than this to the last one are ignored.
    static constexpr qint64 kDoubleClickMs = 500;

    GameFlowGuard(GameController &game, GameView &view, ClockSource &clock) : m_game(game), m_view(view), m_clock(clock) {}

    // The question a step needs now as message keys (title, message), or none: leave steps
    // only while a game of the person runs, resignations and draw offers in a running game;
    // nothing when the "confirm_game_actions" setting is off.
    struct Question {
        const char *title;
        const char *message;
    };
    std::optional<Question> question(Step step) const;

    // Asks when the step needs it (the person may tick "don't ask again", which turns the
    // setting off) and, for a leave step, ends the running game as a resignation. True when
    // the caller may go on with the step; false when the person said no.
    bool confirm(Step step);

    // The primary button: new game, resignation (confirmed) or the match's stop. False when
    // the click was ignored (too soon after the last one) or the person said no.
    bool primary_click();
    // Ctrl+N: a new game, after leaving a running one (confirmed). Refused during a match
    // and while a tournament owns the board (it starts its own games).
    bool new_game();
    // The draw button: against an engine the offer is confirmed first; between two people
    // the other player is asked to accept.
    void offer_draw();

private:
    bool _person_game_running() const;
    GameController &m_game;
    GameView &m_view;
    ClockSource &m_clock;
    std::optional<qint64> m_lastPrimaryClick;
};
