#pragma once
// The study board on a set-up position: free variations played into a PGN tree, without clocks or engines,
// and the opening-book study on top of it (the book's continuations of the shown
// position, with their counts and arrows). GUI thread only.

#include "boardmodel.h"
#include "persistence/guibook.h"
#include "persistence/pgngame.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class StudyBoard {
public:
    // A new study tree from fen (the standard start when empty). bookStudy sets the
    // opening-study headers.
    void begin(const QString &fen, bool bookStudy, const QDate &today = QDate::currentDate());
    void end();
    bool active() const { return m_active; }

    const PgnGame &game() const { return m_game; }
    const PgnNode *shown() const { return m_shown; }
    ChessBoard board() const { return m_game.board(m_shown); }
    // UCI moves from the start of the tree to the shown node.
    QStringList history() const;
    QStringList sanHistory() const;

    // Plays a legal move at the shown node: follows the existing continuation with that
    // move or adds one; the child becomes the shown node. False for an illegal move.
    bool play(ChessMove move);
    bool back();   // to the parent; false at the start
    void reset();  // to the start of the tree
    bool select(const PgnNode *node);

    struct Candidate {
        QString uci, san;
        int count = 0;
    };
    struct BookView {
        QList<Candidate> candidates;
        QString statusKey;  // "", "opening_study_limit" or "opening_study_out_of_book"
        int halfMoves = 0;
        int depth = 0;
    };
    // The book's continuations of the shown position (none at or beyond depth).
    BookView bookView(const GuiBook &book, int depth) const;
    // Arrows of up to ten candidates: the first "#147fc4", the others "#4c9ed1".
    static QList<BoardArrow> arrows(const ChessBoard &board, const QList<Candidate> &candidates);
    // The text of a candidate's button: SAN, three blanks and the count in parentheses.
    static QString buttonText(const Candidate &c);

private:
    PgnGame m_game;
    const PgnNode *m_shown = nullptr;
    bool m_active = false;
};
