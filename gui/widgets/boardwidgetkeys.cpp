// The board widget's keys and its accessibility: the keyboard cursor and typed moves
// (BoardKeyboard), the announcements screen readers and speech receive, and the squares
// as the accessibility interface sees them (boardaccessible).
#include "boardwidget.h"

#include "boardaccessible.h"
#include "uitext.h"

#include <QKeyEvent>

QRect BoardWidget::squareRect(int square) const
{
    BoardGeometry g = m_geo;
    g.flipped = m_model->flipped();
    return QRect(g.topLeft(square), QSize(g.square, g.square));
}

QString BoardWidget::squareAccessibleName(int square) const
{
    return BoardText::squareDescription(UiText::language(), m_model->board(), square);
}

void BoardWidget::announce(const QString &text, Told kind)
{
    if (text.isEmpty())
        return;
    m_announcement = text;
    BoardAccessibility::notifyAnnouncement(this);
    if (onAnnounce)
        onAnnounce(text, kind);
}

void BoardWidget::_cursor_moved()
{
    BoardAccessibility::notifyCursor(this, m_keys.cursor());
    update();
}

void BoardWidget::_handle(const BoardKeyboard::Outcome &outcome)
{
    if (outcome.command != BoardCommand::None && onCommand)
        onCommand(outcome.command);
    announce(outcome.announce, outcome.cursorMoved ? Told::Cursor : Told::Answer);
    _cursor_moved();
}

void BoardWidget::activateSquare(int square)
{
    if (!m_input || square < 0 || square > 63)
        return;
    m_keys.setLanguage(UiText::language());
    _handle(m_keys.pressSquare(square));
}

bool BoardWidget::event(QEvent *e)
{
    // The board's own keys win over the window's shortcuts (the arrows browse a game
    // elsewhere) while it has the focus.
    if (e->type() == QEvent::ShortcutOverride && m_input) {
        auto *k = static_cast<QKeyEvent *>(e);
        const BoardCommand c = BoardKeys::command(k->key(), k->modifiers(), k->text(), !m_keys.typed().isEmpty());
        if (c != BoardCommand::None && c != BoardCommand::TakeBack && c != BoardCommand::Flip) {
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void BoardWidget::keyPressEvent(QKeyEvent *e)
{
    if (!m_input) {
        QWidget::keyPressEvent(e);
        return;
    }
    m_keys.setLanguage(UiText::language());
    const BoardKeyboard::Outcome outcome = m_keys.key(e->key(), e->modifiers(), e->text());
    if (!outcome.handled) {
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    m_keyboardInUse = true;
    _handle(outcome);
}

void BoardWidget::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    // A click that focuses the board is a mouse user's; Tab and the like are keys.
    m_keyboardInUse = e->reason() != Qt::MouseFocusReason;
    _cursor_moved();
}

void BoardWidget::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    update();
}

