/*
 * Turns the session's signals into widget updates and the widgets' clicks back into session calls.
 * The constructor wires the signals; connectPanels and connectAnalysisPanel hand over the widgets
 * later, and until then the refresh methods return early, so a signal that arrives first draws
 * nothing. During a review the main window's controls are locked and a progress window follows the
 * count; both are undone when the review stops. The progress window, the summary and the panel are
 * held through QPointers, which turn null when the widget is deleted, so the code tests them
 * before use.
 */
#include "analysisservices.h"

#include "analysispanel.h"
#include "game/gamecontroller.h"
#include "gameresultdialog.h"
#include "themepainter.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

// Base classes are initialised before members, so the session receives the context intact before
// prepareWindow is moved out of it.
AnalysisServices::AnalysisServices(AnalysisServicesContext ctx, QObject *parent)
    : AnalysisSession(ctx, parent), m_window(ctx.window), m_prepareWindow(std::move(ctx.prepareWindow))
{
    // The automatic review waits for the result window while one is open.
    openResultWindow = [this]() -> QObject * {
        // The scan has no break, so of several visible result windows the last one found is
        // returned; null means that none is visible or that there is no main window.
        GameResultDialog *resultWindow = nullptr;
        if (m_window) {
            for (GameResultDialog *d : m_window->findChildren<GameResultDialog *>())
                if (d->isVisible())
                    resultWindow = d;
        }
        return resultWindow;
    };
    connect(this, &AnalysisSession::controlsChanged, this, [this] {
        _updateButtons();
        _syncVisibility();
    });
    connect(this, &AnalysisSession::infoChanged, this, &AnalysisServices::_refreshInfo);
    connect(this, &AnalysisSession::linesChanged, this, &AnalysisServices::_refreshPanel);
    connect(this, &AnalysisSession::recordsChanged, this, [this] {
        if (m_summary)
            m_summary->setRecords(shownRecords());
    });
    connect(this, &AnalysisSession::recordsCleared, this, [this] {
        if (m_summary)
            m_summary->close();
    });
    connect(this, &AnalysisSession::reviewStarted, this, &AnalysisServices::_showProgress);
    connect(this, &AnalysisSession::reviewProgress, this, [this](int current, int total, qint64 timeLeftMs) {
        if (m_progress)
            m_progress->setProgress(current, total, timeLeftMs);
    });
    // The progress window goes before the controls are unlocked. Both calls do nothing when there
    // is no progress window or lock, as when the class has no main window.
    connect(this, &AnalysisSession::reviewStopped, this, [this] {
        _closeProgress();
        _unlockWindow();
    });
    connect(this, &AnalysisSession::reviewEnded, this, &AnalysisServices::_reviewEnded);
}

AnalysisServices::~AnalysisServices() = default;

// ---------------------------------------------------------------- panels

void AnalysisServices::connectPanels(const ControlsPanel &controls, const InformationPanel &info)
{
    // The panels are kept as copies of structs of widget pointers, and a null pointer stands for a
    // widget that is not there, hence the tests below. The connections add up, so a second call
    // with the same buttons would make one click act twice.
    m_c = controls;
    m_i = info;
    m_connected = true;
    if (m_c.liveButton) {
        m_c.liveButton->setAccessibleName(tr(QStringLiteral("live_short")));
        connect(m_c.liveButton, &QPushButton::clicked, this, [this] { live()->toggle_analysis(); });
    }
    if (m_c.reviewButton) {
        m_c.reviewButton->setAccessibleName(tr(QStringLiteral("review_game")));
        connect(m_c.reviewButton, &QPushButton::clicked, this, &AnalysisSession::toggleReview);
    }
    if (m_c.summaryButton) {
        m_c.summaryButton->setAccessibleName(tr(QStringLiteral("analysis_summary")));
        m_c.summaryButton->setToolTip(tr(QStringLiteral("analysis_summary")));
        connect(m_c.summaryButton, &QPushButton::clicked, this, &AnalysisServices::openSummary);
    }
    if (m_c.infoToggleButton) {
        m_c.infoToggleButton->setAccessibleName(tr(QStringLiteral("toggle_engine_info")));
        m_c.infoToggleButton->setToolTip(tr(QStringLiteral("toggle_engine_info")));
        connect(m_c.infoToggleButton, &QPushButton::clicked, this, [this] {
            live()->toggle_analysis_info();
            _syncVisibility();
        });
    }
    if (m_i.hintButton) {
        m_i.hintButton->setAccessibleName(tr(QStringLiteral("advice_button")));
        connect(m_i.hintButton, &QPushButton::clicked, this, &AnalysisSession::requestAdvice);
    }
    // Signals may have fired before the panels arrived, so the present state is drawn once by
    // hand; this has an effect only after m_connected is set.
    _updateButtons();
    _syncVisibility();
    _refreshInfo();
}

// Copies the engine's figures into the labels, translating just the caption, the mate text and the
// message shown in place of the moves. For example, a score of "Mate in 3" is split after the
// prefix and "3" is put into the translated text, while a score such as "+0.40" passes through
// unchanged.
void AnalysisServices::_refreshInfo()
{
    if (!m_connected)
        return;
    const EngineInfoView &v = live()->info();
    auto set = [](QLabel *l, const QString &t) {
        if (l)
            l->setText(t);
    };
    // The caption is the moving participant's name, or the plain depth caption.
    set(m_c.depthCaption, v.caption == QLatin1String("Depth:") ? tr(QStringLiteral("analysis_depth_caption"))
                                                               : v.caption + QLatin1Char(':'));
    // The score box's mate text is shown in the interface language.
    static const QLatin1String mateIn("Mate in ");
    set(m_c.score, v.score.startsWith(mateIn) ? tr(QStringLiteral("analysis_mate_in"), {{"moves", v.score.mid(mateIn.size())}})
                                              : v.score);
    set(m_c.depth, v.depth);
    set(m_c.nodes, v.nodes);
    set(m_c.nps, v.nps);
    set(m_c.pv, v.pv_message.isEmpty() ? v.pv : tr(v.pv_message));
    if (m_c.infoToggleButton)
        m_c.infoToggleButton->setText(live()->isInfoHidden() ? QStringLiteral("◉") : QStringLiteral("⌁"));
    _syncVisibility();
}

void AnalysisServices::_syncVisibility()
{
    if (!m_connected)
        return;
    const LiveAnalysisController &l = *live();
    const bool allowed = l.engine_info_allowed();
    const bool summary = l.showClockSummary();
    if (m_c.clockSummaryBox)
        m_c.clockSummaryBox->setVisible(summary);
    // Hiding the engine info takes the analysis box away only when the clock summary is there to
    // take its place; without the summary the box stays.
    if (m_c.analysisBox)
        m_c.analysisBox->setVisible(allowed && !(l.isInfoHidden() && summary));
    if (m_c.infoToggleButton)
        m_c.infoToggleButton->setEnabled(allowed);
    // The analysis engine's panel shows while live analysis runs.
    if (m_panel)
        m_panel->setVisible(allowed && l.isAnalyzing());
    syncEvaluationBar();
}

void AnalysisServices::_updateButtons()
{
    if (!m_connected)
        return;
    // A button is restyled only when its state changes: a new style sheet makes Qt
    // polish and repaint it, and this runs after every move.
    if (m_c.liveButton) {
        const bool on = live()->isAnalyzing();
        // m_liveStyled starts at -1, which matches neither 0 nor 1, so the first call styles the
        // button whatever the state.
        if (m_liveStyled != int(on)) {
            m_liveStyled = int(on);
            m_c.liveButton->setText(tr(on ? QStringLiteral("stop_short") : QStringLiteral("live_short")));
            ThemePainter::button(m_c.liveButton, on ? QStringLiteral("#e94560") : QStringLiteral("#2a2a4e"),
                                 on ? QStringLiteral("#c0354a") : QStringLiteral("#3a3a6e"));
        }
    }
    if (m_c.reviewButton) {
        const bool active = review()->isActive();
        if (m_reviewStyled != int(active)) {
            m_reviewStyled = int(active);
            m_c.reviewButton->setText(tr(active ? QStringLiteral("stop_short") : QStringLiteral("review_short")));
            ThemePainter::button(m_c.reviewButton, active ? QStringLiteral("#8b303d") : QStringLiteral("#244d3a"),
                                 QStringLiteral("#2f654a"));
        }
        // An active review keeps the button enabled even when a new review would be refused,
        // because the same button stops it.
        m_c.reviewButton->setEnabled(active || reviewAllowed());
    }
    if (m_c.summaryButton)
        m_c.summaryButton->setEnabled(!shownRecords().isEmpty());
}

// ---------------------------------------------------------------- analysis panel

void AnalysisServices::connectAnalysisPanel(AnalysisPanelWidget *panel)
{
    m_panel = panel;
    if (!panel)
        return;
    connect(panel, &AnalysisPanelWidget::lineCountChanged, this, &AnalysisSession::setLineCount);
    connect(panel, &AnalysisPanelWidget::moveClicked, this, &AnalysisSession::showLineMove);
    connect(panel, &AnalysisPanelWidget::copyRequested, this, &AnalysisServices::_copyLine);
    connect(panel, &AnalysisPanelWidget::addVariationRequested, this, &AnalysisSession::addLineAsVariation);
    setLinesShown(true, panel->lineCount());
    _refreshPanel();
    _syncVisibility();
}

void AnalysisServices::_refreshPanel()
{
    if (!m_panel)
        return;
    EngineClient *engine = analysisEngine();
    m_panel->setEngineName(engine ? engine->engine_id_name() : QString());
    m_panel->setLines(analysisLines());
}

void AnalysisServices::_copyLine(int line)
{
    // An empty text means there is nothing to copy; the clipboard then keeps its content and no
    // message is shown.
    const QString text = analysisLines().lineText(line);
    if (text.isEmpty())
        return;
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    show_talk_message(QStringLiteral("analysis_line_copied"));
}

// ---------------------------------------------------------------- review windows

void AnalysisServices::_showProgress(int total)
{
    if (!m_window)
        return;
    _lockWindow();
    auto *progress = new ReviewProgressDialog(m_window);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->setProgress(0, total, review()->timeLeftMs());
    connect(progress, &ReviewProgressDialog::stopRequested, this, &AnalysisSession::cancelReview);
    if (m_prepareWindow)
        m_prepareWindow(progress);
    m_progress = progress;
    progress->show();  // not modal: other windows can be browsed meanwhile
}

void AnalysisServices::_closeProgress()
{
    if (!m_progress)
        return;
    // m_progress is cleared before close(), so code that close() sets off finds no progress window
    // and cannot come back into this branch.
    ReviewProgressDialog *p = m_progress;
    m_progress = nullptr;
    p->blockSignals(true);  // closing it must not cancel again
    p->close();
}

void AnalysisServices::_reviewEnded(bool openSummaryWindow)
{
    if (openSummaryWindow)
        openSummary();
}

// Records the controls it disables, so that _unlockWindow gives back just those: a button that was
// already disabled is not in m_locked and is not enabled by the unlock.
void AnalysisServices::_lockWindow()
{
    _unlockWindow();
    const auto widgets = m_window->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (w->window() != m_window)
            continue;  // other windows (the progress window among them) stay usable
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
                             || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w);
        // isEnabled() is also false for a child of a disabled parent, so the inner parts of a
        // control that is already locked are passed over and come back with it.
        if (!control || !w->isEnabled())
            continue;
        m_locked.push_back({QPointer<QWidget>(w), true});
        w->setEnabled(false);
    }
}

void AnalysisServices::_unlockWindow()
{
    // A control deleted during the review leaves a null QPointer and is skipped.
    for (const auto &[w, enabled] : m_locked)
        if (w)
            w->setEnabled(enabled);
    m_locked.clear();
}

void AnalysisServices::openSummary()
{
    const ReviewRecords records = shownRecords();
    if (records.isEmpty())
        return;
    if (m_summary) {
        m_summary->setRecords(records);
        m_summary->show();
        m_summary->raise();
        m_summary->activateWindow();
        return;
    }
    auto *w = new ReviewSummaryWindow(m_window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setRecords(records);
    connect(w, &ReviewSummaryWindow::plyClicked, this, [this](int ply) {
        // goToPly is optional and is read at click time, so it may also be set after the window
        // was opened.
        if (goToPly)
            goToPly(ply);
    });
    if (m_prepareWindow)
        m_prepareWindow(w);
    m_summary = w;
    w->show();
}
