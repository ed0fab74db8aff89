#pragma once
// What the main board shows, kept apart from how it is painted: the position, the
// orientation, the last move, selection and legal targets, the premove, hand-drawn
// marks and arrows, arrows other parts add (analysis, study, review), the evaluation
// and the captured material. The board widget paints this and feeds gestures to
// BoardInput; controllers write it. Everything here runs on the GUI thread.

#include "rules/chessboard.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

struct BoardArrow {
    int from = 0, to = 0;  // squares 0..63 (a1 = 0)
    QString color;         // "#rrggbb", or "#aarrggbb" for a translucent arrow
    int number = 0;        // drawn on a disc when > 0 (numbered analysis arrows)
    int width = 0;         // line width in pixels; 0: the painter's width for the arrow's rank
    bool operator==(const BoardArrow &o) const
    {
        return from == o.from && to == o.to && color == o.color && number == o.number && width == o.width;
    }
};

// A badge drawn on a square (a review class or a live classification).
struct BoardBadge {
    int square = -1;
    QString text;   // short symbol, e.g. "??"
    QString color;  // "#rrggbb"
};

class BoardModel : public QObject {
    Q_OBJECT
public:
    explicit BoardModel(QObject *parent = nullptr);

    // The shown position (the game's board, a review position or a set-up position).
    const ChessBoard &board() const { return m_board; }
    void setBoard(const ChessBoard &board);

    bool flipped() const { return m_flipped; }
    void setFlipped(bool flipped);

    std::optional<int> lastFrom() const { return m_lastFrom; }
    std::optional<int> lastTo() const { return m_lastTo; }
    void setLastMove(std::optional<int> from, std::optional<int> to);

    // Selection of the person's piece and its legal destinations.
    std::optional<int> selected() const { return m_selected; }
    const QSet<int> &legalTargets() const { return m_legalTargets; }
    void setSelection(std::optional<int> square, QSet<int> targets = {});

    // Premove: a chosen source with its candidate targets, and the queued move.
    std::optional<int> premoveSource() const { return m_premoveSource; }
    const QSet<int> &premoveTargets() const { return m_premoveTargets; }
    std::optional<ChessMove> premove() const { return m_premove; }
    void setPremoveSource(std::optional<int> square, QSet<int> targets = {});
    void setPremove(std::optional<ChessMove> move);
    void clearPremove();

    // Hand-drawn annotations; they belong to one position and vanish when it changes.
    const QSet<int> &manualMarks() const { return m_marks; }
    const QList<QPair<int, int>> &manualArrows() const { return m_manualArrows; }
    std::optional<QPair<int, int>> arrowPreview() const { return m_preview; }
    void toggleMark(int square);
    void toggleArrow(int from, int to);
    void setArrowPreview(std::optional<QPair<int, int>> arrow);
    void clearManualAnnotations();
    bool hasManualAnnotations() const { return !m_marks.isEmpty() || !m_manualArrows.isEmpty(); }

    // Arrows other parts own, drawn in this order: study, analysis, review best move.
    const QList<BoardArrow> &studyArrows() const { return m_studyArrows; }
    const QList<BoardArrow> &analysisArrows() const { return m_analysisArrows; }
    const QList<BoardArrow> &reviewArrows() const { return m_reviewArrows; }
    void setStudyArrows(QList<BoardArrow> arrows);
    void setAnalysisArrows(QList<BoardArrow> arrows);
    void setReviewArrows(QList<BoardArrow> arrows);
    std::optional<BoardBadge> badge() const { return m_badge; }
    void setBadge(std::optional<BoardBadge> badge);

    // Evaluation bar: allowed or not, the White-view value in centipawns and its text.
    bool evaluationAllowed() const { return m_evalAllowed; }
    std::optional<int> evaluation() const { return m_eval; }
    QString evaluationText() const { return m_evalText; }
    void setEvaluationAllowed(bool allowed);
    // Text empty: the bar writes the value itself (see evaluationLabel).
    void setEvaluation(std::optional<int> whiteCp, const QString &text = {});
    static QString evaluationLabel(std::optional<int> whiteCp, const QString &text);
    // White's share of the bar (0.05..0.95) for a White-view value.
    static double evaluationShare(int whiteCp);

    // Attack markers (the threats view) are shown when on and allowed.
    bool showThreats() const { return m_showThreats; }
    void setShowThreats(bool on);

    // Captured pieces per capturing side, as symbols (a captured white piece shows on Black's side).
    QString capturedBy(zel::Color side) const { return side == zel::WHITE ? m_capturedByWhite : m_capturedByBlack; }
    // Replays moves from start (stopping at the first illegal one) and collects captures.
    void updateCaptured(const ChessBoard &start, const QStringList &uciMoves);

    // Move transition: while set, the widget animates from -> to and the board ignores input.
    bool animating() const { return m_animating; }
    void setAnimating(bool on) { m_animating = on; }

signals:
    void changed();
    // The shown position changed (annotations were cleared if it differs).
    void positionChanged();

private:
    void _changed() { emit changed(); }

    ChessBoard m_board;
    bool m_flipped = false;
    std::optional<int> m_lastFrom, m_lastTo, m_selected, m_premoveSource;
    QSet<int> m_legalTargets, m_premoveTargets, m_marks;
    std::optional<ChessMove> m_premove;
    QList<QPair<int, int>> m_manualArrows;
    std::optional<QPair<int, int>> m_preview;
    QString m_annotationFen;
    QList<BoardArrow> m_studyArrows, m_analysisArrows, m_reviewArrows;
    std::optional<BoardBadge> m_badge;
    bool m_evalAllowed = true;
    std::optional<int> m_eval;
    QString m_evalText;
    bool m_showThreats = false;
    QString m_capturedByWhite, m_capturedByBlack;
    bool m_animating = false;
};

// Square helpers (a1 = 0).
inline int squareFile(int sq) { return sq & 7; }
inline int squareRank(int sq) { return sq >> 3; }
inline int makeSquare(int file, int rank) { return rank * 8 + file; }
QString squareName(int sq);
