#pragma once
// Plays the GUI book's moves for the computer side: a chosen move is played 160 ms later
// when the game still stands where it stood, and 1200 ms after that a hand-off check makes
// sure the turn went on (finishing a stuck animation or dispatching the turn again).
// The game controller fills the hooks; timers come from a ClockSource so tests run on
// the fake clock. GUI thread only.

#include "base/clocksource.h"
#include "guibook.h"

#include <functional>
#include <optional>

struct GuiBookHooks {
    // The game is running (not over, not paused for a dialog).
    std::function<bool()> game_running;
    // UCI moves played from the standard start, and the current board.
    std::function<QStringList()> history;
    std::function<ChessBoard()> board;
    std::function<bool()> chess960;
    // The book may answer for the side to move (enabled, or an external engine with
    // use_main_book), and it is the computer's turn.
    std::function<bool()> book_controls_turn;
    std::function<int()> book_depth;    // half-moves, 1 ... 80
    std::function<int()> book_variety;  // 0 ... 100
    std::function<int(int)> random_below;
    // Effects on the game.
    std::function<void()> mark_engine_thinking;
    std::function<void()> stop_clock;
    std::function<void(const QString &uci)> play_engine_move;
    // The side to move's engine gets its move request (clocks armed after the tolerance).
    std::function<void()> request_engine_move;
    std::function<bool()> engine_request_pending;  // a request running or queued
    std::function<bool()> animation_pending;
    std::function<void()> finish_animation;
    std::function<void(const QString &)> log;
};

class GuiBookPlayer {
public:
    static constexpr int kMoveDelayMs = 160;
    static constexpr int kHandoffCheckMs = 1200;

    GuiBookPlayer(const GuiBook &book, ClockSource &clock, GuiBookHooks hooks);
    ~GuiBookPlayer();

    // The move the book would play now, or nothing (Chess960, not its turn, past the
    // depth, no book, no candidate).
    std::optional<QString> nextMove() const;
    // Schedules the book move; false (and nothing scheduled) when there is none.
    bool tryPlay();
    // Drops the pending move and hand-off check.
    void cancel();
    bool movePending() const;
    bool handoffPending() const;
    // The turn after the book had nothing to give (also after restoring a saved game):
    // the book again, else the engine's move request.
    void resumeTurn(const QStringList &history);

private:
    void playQueued(const QStringList &history, const QString &uci);
    void verifyHandoff(const QStringList &history);
    bool turnStale(const QStringList &history) const;

    const GuiBook &m_book;
    ClockSource &m_clock;
    GuiBookHooks m_hooks;
    ClockSource::TimerId m_moveTimer = 0;
    ClockSource::TimerId m_handoffTimer = 0;
};
