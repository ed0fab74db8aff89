#pragma once
// The move list of the information panel: draws the move-list segments of a game into a
// text box, in the fixed (one move per line) or the running format, with the shown move
// highlighted, comments in their colour, variations in parentheses in a softer colour, a
// classification symbol per main-line ply, and clickable moves (hand cursor) that report
// the node they select. What the text says comes from pgn::moveListSegments.

#include "persistence/pgnbrowser.h"

#include <QMap>
#include <QObject>
#include <QPoint>

#include <functional>
#include <QPointer>

#include <vector>

#include <QPlainTextEdit>

class MoveListView : public QObject {
    Q_OBJECT
public:
    explicit MoveListView(QPlainTextEdit *view, QObject *parent = nullptr);

    QPlainTextEdit *view() const { return m_view; }
    // Fixed format: no wrapping and a horizontal scroll bar, a class's label after its
    // move; else word wrapping and the class's symbol only (the label is in the tooltip).
    void setFixedFormat(bool fixed);
    // Draws the segments (replacing the text) and scrolls to the shown move, to the top
    // when the start is shown (rootShown), else to the end.
    void render(const std::vector<MoveListSegment> &segments, bool rootShown);

    // A classification symbol ("!!", "?", ...) in colour after the move of ply (1 = the
    // first move); an empty symbol removes it. Takes effect at the next render.
    // With a label (" ? Mistake (Nc3)") the fixed list shows the label instead of the
    // symbol; the board keeps the symbol.
    void setPlyBadge(int ply, const QString &symbol, const QString &colour, const QString &label = {});
    void clearPlyBadges();
    QString plyBadge(int ply) const { return m_badges.value(ply).first; }
    // The tooltip of a main-line move (its class, loss, best line and refutation after a
    // review); empty: none.
    std::function<QString(int ply)> tooltipFor;
    // The tooltip text for the move under a point of the view (empty: none).
    QString tooltipAt(QPoint viewportPos) const;

    // The text drawn last (tests read it).
    QString text() const;
    // The node whose move is at the character position, or nullptr.
    const PgnNode *nodeAt(int position) const;
    // Position of the first character of the move of node in the text, or -1.
    int positionOf(const PgnNode *node) const;

signals:
    void nodeClicked(const PgnNode *node);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QPlainTextEdit> m_view;
    bool m_fixed = true;
    QMap<int, QPair<QString, QString>> m_badges;  // ply -> (symbol, colour)
    QMap<int, QString> m_labels;                   // ply -> text shown instead of the symbol
    std::vector<const PgnNode *> m_nodes;          // anchor "n<i>" -> node
    std::vector<std::pair<int, const PgnNode *>> m_positions;
};
