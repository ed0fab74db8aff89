#pragma once
// The GUI book as a player: while the book has a move for the game so far (within its
// depth, never in Chess960), it answers after the book's short pause without charging the
// mover's clock; otherwise the player behind it (an engine, a person) is asked.

#include "persistence/guibook.h"
#include "play/gamerunner.h"

#include <functional>

class ClockSource;

class BookPlayer : public GamePlayer {
public:
    static constexpr int kMoveDelayMs = 160;

    BookPlayer(const GuiBook &book, ClockSource &clock, GamePlayer *behind);
    ~BookPlayer() override;

    int depth = 16;    // half-moves from the start, 1 ... 80
    int variety = 0;   // 0 ... 100
    bool chess960 = false;
    std::function<int(int)> randomBelow;  // a random integer in [0, n) (tests fix it)

    // The book moves it played in this game.
    int bookMoves() const { return m_bookMoves; }

    void requestMove(const MoveRequest &request, Answer answer) override;
    void cancelRequest() override;

private:
    const GuiBook &m_book;
    ClockSource &m_clock;
    GamePlayer *m_behind;
    quint64 m_timer = 0;
    bool m_askedBehind = false;
    int m_bookMoves = 0;
};
