#pragma once
// Live analysis and game review around the main board, without a widget: it owns the
// live-analysis controller, the review and its automatic start, answers their questions
// from the game controller (AnalysisHost), keeps the records of the game shown and the
// analysis engine's lines, and decides when a review may start, what the board shows for
// a reviewed move and where the board goes after a review. The main window's
// AnalysisServices binds buttons, windows and the panel to it; its signals say when
// those must be redrawn.

#include "analysis/analysisgame.h"
#include "analysis/analysislines.h"
#include "analysis/gamereview.h"
#include "analysis/liveanalysis.h"
#include "analysis/reviewtexts.h"
#include "base/clocksource.h"
#include "engines/engineclient.h"
#include "persistence/languagecatalog.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class GameController;
struct Settings;

struct AnalysisSessionContext {
    GameController *game = nullptr;
    BoardModel *board = nullptr;
    ClockSource *clock = nullptr;
    QPointer<EngineClient> analysisEngine;  // follows swaps through setAnalysisEngine
    Settings *settings = nullptr;
    std::function<void(const QString &)> log;
    std::function<void(const QString &)> showTalk;  // replaces the talk panel's text
};

class AnalysisSession : public QObject, public AnalysisHost {
    Q_OBJECT
public:
    explicit AnalysisSession(AnalysisSessionContext ctx, QObject *parent = nullptr);
    ~AnalysisSession() override;
    // The analysis engine was swapped (registry choice): live analysis and review follow it.
    void setAnalysisEngine(EngineClient *engine);
    EngineClient *analysisEngine() const { return m_ctx.analysisEngine; }

    LiveAnalysisController *live() const { return m_live.get(); }
    GameReview *review() const { return m_review.get(); }

    // Listens to the game controller's events (new context, moves, shown position,
    // automatic review); the order of installation among the features does not matter.
    void installInto(GameHooks &hooks);

    // The analysis engine's lines (the panel's), and whether a panel shows them: without
    // one the engine is asked for one line.
    const AnalysisLines &analysisLines() const { return m_lines; }
    void setLinesShown(bool shown, int maxLines);
    // The panel's line count changed: the engine takes it with a new search.
    void setLineCount(int n);
    // Steps into a line: the board shows the position after its move moveIndex (never
    // during a game or a review).
    void showLineMove(int line, int moveIndex);
    // Adds a line to the shown game as a variation (study edit mode); the talk panel says
    // whether it could.
    bool addLineAsVariation(int line);
    // The hint button: advice for the player's own move, never in rated play or a review.
    void requestAdvice();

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
    // Whether the review button may start a review now.
    bool reviewAllowed() const;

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
    // Set by the window: the game's result window while it is open (the automatic review
    // waits until it closes).
    std::function<QObject *()> openResultWindow;

    // Review timing (tests use short, node-limited reviews).
    void setReviewTiming(ReviewTiming t) { m_timing = t; m_timingSet = true; }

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

    QString tr(const QString &key, const TrValues &values = {}) const;
    // The evaluation bar follows the information box's rules (outside reviews and live
    // analysis, which set it themselves).
    void syncEvaluationBar();

signals:
    // The buttons (live, review, summary) and what is visible may have changed.
    void controlsChanged();
    // The engine-information box has new values (LiveAnalysisController::info()).
    void infoChanged();
    // The analysis lines changed; at most one per information-box period while lines change.
    void linesChanged();
    // A record was added or the records were replaced (the summary window follows).
    void recordsChanged();
    // A review started over total moves; its progress; it stopped (finished, failed or
    // cancelled: its windows close first); its end, once the board is back on the game
    // (openSummary: the review finished) or on the review's position.
    void reviewStarted(int total);
    void reviewProgress(int current, int total, qint64 timeLeftMs);
    void reviewStopped();
    void reviewEnded(bool openSummary);
    // A new game or context: windows of the old records close.
    void recordsCleared();

private:
    void _applySettings();
    void _onPositionChanged();
    void _showRecordOnBoard();
    void _recordMade(const ReviewPosition &position, const ReviewRecord &record);
    void _reviewEnded(const QString &talkKey, bool openSummary);
    void _classified(int ply, const ReviewRecord &record);
    void _backToGame();
    void _liveSnapshot(const AnalysisInfo &info);
    void _linesShownNow();
    void _applyLineCount();
    void _changed();
    Translator _translator() const;

    AnalysisSessionContext m_ctx;
    std::unique_ptr<GameReview> m_review;
    std::unique_ptr<LiveAnalysisController> m_live;
    std::unique_ptr<AutoReviewScheduler> m_autoReview;
    ReviewTiming m_timing;
    bool m_timingSet = false;
    std::optional<FinishedGame> m_lastFinished;
    std::optional<PgnGame> m_reviewGame;  // the game the records belong to
    QString m_restartedFen;               // the position live analysis last started on
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    AnalysisLines m_lines;
    bool m_linesShown = false;
    ClockSource::TimerId m_linesTimer = 0;
    qint64 m_linesShownAt = -1;  // clock time of the last linesChanged
};
