/*
 * Plays book moves in two timed stages. tryPlay asks nextMove for a move and schedules playQueued,
 * which plays it if the game is unchanged and then schedules verifyHandoff. Whenever the book
 * cannot go on, resumeTurn tries it again and otherwise asks the engine. Each stage carries the
 * history it was planned for, and a different history means that the turn has moved on. The hooks
 * game_running, history, board and play_engine_move are called without a test and must be set.
 */
#include "guibookplayer.h"

#include <algorithm>

GuiBookPlayer::GuiBookPlayer(const GuiBook &book, ClockSource &clock, GuiBookHooks hooks)
    : m_book(book), m_clock(clock), m_hooks(std::move(hooks))
{
}

GuiBookPlayer::~GuiBookPlayer()
{
    // The timer callbacks capture this, so none may stay scheduled after the object is gone.
    cancel();
}

std::optional<QString> GuiBookPlayer::nextMove() const
{
    if (!m_hooks.book_controls_turn || !m_hooks.book_controls_turn())
        return std::nullopt;
    GuiBook::PlayRules rules;
    rules.chess960 = m_hooks.chess960 && m_hooks.chess960();
    if (m_hooks.book_depth)
        rules.depth = m_hooks.book_depth();
    if (m_hooks.book_variety)
        rules.variety = m_hooks.book_variety();
    return m_book.moveFor(m_hooks.history(), m_hooks.board(), rules, m_hooks.random_below);
}

bool GuiBookPlayer::tryPlay()
{
    const auto move = nextMove();
    if (!move)
        return false;
    // Also drops the hand-off check of the previous book move, so only one planned move is ever
    // active.
    cancel();
    if (m_hooks.mark_engine_thinking)
        m_hooks.mark_engine_thinking();
    if (m_hooks.stop_clock)
        m_hooks.stop_clock();
    const QStringList history = m_hooks.history();
    const QString uci = *move;
    m_moveTimer = m_clock.single_shot(kMoveDelayMs, [this, history, uci] {
        // Reset before playQueued, which may reach tryPlay again and store a new timer id that a
        // later reset would wipe out.
        m_moveTimer = 0;
        playQueued(history, uci);
    });
    return true;
}

void GuiBookPlayer::cancel()
{
    m_clock.cancel(m_moveTimer);
    m_clock.cancel(m_handoffTimer);
    m_moveTimer = m_handoffTimer = 0;
}

bool GuiBookPlayer::movePending() const
{
    return m_moveTimer && m_clock.is_pending(m_moveTimer);
}

bool GuiBookPlayer::handoffPending() const
{
    return m_handoffTimer && m_clock.is_pending(m_handoffTimer);
}

void GuiBookPlayer::playQueued(const QStringList &history, const QString &uci)
{
    // The game may have changed during the delay, for example by a takeback, so state, turn and
    // legality are all tested again.
    const bool same = m_hooks.game_running() && m_hooks.history() == history;
    const bool stillBook = m_hooks.book_controls_turn && m_hooks.book_controls_turn();
    if (same && stillBook && m_hooks.board().parseUci(uci)) {
        m_hooks.play_engine_move(uci);
        // Taken after the move, so any reply within the delay changes the history and makes the
        // check do nothing.
        const QStringList after = m_hooks.history();
        m_handoffTimer = m_clock.single_shot(kHandoffCheckMs, [this, after] {
            m_handoffTimer = 0;
            verifyHandoff(after);
        });
        return;
    }
    if (m_hooks.log)
        m_hooks.log(QStringLiteral(" [Book] queued continuation unavailable; returning control to engine"));
    resumeTurn(m_hooks.history());
}

bool GuiBookPlayer::turnStale(const QStringList &history) const
{
    if (!m_hooks.game_running() || m_hooks.history() != history)
        return true;
    const ChessBoard b = m_hooks.board();
    return b.outcome().termination != Termination::None || b.repetitionCount() >= 3;
}

void GuiBookPlayer::verifyHandoff(const QStringList &history)
{
    if (turnStale(history))
        return;
    // The animation is finished before looking for pending work, so that a request set off by
    // finishing it is seen and not issued twice.
    if (m_hooks.animation_pending && m_hooks.animation_pending()) {
        if (m_hooks.finish_animation)
            m_hooks.finish_animation();
        if (m_hooks.log)
            m_hooks.log(QStringLiteral(" [Book] move transition watchdog completed hand-off"));
    }
    if (movePending() || (m_hooks.engine_request_pending && m_hooks.engine_request_pending()))
        return;
    if (m_hooks.log)
        m_hooks.log(QStringLiteral(" [Book] no reply pending after book move; restoring turn dispatch"));
    resumeTurn(history);
}

void GuiBookPlayer::resumeTurn(const QStringList &history)
{
    if (turnStale(history))
        return;
    if (tryPlay())
        return;
    if (m_hooks.request_engine_move)
        m_hooks.request_engine_move();
}
