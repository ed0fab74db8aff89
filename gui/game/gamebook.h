#pragma once
// The GUI opening book inside games: decides whether the book answers for the side to
// move (the book switched on, or an external engine that asked for it) and plays its
// move through the game controller, 160 ms after the turn began, then checks that the
// turn went on. Fills the controller's book hooks. GUI thread only.

#include "gamecontroller.h"
#include "persistence/guibook.h"
#include "persistence/guibookplayer.h"

#include <functional>
#include <memory>
#include <random>

class GameBook {
public:
    GameBook(GameController &game, const GuiBook &book, ClockSource &clock,
             std::function<void(const QString &)> log = {});

    // Whether an external engine's entry ("ext:" ids are accepted too) asks the program's
    // book to play for it. Empty: no external engine does.
    std::function<bool(const QString &engineId)> externalUsesMainBook;
    // A random integer in [0, n) for the variety choice (tests fix it).
    std::function<int(int)> randomBelow;

    // Owns hooks.book_plays_next and listens to hooks.cancel_book_move.
    void installInto(GameHooks &hooks);
    // The book decides the turn of the side to move now.
    bool controlsTurn() const;
    GuiBookPlayer &player() { return *m_player; }

private:
    bool _externalUsesBook(const QString &id) const;

    GameController &m_game;
    std::unique_ptr<GuiBookPlayer> m_player;
    std::mt19937 m_rng{std::random_device{}()};
};
