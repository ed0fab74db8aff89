#pragma once
// The analysis engine's lines as the analysis panel shows them: the search figures of
// the latest update (depth, selective depth, nodes, speed, tablebase hits) and up to
// MAX_ANALYSIS_LINES lines in MultiPV order, each with its score from White's point of
// view and its moves in SAN with move numbers. Fed with every snapshot of the engine for
// one position; lines whose moves are not legal there are cut at the first bad move.
// Pure data, no timers; GUI thread.

#include "engines/uciparse.h"
#include "rules/chessboard.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

constexpr int MAX_ANALYSIS_LINES = 5;

struct AnalysisLine {
    int multipv = 1;
    std::optional<int> white_cp;  // White's view; mates as in the review (reviewlogic.h)
    QString score_text;           // "+0.35", "-1.20", "#3" (White mates in 3), "#-2"; "-" without a score
    QString bound;                // "lower", "upper" or empty
    int depth = 0;
    QStringList uci;              // the legal prefix of the PV
    QStringList san;              // the same moves in SAN
    int move_number = 1;          // of the first move
    zel::Color first_mover = zel::WHITE;
    // One text per move with its number where it needs one: "12. Nf3", "Nc6", "13. Bb5"
    // (the first of a line with Black to move: "12... Nc6").
    QStringList numberedMoves() const;
    // "12. Nf3 Nc6 13. Bb5" (or "12... Nc6 13. Bb5" when Black is to move).
    QString movesText() const { return numberedMoves().join(QLatin1Char(' ')); }
};

class AnalysisLines {
public:
    // A new position: every line and figure is forgotten. False for a FEN that does not
    // read (nothing is kept then, and updates are ignored until the next position).
    bool setPosition(const QString &fen, bool chess960 = false);
    QString fen() const { return m_fen; }
    void clear();

    // One snapshot: a merged MultiPV snapshot (mergeInfoLine) gives every line it holds;
    // a single info line goes to the line its "multipv" names (1 when missing). Returns
    // whether anything shown changed. Lines above maxLines() are ignored.
    bool update(const AnalysisInfo &snapshot);

    void setMaxLines(int n);
    int maxLines() const { return m_maxLines; }

    const QList<AnalysisLine> &lines() const { return m_lines; }
    QString depth() const;        // "18/27", "18" or "-"
    QString nodes() const { return m_nodes.isEmpty() ? QStringLiteral("-") : m_nodes; }
    QString nps() const { return m_nps.isEmpty() ? QStringLiteral("-") : m_nps; }
    QString tbhits() const { return m_tbhits.isEmpty() ? QStringLiteral("-") : m_tbhits; }

    // The position after the first count moves of line index (0-based) as FEN; nothing
    // when the line or count is out of range.
    std::optional<QString> fenAfter(int index, int count) const;
    // "+0.35 12. Nf3 Nc6 13. Bb5" for the clipboard; empty for an unknown index.
    QString lineText(int index) const;

    // The move number and side the lines start with.
    int startMoveNumber() const;
    zel::Color sideToMove() const;

private:
    bool _updateLine(const AnalysisInfo &info, int multipv);

    std::optional<ChessBoard> m_board;
    QString m_fen;
    int m_maxLines = 1;
    QList<AnalysisLine> m_lines;  // sorted by multipv
    QString m_depth, m_seldepth, m_nodes, m_nps, m_tbhits;
};

// SAN moves with move numbers from a start, one text per move: "12. Nf3", "Nc6", or
// "12... Nc6", "13. Bb5".
QStringList numbered_san(const QStringList &san, int moveNumber, zel::Color firstMover);
// The score of a White-view value as the panel writes it: "+0.35", "#3", "#-2".
QString analysis_score_text(int whiteCp);
