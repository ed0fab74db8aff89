/*
 * Keeps track of which node of a game is shown and plays moves on a timer. Navigation goes through
 * show(), which ends playback unless the call comes from step(). Playback is a chain of one-shot
 * timers: togglePlayback() arms the first, and step() shows a move and arms the next. A nonzero
 * m_timer is the sole sign that playback runs. m_current points into the tree of m_game, so
 * replacing the game must also replace that pointer.
 */
#include "pgnbrowser.h"

#include "pgnexport.h"

#include <algorithm>

PgnBrowser::PgnBrowser(ClockSource &clock, PgnBrowserHooks hooks) : m_clock(clock), m_hooks(std::move(hooks)) {}

PgnBrowser::~PgnBrowser()
{
    // The pending callback captures this, so it must not fire after the object is gone.
    m_clock.cancel(m_timer);
}

void PgnBrowser::setGame(PgnGame game)
{
    // Stopped first, so that the playback_changed hook still sees the old game and a node that
    // belongs to it.
    stopPlayback();
    m_game = std::move(game);
    m_hasGame = true;
    show(m_game.root());
}

void PgnBrowser::clear()
{
    stopPlayback();
    m_game = PgnGame();
    m_hasGame = false;
    m_current = nullptr;
}

void PgnBrowser::show(const PgnNode *node, bool fromPlayback)
{
    if (!m_hasGame || !node)
        return;
    if (!fromPlayback)
        stopPlayback();
    m_current = node;
    if (m_hooks.show_node)
        m_hooks.show_node(node);
}

void PgnBrowser::start()
{
    show(m_game.root());
}

void PgnBrowser::back()
{
    // Without a shown node, going back counts from the end of the game. At the root the same node
    // is shown again, which still ends playback.
    const PgnNode *from = m_current ? m_current : m_game.end();
    show(from->parent() ? from->parent() : from);
}

void PgnBrowser::forward()
{
    // With nothing further to show, the request still ends playback, as a successful step would.
    if (m_current && m_current->mainContinuation())
        show(m_current->mainContinuation());
    else
        stopPlayback();
}

void PgnBrowser::end()
{
    show(m_game.end());
}

void PgnBrowser::select(const PgnNode *node)
{
    show(node);
}

bool PgnBrowser::canPlay() const
{
    // The main line needs at least one move, and an unset playback_allowed hook counts as
    // permission.
    return m_hasGame && m_game.root()->mainContinuation() && (!m_hooks.playback_allowed || m_hooks.playback_allowed());
}

void PgnBrowser::togglePlayback()
{
    if (playing()) {
        stopPlayback();
        return;
    }
    if (!canPlay())
        return;
    // At the end of a line playback starts over from the root. This must precede arming the timer,
    // because show() would cancel it.
    if (!m_current || !m_current->mainContinuation())
        show(m_game.root());
    const int seconds = std::clamp(m_hooks.playback_seconds ? m_hooks.playback_seconds() : 2, 1, 10);
    m_timer = m_clock.single_shot(seconds * 1000, [this] { step(); });
    if (m_hooks.playback_changed)
        m_hooks.playback_changed(true);
}

void PgnBrowser::stopPlayback()
{
    if (!m_timer)
        return;
    m_clock.cancel(m_timer);
    m_timer = 0;
    if (m_hooks.playback_changed)
        m_hooks.playback_changed(false);
}

void PgnBrowser::step()
{
    // The one-shot timer has fired, so its id is spent. Clearing it also means stopPlayback()
    // would return early, which is why the exits below call playback_changed themselves.
    m_timer = 0;
    const PgnNode *next = m_current ? m_current->mainContinuation() : nullptr;
    if (!next || !canPlay()) {
        if (m_hooks.playback_changed)
            m_hooks.playback_changed(false);
        return;
    }
    // Move text and sounds both depend on the position before the move, so that board is taken
    // before the node changes.
    const ChessBoard before = m_game.board(m_current);
    const QString san = before.san(next->move);
    show(next, true);
    if (m_hooks.play_sound)
        for (const QString &sound : soundsFor(before, next->move))
            m_hooks.play_sound(sound);
    if (m_hooks.speak)
        m_hooks.speak(san);
    // Playback ends right after the last move instead of waiting one more interval.
    if (!next->mainContinuation()) {
        if (m_hooks.playback_changed)
            m_hooks.playback_changed(false);
        return;
    }
    // The setting is read again at each step, so a change takes effect from the next move. A
    // setting of 0 is raised to 1 second, 30 is cut to 10.
    const int seconds = std::clamp(m_hooks.playback_seconds ? m_hooks.playback_seconds() : 2, 1, 10);
    m_timer = m_clock.single_shot(seconds * 1000, [this] { step(); });
}

bool PgnBrowser::editComment(const QString &text)
{
    if (!m_hasGame || !m_current || m_current->isRoot())
        return false;
    // Nodes are handed around as const for viewing, but the tree belongs to m_game, which is not
    // const here.
    const_cast<PgnNode *>(m_current)->comment = text.trimmed();
    return true;
}

QStringList PgnBrowser::soundsFor(const ChessBoard &before, ChessMove move)
{
    QStringList out;
    // The first match wins, so a capture that gives check sounds as "capture". A promotion adds
    // its own sound: capturing, promoting and checking gives "capture", "promote".
    if (before.isCastling(move))
        out << QStringLiteral("castle");
    else if (before.isCapture(move))
        out << QStringLiteral("capture");
    else if (before.givesCheck(move))
        out << QStringLiteral("move-check");
    else
        out << QStringLiteral("move-self");
    if (zel::kind_of(move) == zel::PROMOTION)
        out << QStringLiteral("promote");
    return out;
}

std::vector<MoveListSegment> PgnBrowser::moveList(bool fixedFormat, bool showPath, const QString &termination) const
{
    std::vector<MoveListSegment> out;
    if (!m_hasGame)
        return out;
    const auto add = [&](MoveListSegment::Kind kind, const QString &text, const PgnNode *node = nullptr) {
        out.push_back({kind, text, node, node && node == m_current});
    };
    // This board is replayed alongside the nodes: san(), the side to move and the move number must
    // be read before push().
    ChessBoard board = m_game.startBoard();
    bool first = true;
    for (const PgnNode *node : m_game.mainLine()) {
        const bool white = board.turn() == zel::WHITE;
        const int number = board.fullmoveNumber();
        if (white) {
            if (fixedFormat && !first)
                add(MoveListSegment::Separator, QString(24, QLatin1Char('-')) + QLatin1Char('\n'));
            add(MoveListSegment::Number, QString::number(number) + QStringLiteral(". "));
        } else if (fixedFormat) {
            add(MoveListSegment::Number, QStringLiteral("   ... "));
        } else if (first) {
            // Outside the fixed format Black's move gets a number only when it opens the list,
            // such as "12... " for a game starting with Black to move.
            add(MoveListSegment::Number, QString::number(number) + QStringLiteral("... "));
        }
        add(MoveListSegment::Move, board.san(node->move), node);
        // simplified() folds line breaks and runs of blanks, so a comment can't break the line
        // layout.
        const QString comment = node->comment.simplified();
        if (!comment.isEmpty())
            add(MoveListSegment::Comment, QStringLiteral(" {") + comment + QLatin1Char('}'));
        add(MoveListSegment::Space, fixedFormat ? QStringLiteral("\n") : QStringLiteral(" "));
        board.push(node->move);
        first = false;
    }
    if (showPath && m_current && !m_current->isMainLine()) {
        std::vector<const PgnNode *> path;
        // Parent links lead from the shown node up to the root, so the path is collected backwards
        // and replayed in reverse below.
        for (const PgnNode *n = m_current; n && !n->isRoot(); n = n->parent())
            path.push_back(n);
        QString text = QStringLiteral("\n-> ");
        ChessBoard b = m_game.startBoard();
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const int number = b.fullmoveNumber();
            if (b.turn() == zel::WHITE)
                text += QString::number(number) + QLatin1Char('.');
            else
                text += QString::number(number) + QStringLiteral("...");
            text += b.san((*it)->move) + QLatin1Char(' ');
            b.push((*it)->move);
        }
        // Trimming drops the last blank but also the leading line break, which is then put back.
        // The result looks like "-> 1.e4 1...c5 2.Nf3" on a new line.
        add(MoveListSegment::Path, text.trimmed().prepend(QLatin1Char('\n')));
    }
    const QString tail = pgn::resultSuffix(m_game.result(), termination);
    if (!tail.isEmpty())
        add(MoveListSegment::Result, tail);
    return out;
}
