#pragma once
// Live analysis and advice: a dedicated analysis engine analyses the shown position
// without limit; its score goes to the evaluation bar, its first four PV moves become
// numbered arrows, and a move played with analysis on gets a live class badge. The
// playing engine's search information fills the engine-information box. Advice is a
// five-second analysis whose first PV move shows as an arrow. Visibility rules keep
// engine information and the evaluation from the player in rated play.
//
// The owner (the game controller / main window) tells the controller what happens
// (position shown, move played, new context, engine updates) and answers its questions
// through AnalysisHost. Results reach the board through BoardModel and the box through
// info() + infoChanged(). GUI thread only; every timer goes through the ClockSource.

#include "reviewlogic.h"

#include "engines/uciparse.h"
#include "game/boardmodel.h"
#include "base/clocksource.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <optional>

class EngineClient;
class GameReview;

constexpr int LIVE_ANALYSIS_BUFFER_MS = 500;        // coalescing during games
constexpr int LIVE_ANALYSIS_MATCH_BUFFER_MS = 750;  // ... in computer matches
constexpr int ADVICE_DURATION_MS = 5000;
constexpr int INFO_BOX_THROTTLE_MS = 120;
constexpr int LIVE_CLASSIFICATION_DELAY_MS = 180;
constexpr int LIVE_CLASSIFICATION_MIN_DEPTH = 2;
constexpr int EVALUATION_BAR_WIDTH = 18;
constexpr int EVALUATION_BAR_RESERVE = 30;

// The situation around the board, as the owner sees it at the moment of asking.
struct AnalysisContext {
    bool game_running = false;
    bool computer_match = false;           // the running game is a match between computer participants
    bool player_in_game = false;           // the person plays in the running game
    bool rated = false;                    // the Rated choice is on
    bool rated_tournament_entered = false; // running game of a rated tournament the player entered
    bool against_external_engine = false;  // running game against an external engine
    bool custom_tournament_without_player = false;
    bool personality_tournament_analysis_hidden = false;
    bool pgn_game_shown = false;           // a loaded PGN game is on display
    bool game_finished = false;            // the last game has finished
    bool setup_position = false;           // a set-up position is on display
    zel::Color game_turn = zel::WHITE;     // side to move in the running game
};

// What live analysis asks of and tells its owner.
class AnalysisHost {
public:
    virtual ~AnalysisHost() = default;
    virtual AnalysisContext analysis_context() const = 0;
    // Switch the Rated choice off (its box, visibility, undo controls, title) and save settings.
    virtual void make_game_unrated() = 0;
    // Replace the talk panel's text with a message key (with an optional prefix such as "💡 ").
    virtual void show_talk_message(const QString &messageKey, const QString &prefix = {}) = 0;
    // Name of the participant moving, for the box caption ("" for none).
    virtual QString analysis_source_name() const { return {}; }
    // Resign monitoring of external engines: whether it runs, and each analysis score.
    // (GameController::maybe_engine_resign_from_analysis takes the same two values.)
    virtual bool resign_monitoring_allowed() const { return false; }
    virtual void resign_monitor_score(int whiteCp, int depth)
    {
        Q_UNUSED(whiteCp);
        Q_UNUSED(depth);
    }
    // Custom tournaments without the player keep each playing-engine update per side.
    virtual void store_match_engine_info(zel::Color side, const AnalysisInfo &info)
    {
        Q_UNUSED(side);
        Q_UNUSED(info);
    }
    virtual void refresh_draw_offer() {}
    // Before advice from the built-in engine: give it the current personality.
    virtual void prepare_advice_engine() {}
    // The advice's result for the talk panel: the move in SAN and its White-view score text.
    virtual void show_hint(const QString &san, const QString &score)
    {
        Q_UNUSED(san);
        Q_UNUSED(score);
    }
};

// What the engine-information box shows.
struct EngineInfoView {
    QString caption;      // participant name (cut to 15) or "Depth:"
    QString score = QStringLiteral("-");
    QString depth = QStringLiteral("-");
    QString nodes = QStringLiteral("-");
    QString nps = QStringLiteral("-");
    QString pv = QStringLiteral("PV: -");
    QString pv_message;   // message key shown instead of pv when set ("calculation", "info_hidden")
    bool operator==(const EngineInfoView &o) const
    {
        return caption == o.caption && score == o.score && depth == o.depth && nodes == o.nodes && nps == o.nps
               && pv == o.pv && pv_message == o.pv_message;
    }
};

// The live class of the last move played with analysis on.
struct LiveMoveBadge {
    QString label, icon, tag;
    int loss = 0;
    QString played_move;
};

class LiveAnalysisController : public QObject {
    Q_OBJECT
public:
    // The controller installs the analysis engine's callbacks (analysis and GUI).
    LiveAnalysisController(ClockSource *clock, EngineClient *analysisEngine, BoardModel *board, AnalysisHost *host,
                           QObject *parent = nullptr);

    // A running review receives the analysis engine's snapshots and answers.
    void attachReview(GameReview *review);
    // Another analysis engine took over (the registry's choice): whatever ran on the old
    // one stops and the new one's updates come here.
    void setEngine(EngineClient *engine);

    // Settings.
    void setShowLiveMoveClassification(bool on) { m_showLiveClassification = on; }
    void setNonhumanMatchLiveAnalysis(bool on) { m_nonhumanMatchAnalysis = on; }
    void setShowNonhumanMatchArrows(bool on) { m_nonhumanMatchArrows = on; }
    void setArrowFill(const QString &color) { m_arrowFill = color; }

    // The live-analysis button. Returns whether analysis is on afterwards.
    bool toggle_analysis();
    bool isAnalyzing() const { return m_analyzing; }
    // The position live analysis works on (empty when off).
    QString analyzedFen() const { return m_analyzing ? m_analyzedFen : QString(); }
    // After every change of the shown position (moves, navigation); only acts while on.
    void restart_for_current_position();

    // The analysis engine's snapshots (installed as its callback; callable directly).
    void on_analysis_engine_update(const AnalysisInfo &info);
    // A playing engine's snapshot; thinking is the colour it searches for, if known.
    void on_playing_engine_update(const AnalysisInfo &info, std::optional<zel::Color> thinking = std::nullopt);
    // A match engine's snapshot: ignored in a running match when colour is not to move.
    void on_match_playing_engine_update(zel::Color colour, const AnalysisInfo &info);

    // The game controller played a move: it waits for its live class when analysis is
    // on, the setting is on and the evaluation before it is known; else badge cleared.
    void move_played(zel::Color mover, int ply, const QString &uci, const QString &beforeFen);

    void request_advice();
    void stop_advice();
    // The shown position changed: a finished hint's arrow goes once its position is left.
    void position_changed();
    bool hintShown() const { return !m_hintFen.isEmpty(); }
    bool isAdviceRunning() const { return m_adviceRunning; }

    // Before any new board context: stop analysis, advice and review; clear their data.
    void stop_for_new_context();
    // Before a review starts: live analysis off, advice stopped (its arrow cleared).
    void stop_for_review();

    bool engine_info_allowed() const;
    bool evaluation_bar_allowed() const;
    // The information box's hide button; only when information is allowed.
    void toggle_analysis_info();
    bool isInfoHidden() const { return m_infoHidden; }
    const EngineInfoView &info() const { return m_info; }
    // Shows the compact clock summary instead of the box: a running game with the box hidden or not allowed.
    bool showClockSummary() const;

    // The bar for the shown view: the shown move's record, else the comment's eval.
    void refresh_evaluation_for_current_view(const std::optional<ReviewRecord> &shownRecord,
                                             const QString &shownComment = {});
    // White-view value and text on the bar (respecting whether the bar is allowed).
    void set_evaluation(std::optional<int> whiteCp, const QString &text = {});

    std::optional<int> lastLiveEvaluation() const { return m_lastLiveEval; }
    std::optional<LiveMoveBadge> liveBadge() const { return m_liveBadge; }
    const ReviewRecords &liveSummaryResults() const { return m_liveSummary; }
    const ReviewRecords &liveMatchAnalysisInfo() const { return m_liveMatchInfo; }
    std::optional<AnalysisInfo> lastPlayingInfo() const { return m_lastPlaying; }
    QStringList pvMoves() const { return m_pvMoves; }
    bool hasPendingMove() const { return m_pending.has_value(); }
    bool bufferPending() const { return m_bufferTimer != 0; }

signals:
    void analyzingChanged(bool on);
    // Every snapshot of live analysis (not of advice or a review), as it comes, for the
    // analysis panel; it belongs to analyzedFen().
    void liveSnapshot(const AnalysisInfo &info);
    void infoChanged();
    // A live class was made for ply (the owner adds its annotations to the PGN, refreshes
    // the move list and an open summary window).
    void liveRecordMade(int ply, const ReviewRecord &record, bool storedInGame);

private:
    struct PendingMove {
        zel::Color mover = zel::WHITE;
        int before_cp = 0;
        int ply = 0;
        QString move_uci, before_fen, before_pv;
        qint64 started = 0;
    };

    void _queue_live_update(const AnalysisInfo &info);
    void _cancel_buffer();
    void _handle_analysis_update(const AnalysisInfo &info);
    void _classify_pending(const AnalysisInfo &info, int nowCp);
    void _set_arrows(const QStringList &moves, const QStringList &otherFirstMoves = {});
    void _set_hint_arrow(const QString &move);
    void _set_info_values(const QString &dash);
    void _refresh_info_box(const AnalysisInfo &info, bool force);
    void _finish_advice();
    zel::Color _shown_turn() const;
    bool _is_computer_match_running() const;

    ClockSource *m_clock;
    void _bindEngine();
    QPointer<EngineClient> m_engine;
    QPointer<BoardModel> m_board;
    AnalysisHost *m_host;
    QPointer<GameReview> m_review;

    bool m_showLiveClassification = true, m_nonhumanMatchAnalysis = true, m_nonhumanMatchArrows = true;
    QString m_arrowFill = QStringLiteral("#5dade2");

    bool m_analyzing = false, m_infoHidden = false, m_adviceRunning = false;
    QString m_analyzedFen;       // the position the analysis engine works on
    QString m_lastAnalysisPv;    // latest PV for m_analyzedFen
    QStringList m_pvMoves;
    std::optional<AnalysisInfo> m_lastPlaying;
    std::optional<zel::Color> m_lastPlayingColour;
    std::optional<int> m_lastLiveEval;
    std::optional<int> m_lastDepthShown;
    qint64 m_lastInfoUpdate = -1;
    EngineInfoView m_info;
    std::optional<PendingMove> m_pending;
    std::optional<LiveMoveBadge> m_liveBadge;
    ReviewRecords m_liveSummary, m_liveMatchInfo;
    std::optional<AnalysisInfo> m_buffer;
    ClockSource::TimerId m_bufferTimer = 0, m_adviceTimer = 0;
    std::optional<AnalysisInfo> m_adviceInfo;  // the latest snapshot of the running advice
    QString m_adviceFen, m_hintFen;            // advice's position; the position of the shown hint
};

// Colour of analysis arrow i (0..3): base scaled per channel by 1.0, 0.82, 1.15, 0.65.
QString analysis_arrow_color(const QString &base, int index);

// The colour of the other side's moves in the main line's arrows, and of the hint.
inline const char *ANALYSIS_REPLY_ARROW = "#e59866";
inline const char *HINT_ARROW = "#f5b041";
// The arrows of an analysis: the main line's first four moves numbered, the side to
// move's in fill and the other side's in the reply colour, each later move fainter and
// thinner than the one before (the first the strongest); then the first moves of the
// other lines (otherFirstMoves, MultiPV order) as thin translucent arrows in fill.
// Moves that do not name two squares are skipped.
QList<BoardArrow> analysis_arrows(const QStringList &mainLine, const QStringList &otherFirstMoves, const QString &fill);
// "#rrggbb" with an alpha channel in front: "#aarrggbb".
QString with_alpha(const QString &rgb, int alpha);
// Width of analysis arrow i: 8, 6, 5, 4.
int analysis_arrow_width(int index);
// One row of the compact clock summary: turn dot, flag, name (cut to 19, or unknownText), "MM:SS".
QString compact_clock_row(bool toMove, const QString &flag, const QString &name, qint64 remainingMs,
                          const QString &unknownText);
// The box's score text: "+0.35", "Mate in 3" or "-".
QString info_score_text(const EngineInfo &info);
// The box's depth text: the depth or "-"; with a participant shown "(18/27-)" (seldepth and bound).
QString info_depth_text(const EngineInfo &info, bool participantShown);
