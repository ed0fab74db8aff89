/*
 * Answers a screen reader's questions about the board by reading the BoardWidget at the moment of
 * the question. Qt calls the factory when it needs an interface for a widget; a BoardWidget gets a
 * BoardInterface, which makes its 64 children on demand and keeps them registered with Qt under
 * ids. The notify functions go the other way and raise the events that make a reader ask again, so
 * the cursor or announcement must be updated before they are called.
 */
#include "boardaccessible.h"

#include "boardwidget.h"
#include "uitext.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

#include <array>

namespace {

class BoardInterface;

// One square: a button whose press is a click on the square.
class SquareInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Holds a guarded pointer and a square number and no board state of its own. A reader may keep
    // the interface after the board is gone; the QPointer is then null and isValid() turns false.
    SquareInterface(BoardWidget *board, int square) : m_board(board), m_square(square) {}

    bool isValid() const override { return !m_board.isNull(); }
    // A square has no QObject behind it and exists as this interface alone, which is why child()
    // has to register it by hand to get an id.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_board && m_board->window() ? m_board->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_board.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        if (!m_board)
            return {};
        if (t == QAccessible::Name)
            return m_board->squareAccessibleName(m_square);
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_board)
            return {};
        // squareRect works in widget coordinates but accessibility in screen coordinates; mapping
        // the corner is enough, since the size stays the same.
        const QRect r = m_board->squareRect(m_square);
        return QRect(m_board->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.focusable = true;
        s.selectable = true;
        if (!m_board)
            return s;
        s.focused = m_board->hasFocus() && m_board->keyboard().cursor() == m_square;
        s.selected = m_board->model()->selected() == m_square;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (m_board && name == pressAction())
            m_board->activateSquare(m_square);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<BoardWidget> m_board;
    int m_square;
};

// The board: 64 squares, a1 first; the cursor square is its focused child.
class BoardInterface : public QAccessibleWidget {
public:
    explicit BoardInterface(BoardWidget *board) : QAccessibleWidget(board, QAccessible::Grouping) {}
    ~BoardInterface() override
    {
        // The registrations keep the square interfaces alive, so without this loop they would
        // outlive the board's interface. An id of 0 marks a square that was not asked for.
        for (QAccessible::Id id : m_ids)
            if (id)
                QAccessible::deleteAccessibleInterface(id);
    }

    BoardWidget *board() const { return static_cast<BoardWidget *>(widget()); }
    int childCount() const override { return 64; }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= 64)
            return nullptr;
        // The interface is made at the first request and its id kept, so later requests return the
        // same object; indexOfChild compares pointers and depends on that. The array is mutable
        // because child() is const.
        if (!m_ids[size_t(index)])
            m_ids[size_t(index)] = QAccessible::registerAccessibleInterface(new SquareInterface(board(), index));
        return QAccessible::accessibleInterface(m_ids[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int i = 0; i < 64; ++i)
            if (m_ids[size_t(i)] && QAccessible::accessibleInterface(m_ids[size_t(i)]) == child)
                return i;
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = board()->mapFromGlobal(QPoint(x, y));
        const auto sq = board()->geometryInfo().squareAtPoint(local);
        return sq ? child(*sq) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        return board()->hasFocus() ? child(board()->keyboard().cursor()) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return T("board_accessible_name");
        if (t == QAccessible::Description)
            return board()->lastAnnouncement();
        if (t == QAccessible::Help)
            return T("board_accessible_help");
        return QAccessibleWidget::text(t);
    }

private:
    mutable std::array<QAccessible::Id, 64> m_ids{};
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // Qt tries the class names from the object's own class up through its base classes, so a
    // subclass of BoardWidget can get this interface too. Null leaves the object to other
    // factories.
    if (className == QLatin1String("BoardWidget") && object && object->isWidgetType())
        if (auto *board = qobject_cast<BoardWidget *>(object))
            return new BoardInterface(board);
    return nullptr;
}

}  // namespace

namespace BoardAccessibility {

void install()
{
    static const bool once = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)once;
}

void notifyCursor(QObject *board, int square)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent focus(board, QAccessible::Focus);
    // The child number is the square itself, in the order child() uses with a1 as 0: e4, on file 4
    // and rank 3 counted from 0, is 3 * 8 + 4 = 28.
    focus.setChild(square);
    QAccessible::updateAccessibility(&focus);
}

void notifyAnnouncement(QObject *board)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent changed(board, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

}  // namespace BoardAccessibility
