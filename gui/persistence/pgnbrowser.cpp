/*
 * Steps through one game, plays it back on a timer and renders it as move list segments.
 * Navigation goes through show(), which sets the current node and tells the window through a hook;
 * hooks are tested before each call and may be unset. Playback is a chain of single-shot timers:
 * togglePlayback() arms the first, and step() shows a move and arms the next. The current node
 * points into the held game, so it has to be reset whenever that game is replaced. The segments
 * are built afresh on each request by a writer that replays the moves on a board.
 */
#include "pgnbrowser.h"

#include "movetext.h"
#include "pgnexport.h"

#include <algorithm>

PgnBrowser::PgnBrowser(ClockSource &clock, PgnBrowserHooks hooks) : m_clock(clock), m_hooks(std::move(hooks)) {}

PgnBrowser::~PgnBrowser()
{
    // The pending callback captures this and must not fire after destruction.
    m_clock.cancel(m_timer);
}

void PgnBrowser::setGame(PgnGame game)
{
    // Playback ends before the old nodes go, since step() follows m_current into the game.
    // m_hasGame must be set before show(), which otherwise returns without doing anything.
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
    // No hook reports the empty state here, apart from the end of a running playback; the caller
    // refreshes its own display.
    m_current = nullptr;
}

void PgnBrowser::show(const PgnNode *node, bool fromPlayback)
{
    if (!m_hasGame || !node)
        return;
    // Navigation by hand ends a running playback; only step() passes fromPlayback.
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
    // With no current node the game counts as standing at its end, so the first step back shows
    // the position before the last move. At the root, the root is shown again.
    const PgnNode *from = m_current ? m_current : m_game.end();
    show(from->parent() ? from->parent() : from);
}

void PgnBrowser::forward()
{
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
    // A missing playback_allowed hook means playback is allowed. step() asks again before each
    // move, so withdrawing permission ends a running playback.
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
    // At the end of a line playback restarts from the beginning; elsewhere it continues from the
    // current node, also inside a variation. This comes before the timer is armed because show()
    // stops playback.
    if (!m_current || !m_current->mainContinuation())
        show(m_game.root());
    // The delay is 2 seconds without a hook and is kept within 1 to 10, so a setting of 0 gives
    // 1000 ms.
    const int seconds = std::clamp(m_hooks.playback_seconds ? m_hooks.playback_seconds() : 2, 1, 10);
    m_timer = m_clock.single_shot(seconds * 1000, [this] { step(); });
    if (m_hooks.playback_changed)
        m_hooks.playback_changed(true);
}

void PgnBrowser::stopPlayback()
{
    // Without a pending timer the hook stays silent, so repeated calls don't report a stop twice.
    if (!m_timer)
        return;
    m_clock.cancel(m_timer);
    m_timer = 0;
    if (m_hooks.playback_changed)
        m_hooks.playback_changed(false);
}

void PgnBrowser::step()
{
    // The timer has fired and its id is spent. stopPlayback() would now do nothing, so the endings
    // below report the stop themselves.
    m_timer = 0;
    const PgnNode *next = m_current ? m_current->mainContinuation() : nullptr;
    if (!next || !canPlay()) {
        if (m_hooks.playback_changed)
            m_hooks.playback_changed(false);
        return;
    }
    // SAN and sounds both need the position before the move, so it is taken before show() advances
    // m_current.
    const ChessBoard before = m_game.board(m_current);
    const QString san = before.san(next->move);
    show(next, true);
    if (m_hooks.play_sound)
        for (const QString &sound : soundsFor(before, next->move))
            m_hooks.play_sound(sound);
    if (m_hooks.speak)
        m_hooks.speak(san);
    // The end is reported together with the last move instead of after another empty delay.
    if (!next->mainContinuation()) {
        if (m_hooks.playback_changed)
            m_hooks.playback_changed(false);
        return;
    }
    const int seconds = std::clamp(m_hooks.playback_seconds ? m_hooks.playback_seconds() : 2, 1, 10);
    m_timer = m_clock.single_shot(seconds * 1000, [this] { step(); });
}

bool PgnBrowser::editComment(const QString &text)
{
    if (!m_hasGame || !m_current || m_current->isRoot())
        return false;
    // The node belongs to m_game, which this object may change; only the navigation pointer is
    // const. The whole comment is replaced, commands included, so a caller that wants to keep them
    // passes the result of pgn::replaceCommentText(). No hook is called.
    const_cast<PgnNode *>(m_current)->comment = text.trimmed();
    return true;
}

QStringList PgnBrowser::soundsFor(const ChessBoard &before, ChessMove move)
{
    QStringList out;
    // Exactly one basic sound is chosen, the first match winning: a capture that gives check
    // sounds as "capture". A promotion adds its own sound, so a capturing promotion gives
    // "capture" and "promote".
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

std::vector<MoveListSegment> PgnBrowser::moveList(const MoveListStyle &style, bool showPath,
                                                 const QString &termination) const
{
    if (!m_hasGame)
        return {};
    return pgn::moveListSegments(m_game, m_current, style, showPath, termination);
}

std::vector<MoveListSegment> PgnBrowser::moveList(bool fixedFormat, bool showPath, const QString &termination) const
{
    return moveList(MoveListStyle{fixedFormat, false, false, false}, showPath, termination);
}

const PgnNode *PgnBrowser::play(ChessMove move)
{
    if (!m_hasGame)
        return nullptr;
    // Without a current node the move is played from the start. If no node comes back, the display
    // and a running playback stay as they are.
    PgnNode *child = m_game.playMove(m_current ? m_current : m_game.root(), move);
    if (child)
        show(child);
    return child;
}

namespace {

// Appends the segments of one game to a caller's vector, which must outlive the writer. mainLine()
// walks the main moves and hands each alternative to variation(), which calls itself for deeper
// ones; the depth goes from 0 on the main line up by one per nesting.
class MoveListWriter {
public:
    MoveListWriter(const PgnNode *current, const MoveListStyle &style, std::vector<MoveListSegment> &out)
        : m_current(current), m_style(style), m_out(out)
    {
    }

    void mainLine(const PgnGame &game)
    {
        const bool fixedFormat = m_style.fixed;
        ChessBoard board = game.startBoard();
        // needNumber starts true so that a game beginning with Black's move opens with "1... ".
        bool first = true, needNumber = true;
        for (const PgnNode *node : game.mainLine()) {
            const bool white = board.turn() == zel::WHITE;
            const int number = board.fullmoveNumber();
            if (white) {
                if (fixedFormat && !first)
                    add(MoveListSegment::Separator, QString(24, QLatin1Char('-')) + QLatin1Char('\n'), 0);
                else if (m_style.pairLines && !first)
                    lineBreak();
                add(MoveListSegment::Number, QString::number(number) + QStringLiteral(". "), 0);
            } else if (fixedFormat) {
                add(MoveListSegment::Number, QStringLiteral("   ... "), 0);
            } else if (needNumber) {
                add(MoveListSegment::Number, QString::number(number) + QStringLiteral("... "), 0);
            }
            move(board, node, 0);
            // After a comment the compact list numbers Black's move again ("12... Nc6").
            const bool commented = comment(node->comment, 0, true);
            needNumber = commented && m_style.pairLines;
            add(MoveListSegment::Space, fixedFormat ? QStringLiteral("\n") : QStringLiteral(" "), 0);
            // Alternatives replace the move just written, so they start from the position before
            // it. Entry 0 of the siblings is that move itself, hence the loop from 1.
            const ChessBoard before = board;
            board.push(node->move);
            const auto &siblings = node->parent()->variations();
            for (size_t i = 1; i < siblings.size(); ++i) {
                if (fixedFormat)
                    add(MoveListSegment::Space, QStringLiteral("    "), 1);
                variation(siblings[i], before, 1);
                add(MoveListSegment::Space, fixedFormat ? QStringLiteral("\n") : QStringLiteral(" "), 1);
                // Black's reply is numbered again after a variation: "1. e4 (1. d4) 1... e5".
                // Without one it is just "1. e4 e5".
                needNumber = true;
            }
            first = false;
        }
    }

private:
    void add(MoveListSegment::Kind kind, const QString &text, int depth, const PgnNode *node = nullptr)
    {
        // Only move segments carry a node, so at the root no segment is marked as current.
        m_out.push_back({kind, text, node, node && node == m_current, depth});
    }

    // The blank after the last move becomes the end of its line.
    void lineBreak()
    {
        // Reusing the blank avoids trailing white space before the break.
        if (!m_out.empty() && m_out.back().kind == MoveListSegment::Space && m_out.back().text == QLatin1String(" "))
            m_out.back().text = QStringLiteral("\n");
        else
            add(MoveListSegment::Space, QStringLiteral("\n"), 0);
    }

    void move(const ChessBoard &board, const PgnNode *node, int depth)
    {
        const QString san = board.san(node->move);
        QString marks, others;
        for (int nag : node->nags) {
            const QString symbol = pgn::nagSymbol(nag);
            if (symbol.isEmpty())
                continue;
            if (pgn::nagIsMoveMark(nag))
                marks += symbol;
            else
                others += QLatin1Char(' ') + symbol;
        }
        add(MoveListSegment::Move, (m_style.figurines ? pgn::figurineSan(san) : san) + marks, depth, node);
        if (!others.isEmpty())
            add(MoveListSegment::Nag, others, depth);
    }

    // The comment after a move (" {text}", or " text" with the commands hidden); true when
    // one was written. The opening comment of a variation: leading.
    bool comment(const QString &raw, int depth, bool after)
    {
        QString text = m_style.hideCommands ? pgn::splitComment(raw).text : raw.simplified();
        // With commands hidden, a comment made only of commands writes nothing and returns false,
        // so it doesn't cause a repeated move number either.
        if (text.isEmpty())
            return false;
        if (!m_style.hideCommands)
            text = QLatin1Char('{') + text + QLatin1Char('}');
        add(MoveListSegment::Comment, after ? QLatin1Char(' ') + text : text + QLatin1Char(' '), depth);
        return true;
    }

    // "(" start and its continuations ")", board being the position before start. Nested
    // variations follow the move they replace; recursion follows their nesting only.
    void variation(const PgnNode *start, ChessBoard board, int depth)
    {
        // The board is taken by value, so playing out this line leaves the caller's position
        // untouched.
        add(MoveListSegment::Bracket, QStringLiteral("("), depth);
        comment(start->startingComment, depth, false);
        bool needNumber = true;
        for (const PgnNode *node = start; node; node = node->mainContinuation()) {
            if (node != start)
                add(MoveListSegment::Space, QStringLiteral(" "), depth);
            const int number = board.fullmoveNumber();
            if (board.turn() == zel::WHITE)
                add(MoveListSegment::Number, QString::number(number) + QStringLiteral(". "), depth);
            else if (needNumber)
                add(MoveListSegment::Number, QString::number(number) + QStringLiteral("... "), depth);
            move(board, node, depth);
            needNumber = comment(node->comment, depth, true);
            const ChessBoard before = board;
            board.push(node->move);
            // The caller already lists the siblings of start; handling them here would make this
            // variation call itself without end. The board has been advanced by then, so skipping
            // is harmless.
            if (node == start)
                continue;  // its alternatives are the variations around this one
            const auto &siblings = node->parent()->variations();
            for (size_t i = 1; i < siblings.size(); ++i) {
                add(MoveListSegment::Space, QStringLiteral(" "), depth + 1);
                variation(siblings[i], before, depth + 1);
                // Set after the comment's result, so a nested variation forces Black's number even
                // where no comment did.
                needNumber = true;
            }
        }
        add(MoveListSegment::Bracket, QStringLiteral(")"), depth);
    }

    const PgnNode *m_current;
    MoveListStyle m_style;
    std::vector<MoveListSegment> &m_out;
};

}  // namespace

std::vector<MoveListSegment> pgn::moveListSegments(const PgnGame &game, const PgnNode *current, bool fixedFormat,
                                                   bool showPath, const QString &termination)
{
    return moveListSegments(game, current, MoveListStyle{fixedFormat, false, false, false}, showPath, termination);
}

std::vector<MoveListSegment> pgn::moveListSegments(const PgnGame &game, const PgnNode *current,
                                                   const MoveListStyle &style, bool showPath,
                                                   const QString &termination)
{
    std::vector<MoveListSegment> out;
    MoveListWriter(current, style, out).mainLine(game);
    // The path is shown only for a node off the main line. Climbing to the root collects the moves
    // backwards, so they are replayed in reverse order from the start position, each with its
    // number: "-> 1.e4 1...c5 2.Nf3".
    if (showPath && current && !current->isMainLine()) {
        std::vector<const PgnNode *> path;
        for (const PgnNode *n = current; n && !n->isRoot(); n = n->parent())
            path.push_back(n);
        QString text;
        ChessBoard b = game.startBoard();
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            const int number = b.fullmoveNumber();
            if (b.turn() == zel::WHITE)
                text += QString::number(number) + QLatin1Char('.');
            else
                text += QString::number(number) + QStringLiteral("...");
            text += b.san((*it)->move) + QLatin1Char(' ');
            b.push((*it)->move);
        }
        out.push_back({MoveListSegment::Path, QStringLiteral("\n-> ") + text.trimmed(), nullptr, false, 0});
    }
    const QString tail = pgn::resultSuffix(game.result(), termination);
    if (!tail.isEmpty())
        out.push_back({MoveListSegment::Result, tail, nullptr, false, 0});
    return out;
}
