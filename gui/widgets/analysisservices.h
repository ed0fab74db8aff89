#pragma once
// The main window's live analysis and game review on the real widgets. The flows, state
// and rules are AnalysisSession's (gui/analysis, tested headless); this class binds them
// to the board model's window and draws their results: the analysis box and its buttons
// in the controls panel, the hint button, the analysis engine's panel, the review's
// progress and summary windows and the locking of the main window while a review runs.
// The move list belongs to the PGN feature: it hears about classes through
// onMoveClassified, and tells the session which PGN game and move it shows.

#include "analysis/analysissession.h"
#include "panels.h"
#include "reviewwidgets.h"

#include <QPointer>

#include <functional>

class AnalysisPanelWidget;
class QWidget;

struct AnalysisServicesContext : AnalysisSessionContext {
    QWidget *window = nullptr;  // the main window: parent of the windows, locked during a review
    std::function<void(QWidget *)> prepareWindow;  // theme and centring of a new window
};

class AnalysisServices : public AnalysisSession {
    Q_OBJECT
public:
    explicit AnalysisServices(AnalysisServicesContext ctx, QObject *parent = nullptr);
    ~AnalysisServices() override;

    // Connects the live and review buttons, the box's toggle and summary buttons, the
    // hint button, and fills the analysis labels.
    void connectPanels(const ControlsPanel &controls, const InformationPanel &info);
    // The analysis engine's panel: its lines while live analysis runs, the MultiPV count,
    // stepping into a line, copying one or adding it to the shown game.
    void connectAnalysisPanel(AnalysisPanelWidget *panel);

    // Opens (or raises) the summary window; nothing without records.
    void openSummary();
    ReviewSummaryWindow *summaryWindow() const { return m_summary; }
    ReviewProgressDialog *progressWindow() const { return m_progress; }
    bool windowLocked() const { return !m_locked.isEmpty(); }

private:
    using AnalysisSession::tr;  // the catalogue's texts, not QObject::tr
    void _refreshInfo();
    void _syncVisibility();
    void _updateButtons();
    void _showProgress(int total);
    void _closeProgress();
    void _reviewEnded(bool openSummary);
    void _lockWindow();
    void _unlockWindow();
    void _refreshPanel();
    void _copyLine(int line);

    QWidget *m_window = nullptr;
    std::function<void(QWidget *)> m_prepareWindow;
    ControlsPanel m_c;
    InformationPanel m_i;
    bool m_connected = false;
    QList<QPair<QPointer<QWidget>, bool>> m_locked;
    QPointer<ReviewProgressDialog> m_progress;
    QPointer<ReviewSummaryWindow> m_summary;
    QPointer<AnalysisPanelWidget> m_panel;
    int m_liveStyled = -1, m_reviewStyled = -1;  // the state each button was last styled for
};
