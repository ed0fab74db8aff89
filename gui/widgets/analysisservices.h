#pragma once
// The main window's live analysis and game review: it owns the live-analysis controller
// and the review, answers their questions from the game controller (AnalysisHost), and
// draws their results on the real widgets: the board model (bar, arrows, badge), the
// analysis box and its buttons in the controls panel, the talk panel, the hint button,
// the review's progress and summary windows and the locking of the main window while a
// review runs. The move list belongs to the PGN feature: it hears about classes through
// onMoveClassified, and tells this class which PGN game and move it shows.

#include "analysis/analysisgame.h"
#include "analysis/analysislines.h"
#include "analysis/gamereview.h"
#include "analysis/liveanalysis.h"
#include "panels.h"
#include "reviewwidgets.h"

#include <QObject>
#include "engines/engineclient.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class AnalysisPanelWidget;
class ClockSource;
class GameController;
struct Settings;
class QWidget;

struct AnalysisServicesContext {
    QWidget *window = nullptr;  // the main window: parent of the windows, locked during a review
    GameController *game = nullptr;
    BoardModel *board = nullptr;
    ClockSource *clock = nullptr;
    QPointer<EngineClient> analysisEngine;  // follows swaps through setAnalysisEngine
    Settings *settings = nullptr;
    std::function<void(const QString &)> log;
    std::function<void(const QString &)> showTalk;  // replaces the talk panel's text
    std::function<void(QWidget *)> prepareWindow;   // theme and centring of a new window
};

class AnalysisServices : public QObject, public AnalysisHost {
    Q_OBJECT
public:
    explicit AnalysisServices(AnalysisServicesContext ctx, QObject *parent = nullptr);
    ~AnalysisServices() override;
    // The analysis engine was swapped (registry choice): live analysis and review follow it.
    void setAnalysisEngine(EngineClient *engine);

    LiveAnalysisController *live() const { return m_live.get(); }
    GameReview *review() const { return m_review.get(); }

    // Chains this feature into the game controller's hooks (new context, moves, shown
    // position, automatic review); hooks other features filled keep working.
    void installInto(GameHooks &hooks);
    // Connects the live and review buttons, the box's toggle and summary buttons, the
    // hint button, and fills the analysis labels.
    void connectPanels(const ControlsPanel &controls, const InformationPanel &info);
    // The analysis engine's panel: its lines while live analysis runs, the MultiPV count,
    // stepping into a line, copying one or adding it to the shown game.
    void connectAnalysisPanel(AnalysisPanelWidget *panel);
    const AnalysisLines &analysisLines() const { return m_lines; }
    // Set by the PGN feature: adds the UCI moves from the shown position as a variation
    // of the shown game (study edit mode); false when it cannot.
    std::function<bool(const QStringList &uci)> addVariation;

    // The playing engine's search information (the window's engine callback); in a match
    // between personalities that engine plays White.
    void onPlayingEngineUpdate(const AnalysisInfo &info);
    // A match engine's information, with the colour it plays (the second engine: Black).
    void onMatchEngineUpdate(zel::Color colour, const AnalysisInfo &info);

    // The review button: cancel a running review, else start one.
    void toggleReview();
    bool startReview();
    void cancelReview();
    // Opens (or raises) the summary window; nothing without records.
    void openSummary();
    ReviewSummaryWindow *summaryWindow() const { return m_summary; }
    ReviewProgressDialog *progressWindow() const { return m_progress; }

    // The records shown for moves: the review's, else those of live analysis.
    ReviewRecords shownRecords() const;
    // For the move list: the text after a classified move (" ? Mistake" and the best-move
    // hint) and its tooltip (class, loss, best move, engine line, refutation); empty
    // without a record for ply.
    MoveListLabel moveLabel(int ply) const;
    QString moveTooltip(int ply) const;
    // A loaded PGN game: its comments give the records back (no engine involved).
    void restoreFromPgn(const PgnGame &game);
    // The game as reviewed: comments and variations of the records made so far (nothing
    // before a review or a restore).
    std::optional<PgnGame> reviewedGame() const;
    // Adds the records' comments and variations to a game about to be saved, when its main
    // line is the reviewed one (or the board's game for live records).
    void annotateForExport(PgnGame &game) const;

    // Set by the PGN feature (may stay empty): the PGN game on display, and the ply of
    // the move on display (0 at the start).
    std::function<const PgnGame *()> shownPgnGame;
    std::function<int()> shownPly;
    std::function<QString()> shownComment;
    // Set by the PGN feature: show the game after ply moves (the chart's clicks and the
    // end of a review go through it). Unset: the board shows the controller's game.
    std::function<void(int ply)> goToPly;
    // A move got its class (review or live): the move list adds its symbol in its colour.
    // Called with an empty symbol when the records were cleared (ply 0).
    std::function<void(int ply, const QString &symbol, const QString &colour)> onMoveClassified;

    // Review timing (tests use short, node-limited reviews).
    void setReviewTiming(ReviewTiming t) { m_timing = t; m_timingSet = true; }
    bool windowLocked() const { return !m_locked.isEmpty(); }

    // AnalysisHost
    AnalysisContext analysis_context() const override;
    void make_game_unrated() override;
    void show_talk_message(const QString &messageKey, const QString &prefix = {}) override;
    QString analysis_source_name() const override;
    bool resign_monitoring_allowed() const override;
    void resign_monitor_score(int whiteCp, int depth) override;
    void refresh_draw_offer() override;
    void prepare_advice_engine() override;
    void show_hint(const QString &san, const QString &score) override;

private:
    QString tr(const QString &key, const TrValues &values = {}) const;
    void _applySettings();
    void _onPositionChanged();
    void _showRecordOnBoard();
    void _refreshInfo();
    void _syncVisibility();
    void _updateButtons();
    void _recordMade(const ReviewPosition &position, const ReviewRecord &record);
    void _reviewEnded(const QString &talkKey, bool openSummary);
    void _lockWindow();
    void _unlockWindow();
    void _classified(int ply, const ReviewRecord &record);
    bool _reviewAllowed() const;
    void _backToGame();
    void _liveSnapshot(const AnalysisInfo &info);
    void _refreshPanel();
    void _applyLineCount();
    void _panelMoveClicked(int line, int moveIndex);
    void _copyLine(int line);
    void _addLineAsVariation(int line);

    AnalysisServicesContext m_ctx;
    std::unique_ptr<GameReview> m_review;
    std::unique_ptr<LiveAnalysisController> m_live;
    std::unique_ptr<AutoReviewScheduler> m_autoReview;
    ControlsPanel m_c;
    InformationPanel m_i;
    bool m_connected = false;
    ReviewTiming m_timing;
    bool m_timingSet = false;
    std::optional<FinishedGame> m_lastFinished;
    std::optional<PgnGame> m_reviewGame;  // the game the records belong to
    QString m_restartedFen;               // the position live analysis last started on
    QList<QPair<QPointer<QWidget>, bool>> m_locked;
    QPointer<ReviewProgressDialog> m_progress;
    QPointer<ReviewSummaryWindow> m_summary;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    AnalysisLines m_lines;
    QPointer<AnalysisPanelWidget> m_panel;
    ClockSource::TimerId m_panelTimer = 0;
    qint64 m_panelShown = -1;  // clock time of the last refresh
    int m_liveStyled = -1, m_reviewStyled = -1;  // the state each button was last styled for
};
