/*
 * Answers a move request from the book after a short timer, or hands it to the player behind. At
 * most one of the two is pending, and cancelling covers both.
 */
#include "bookplayer.h"

#include "base/clocksource.h"

#include <algorithm>

BookPlayer::BookPlayer(const GuiBook &book, ClockSource &clock, GamePlayer *behind)
    : m_book(book), m_clock(clock), m_behind(behind)
{
}

BookPlayer::~BookPlayer()
{
    // The timer's callback captures this object, so it must not outlive it.
    m_clock.cancel(m_timer);
}

void BookPlayer::requestMove(const MoveRequest &r, Answer answer)
{
    cancelRequest();
    std::optional<QString> move;
    if (r.board)
        move = m_book.moveFor(r.moves, *r.board, GuiBook::PlayRules{depth, variety, chess960}, randomBelow);
    if (!move) {
        m_askedBehind = true;
        m_behind->requestMove(r, std::move(answer));
        return;
    }
    m_timer = m_clock.single_shot(kMoveDelayMs, [this, uci = *move, answer = std::move(answer)] {
        // Cleared before answering, because the answer may bring the next request, which stores a
        // new timer id here.
        m_timer = 0;
        ++m_bookMoves;
        MoveAnswer a;
        a.move = uci;
        a.thinkUs = 0;  // a book move costs the mover nothing
        answer(std::move(a));
    });
}

void BookPlayer::cancelRequest()
{
    m_clock.cancel(m_timer);
    m_timer = 0;
    if (m_askedBehind)
        m_behind->cancelRequest();
    m_askedBehind = false;
}
