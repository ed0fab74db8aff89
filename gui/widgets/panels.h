#pragma once
// The three columns of the main window: controls, board and information. Each builder
// creates the widgets and returns the ones the window keeps talking to.

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

class QPlainTextEdit;
class QLineEdit;
class QPushButton;

// The grip "⠿" at the top of a side panel; dragging it moves the panel to another column.
class DockGrip : public QLabel {
    Q_OBJECT
public:
    DockGrip(const QString &panelName, QWidget *parent);
    QString panelName() const { return m_panel; }
    void showTarget(int column);  // "1".."3" while dragging, -1 restores the grip
signals:
    void dragMoved(DockGrip *grip, QPoint globalPos);
    void dragReleased(DockGrip *grip, QPoint globalPressPos, QPoint globalReleasePos);

protected:
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QString m_panel;
    QPoint m_press;
    bool m_dragging = false;
};

// A plain board in the default flat colours with the pieces of the start position.
class BoardPlaceholder : public QWidget {
    Q_OBJECT
public:
    explicit BoardPlaceholder(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;
};

struct ControlsPanel {
    QWidget *widget = nullptr;
    DockGrip *grip = nullptr;
    QPushButton *settingsButton = nullptr;
    QPushButton *flipButton = nullptr;
    class QComboBox *modeBox = nullptr;
    QPushButton *whiteButton = nullptr, *blackButton = nullptr;
    class QCheckBox *chess960 = nullptr, *rated = nullptr;
    QPushButton *primaryButton = nullptr;
    QPushButton *studyButton = nullptr, *tournamentButton = nullptr;
    QPushButton *liveButton = nullptr, *reviewButton = nullptr;
    QLabel *clockTimes[2] = {nullptr, nullptr};  // the clock summary: White, Black
    QLabel *analysisEngineName = nullptr;
    QLabel *depth = nullptr, *score = nullptr, *nodes = nullptr, *nps = nullptr, *pv = nullptr;
    QLabel *cpu = nullptr, *ram = nullptr;
    // The analysis header's information toggle ("⌁"/"◉") and summary ("≡") buttons, the
    // box's depth caption, the box itself and the compact clock summary box.
    QPushButton *infoToggleButton = nullptr, *summaryButton = nullptr;
    QLabel *depthCaption = nullptr;
    QWidget *analysisBox = nullptr, *clockSummaryBox = nullptr;
};

struct InformationPanel {
    QWidget *widget = nullptr;
    DockGrip *grip = nullptr;
    QLabel *talkIndicator = nullptr;
    QLabel *talkHeader = nullptr;
    QPlainTextEdit *talkPanel = nullptr;
    QLabel *openingLabel = nullptr;  // " Moves", then the opening name of the shown game
    QPlainTextEdit *moveList = nullptr;
    QLineEdit *fenField = nullptr;
    QPushButton *navFirst = nullptr, *navBack = nullptr, *navForward = nullptr, *navLast = nullptr;
    QPushButton *commentButton = nullptr, *lockButton = nullptr, *loadPgnButton = nullptr;
    QPushButton *setupButton = nullptr, *playButton = nullptr, *hintButton = nullptr;
    QPushButton *playFromHereButton = nullptr;
    QPushButton *undoButton = nullptr, *redoButton = nullptr, *drawButton = nullptr;
    QPushButton *fenLoadButton = nullptr, *fenCopyButton = nullptr;
    QPushButton *savePgnButton = nullptr, *screenshotButton = nullptr, *saveGameButton = nullptr, *loadGameButton = nullptr;
};

ControlsPanel buildControlsPanel(QWidget *parent);
QWidget *buildBoardColumn(QWidget *parent);
InformationPanel buildInformationPanel(QWidget *parent, const QString &logoPath, bool fixedPgnFormat);

// Keeps the side columns of the main window's row as wide as the board leaves them: on each
// resize of the row's widget their widths follow windowfit::sideWidths (preferred widths
// when there is room, down to each column's minimum before the board shrinks). A column's
// minimum is never below what its own content needs.
class ColumnFitter : public QObject {
    Q_OBJECT
public:
    struct Side {
        QPointer<QWidget> widget;
        int minimum = 0;
        int preferred = 0;
    };
    // boardWidthFor: the width the board column wants at a given height of the row.
    ColumnFitter(QWidget *row, QList<Side> sides, std::function<int(int height)> boardWidthFor);
    // Fits now (also done on every resize of the row).
    void fit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_row;
    QList<Side> m_sides;
    std::function<int(int)> m_boardWidthFor;
};

// The preferred and smallest widths of the side columns.
inline constexpr int kControlsPanelWidth = 280, kControlsPanelMinimum = 228;
inline constexpr int kInformationPanelWidth = 340, kInformationPanelMinimum = 268;
