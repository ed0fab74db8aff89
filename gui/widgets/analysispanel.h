#pragma once
// The analysis engine's panel: its name, the search figures and 1-5 lines (the count is
// chosen on the panel), each with its White-view score and its moves, which can be
// clicked. A line's menu (and the two buttons, for the selected line) copies it to the
// clipboard or adds it to the shown game as a variation. It only shows an AnalysisLines;
// the analysis services decide what to do with the clicks.

#include "analysis/analysislines.h"

#include <QWidget>

// Moves of a line shown on the panel.
constexpr int ANALYSIS_PANEL_PLIES = 10;
// The panel's width in the main window's controls column.
constexpr int ANALYSIS_PANEL_WIDTH = 256;

class QLabel;
class QPushButton;
class QSpinBox;

class AnalysisPanelWidget : public QWidget {
    Q_OBJECT
public:
    explicit AnalysisPanelWidget(QWidget *parent = nullptr);
    void setEngineName(const QString &name);
    void setLines(const AnalysisLines &lines);
    void setLineCount(int n);
    int lineCount() const;
    // The line the buttons act on (0-based; the last one clicked, else the first).
    int selectedLine() const { return m_selected; }
    QLabel *lineLabel(int index) const { return index >= 0 && index < MAX_ANALYSIS_LINES ? m_lines[index] : nullptr; }
    QSpinBox *lineCountBox() const { return m_count; }
    QString figuresText() const;

signals:
    void lineCountChanged(int n);
    // The move at index (0-based) of line was clicked: show the position after it.
    void moveClicked(int line, int moveIndex);
    void copyRequested(int line);
    void addVariationRequested(int line);

private:
    void setFigures(const AnalysisLines &lines);
    void _linkActivated(const QString &link);
    void _menu(int line, const QPoint &at);

    QLabel *m_name = nullptr;
    QLabel *m_figures = nullptr;
    QSpinBox *m_count = nullptr;
    QLabel *m_lines[MAX_ANALYSIS_LINES] = {};
    QPushButton *m_copy = nullptr, *m_addVariation = nullptr;
    int m_selected = 0;
    int m_shownLines = 0;
};
