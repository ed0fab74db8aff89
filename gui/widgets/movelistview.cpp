/*
 * Shows a game's moves as coloured text in a plain text box and turns mouse positions back into
 * game nodes. render() writes the segments and gives each move an anchor "n" plus its index in
 * m_nodes; clicks, tooltips and nodeAt() read that number to find the node. Badges and the fixed
 * format are only stored for the moves' text, so they show from the next render() on. The node
 * pointers are kept between calls, so the nodes must stay valid until render() replaces them.
 */
#include "movelistview.h"
#include "uitext.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

MoveListView::MoveListView(QPlainTextEdit *view, QObject *parent) : QObject(parent), m_view(view)
{
    if (!m_view)
        return;
    m_view->setReadOnly(true);
    // Selection only, without the link flags: the box does not act on anchors itself,
    // eventFilter() handles the clicks.
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Without tracking, moves arrive only while a button is held, and the cursor shape would not
    // follow the pointer.
    m_view->viewport()->setMouseTracking(true);
    m_view->viewport()->installEventFilter(this);
    m_view->setAccessibleName(T("move_list_name"));
}

void MoveListView::setFixedFormat(bool fixed)
{
    m_fixed = fixed;
    if (!m_view)
        return;
    m_view->setLineWrapMode(fixed ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    m_view->setHorizontalScrollBarPolicy(fixed ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void MoveListView::setPlyBadge(int ply, const QString &symbol, const QString &colour, const QString &label)
{
    // The old label goes first in every case, so a badge set again without a label does not keep
    // the previous one.
    m_labels.remove(ply);
    if (symbol.isEmpty()) {
        m_badges.remove(ply);
        return;
    }
    m_badges.insert(ply, {symbol, colour.isEmpty() ? QStringLiteral("#f5c542") : colour});
    if (!label.isEmpty())
        m_labels.insert(ply, label);
}

void MoveListView::clearPlyBadges()
{
    m_badges.clear();
    m_labels.clear();
}

void MoveListView::render(const std::vector<MoveListSegment> &segments, bool rootShown)
{
    // Cleared before the check for a view, so that no old node stays reachable even when nothing
    // is drawn.
    m_nodes.clear();
    m_positions.clear();
    if (!m_view)
        return;
    m_view->clear();
    QTextCursor c(m_view->document());
    // The colours follow the text box's theme: the moves in its text colour, the rest in
    // softer tones that read on a dark and on a light box.
    m_view->ensurePolished();
    // The palette is read after ensurePolished(), because a style sheet may change it only at that
    // point.
    const QColor textColour = m_view->palette().color(QPalette::Text);
    // Lightness runs from 0 to 255: a white box gives 255 and counts as light, a #1a1a2e one gives
    // 36 and counts as dark.
    const bool light = m_view->palette().color(QPalette::Base).lightness() > 140;
    QTextCharFormat plain;
    plain.setForeground(light ? textColour : QColor(QStringLiteral("#ffffff")));
    QTextCharFormat comment;
    comment.setForeground(QColor(light ? QStringLiteral("#3c5a80") : QStringLiteral("#9eb0c9")));
    QTextCharFormat nag;
    nag.setForeground(QColor(light ? QStringLiteral("#8a5a00") : QStringLiteral("#f5c542")));
    QTextCharFormat muted;
    muted.setForeground(QColor(light ? QStringLiteral("#6a6a80") : QStringLiteral("#8a8aa8")));
    // Variations: their moves and brackets in a softer colour than the main line.
    QTextCharFormat side;
    side.setForeground(QColor(light ? QStringLiteral("#4a5578") : QStringLiteral("#b4c0dc")));
    int currentPos = -1;
    for (const MoveListSegment &s : segments) {
        switch (s.kind) {
        case MoveListSegment::Move: {
            QTextCharFormat f = s.depth > 0 ? side : plain;
            f.setAnchor(true);
            // The number is the size before the push below, hence the node's own index: the third
            // move gets "n2" and lands in m_nodes[2]. Both lines must stay paired, also for a move
            // without a node.
            f.setAnchorHref(QStringLiteral("n%1").arg(m_nodes.size()));
            // Set after the depth's colour, so the current move looks the same in a variation as
            // in the main line.
            if (s.current) {
                f.setBackground(QColor(QStringLiteral("#3a3a6e")));
                f.setForeground(QColor(QStringLiteral("#ffffff")));
                f.setFontWeight(QFont::Bold);
                currentPos = c.position();
            }
            m_positions.emplace_back(c.position(), s.node);
            m_nodes.push_back(s.node);
            c.insertText(s.text, f);
            // Badges are keyed by ply alone; without the depth check a variation's move at the
            // same ply would show the main line's badge.
            if (s.node && s.depth == 0) {
                const auto badge = m_badges.constFind(s.node->ply());
                if (badge != m_badges.constEnd()) {
                    QTextCharFormat b;
                    // A factor of 170 divides the brightness by 1.7 for contrast on a light box;
                    // 100 leaves the colour as it is.
                    b.setForeground(QColor(badge->second).darker(light ? 170 : 100));
                    b.setFontWeight(QFont::Bold);
                    // The badge's format has no anchor, so a click on it selects no move. The
                    // fixed format prefers the label and falls back to the symbol.
                    c.insertText(QStringLiteral(" ") + (m_fixed ? m_labels.value(s.node->ply(), badge->first) : badge->first), b);
                }
            }
            break;
        }
        case MoveListSegment::Comment:
            c.insertText(s.text, comment);
            break;
        case MoveListSegment::Nag:
            c.insertText(s.text, s.depth > 0 ? side : nag);
            break;
        case MoveListSegment::Separator:
        case MoveListSegment::Path:
            c.insertText(s.text, muted);
            break;
        case MoveListSegment::Bracket:
            c.insertText(s.text, side);
            break;
        case MoveListSegment::Result: {
            // One blank between the last move and the result.
            QString text = s.text;
            const QString before = m_view->document()->toPlainText();
            // With "e4 " already written and " 1-0" to come, one blank is dropped and the text
            // reads "e4 1-0".
            if (before.endsWith(QLatin1Char(' ')) && text.startsWith(QLatin1Char(' ')))
                text.remove(0, 1);
            c.insertText(text, plain);
            break;
        }
        default:
            c.insertText(s.text, s.depth > 0 ? side : plain);
            break;
        }
    }
    // Scroll to the shown move, else to the top at the start, else to the end.
    QTextCursor target(m_view->document());
    if (currentPos >= 0)
        target.setPosition(currentPos);
    else if (!rootShown)
        target.movePosition(QTextCursor::End);
    m_view->setTextCursor(target);
    m_view->ensureCursorVisible();
    if (currentPos < 0 && rootShown)
        m_view->verticalScrollBar()->setValue(0);
}

QString MoveListView::text() const
{
    return m_view ? m_view->toPlainText() : QString();
}

const PgnNode *MoveListView::nodeAt(int position) const
{
    // characterCount() includes the closing paragraph mark: "e4" counts 3, so positions 0 and 1
    // are valid.
    if (!m_view || position < 0 || position >= m_view->document()->characterCount() - 1)
        return nullptr;
    QTextCursor c(m_view->document());
    c.setPosition(position + 1);  // the format of the character before the cursor
    const QString href = c.charFormat().anchorHref();
    bool ok = false;
    // Text without an anchor gives an empty href and index -1, hence null.
    const int index = href.startsWith(QLatin1Char('n')) ? href.mid(1).toInt(&ok) : -1;
    return ok && index >= 0 && size_t(index) < m_nodes.size() ? m_nodes[size_t(index)] : nullptr;
}

int MoveListView::positionOf(const PgnNode *node) const
{
    // Gives the position of the move's first character, or -1 for a node that was not rendered.
    for (const auto &p : m_positions)
        if (p.second == node)
            return p.first;
    return -1;
}

QString MoveListView::tooltipAt(QPoint viewportPos) const
{
    if (!m_view || !tooltipFor)
        return {};
    const QString href = m_view->anchorAt(viewportPos);
    if (!href.startsWith(QLatin1Char('n')))
        return {};
    bool ok = false;
    const int index = href.mid(1).toInt(&ok);
    if (!ok || index < 0 || size_t(index) >= m_nodes.size() || !m_nodes[size_t(index)])
        return {};
    const PgnNode *node = m_nodes[size_t(index)];
    // The callback receives only a ply, which identifies a move on the main line but not in a
    // variation.
    return node->isMainLine() ? tooltipFor(node->ply()) : QString();
}

bool MoveListView::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_view || watched != m_view->viewport())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::ToolTip) {
        const auto *he = static_cast<QHelpEvent *>(event);
        const QString tip = tooltipAt(he->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(he->globalPos(), tip, m_view->viewport());
        // The event ends here, so the box shows no tooltip of its own over this one.
        return true;
    }
    if (event->type() == QEvent::MouseMove) {
        const auto *me = static_cast<QMouseEvent *>(event);
        // Events of the viewport carry viewport coordinates, which is what anchorAt() expects.
        const bool onMove = !m_view->anchorAt(me->position().toPoint()).isEmpty();
        m_view->viewport()->setCursor(onMove ? Qt::PointingHandCursor : Qt::IBeamCursor);
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto *me = static_cast<QMouseEvent *>(event);
        const QString href = m_view->anchorAt(me->position().toPoint());
        if (me->button() == Qt::LeftButton && href.startsWith(QLatin1Char('n'))) {
            bool ok = false;
            const int index = href.mid(1).toInt(&ok);
            if (ok && index >= 0 && size_t(index) < m_nodes.size() && m_nodes[size_t(index)])
                emit nodeClicked(m_nodes[size_t(index)]);
        }
    }
    // Moves and releases are passed on, so selecting text with the mouse keeps working.
    return QObject::eventFilter(watched, event);
}
