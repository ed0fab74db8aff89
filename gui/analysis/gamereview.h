#pragma once
// Game review: walks the main line of a game, lets the analysis engine evaluate the
// position before and after every move, and classifies each move by the centipawns it
// lost against the engine's choice. One timer at a time drives it (the clock source), so
// it runs on the GUI thread and, in tests, on the fake clock.
//
// Wiring (done by the owner of the analysis engine): while a review is active, every
// analysis snapshot goes to handle_analysis_update and every answered search (the GUI
// callback) to handle_search_result. The owner shows the board (positionShown), writes
// the records into the PGN comments (recordMade, see reviewlogic.h) and opens the summary
// (finished). GUI thread only.

#include "reviewlogic.h"

#include "engines/uciparse.h"
#include "game/boardmodel.h"
#include "base/clocksource.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class EngineClient;

constexpr int GAME_REVIEW_PHASE_MS = 3000;
constexpr int GAME_REVIEW_PAUSE_MS = 500;
constexpr int GAME_REVIEW_RETRY_MS = 120;
// The quick review: this long per position, a short pause, each position analysed once.
constexpr int GAME_REVIEW_QUICK_PHASE_MS = 1000;
constexpr int GAME_REVIEW_QUICK_PAUSE_MS = 100;

// The stored per-position time: whole seconds (rounded), clamped to 1..240 s, in ms.
int normalize_review_phase_ms(double ms);

// One move of the main line to review.
struct ReviewPosition {
    int ply = 0;  // 1-based
    QString san;
    zel::Color mover = zel::WHITE;
    QString before_fen;
    QString after_fen;
    QString move_uci;
    bool is_checkmate = false;
};

// The work list of a game given by its start and its UCI moves. Stops at the first move
// that is not legal (reported in *error); an empty list for a game without moves.
std::vector<ReviewPosition> build_review_positions(const ChessBoard &start, const QStringList &uciMoves,
                                                   QString *error = nullptr);

struct ReviewTiming {
    int phase_ms = GAME_REVIEW_PHASE_MS;  // analysis time per position (infinite analysis)
    int pause_ms = GAME_REVIEW_PAUSE_MS;  // pause before the next position
    int retry_ms = GAME_REVIEW_RETRY_MS;  // one extra wait when no score has come
    // > 0: each position is a search limited to this many nodes instead of a timed
    // infinite analysis (reproducible with one thread and a cleared hash).
    qint64 nodes = 0;
    // Node-limited searches: an answer that has not come after this ends the review.
    int search_timeout_ms = 60000;
    // Timed analysis: this many positions in a row without a single snapshot from an
    // engine that should have something to say end the review (the engine hangs).
    int silent_limit = 2;
    // Node-limited searches: "Clear Hash" before the first position.
    bool clear_hash = false;
    // The analysis of the position after a move also serves as the analysis of the
    // position before the next move (its score and best move), so each position of the
    // game is analysed once instead of twice.
    bool share_positions = false;
};

// The timing of the default review (phase_ms per phase) or of the quick one.
ReviewTiming review_timing(int phaseMs, bool quick);
// The time a review still needs after done of total moves, in ms (phases and pauses).
qint64 review_time_left_ms(const ReviewTiming &timing, int done, int total);

class GameReview : public QObject {
    Q_OBJECT
public:
    GameReview(ClockSource *clock, EngineClient *engine, QObject *parent = nullptr);

    // The board shown during the review (optional): the position after each move with
    // the move highlighted, the evaluation after each record, the record's overlay.
    void setBoardModel(BoardModel *board) { m_board = board; }

    // Starts a review of positions; false (nothing changes) when one is running, the list
    // is empty or the engine is not running. chess960 sets the engine's Chess960 option.
    bool start(std::vector<ReviewPosition> positions, ReviewTiming timing = {}, bool chess960 = false);
    // Another analysis engine took over: a running review is cancelled (its records stay).
    void setEngine(EngineClient *engine);
    // Stops at once; the records made so far stay.
    void cancel();
    // A new board context: cancel, then forget the work list, records and best-move state.
    void clear();

    void handle_analysis_update(const AnalysisInfo &info);
    void handle_search_result(int job, const std::optional<QString> &bestMove, const AnalysisInfo &info);

    bool isActive() const { return m_active; }
    int index() const { return m_index; }
    int total() const { return int(m_positions.size()); }
    QString phase() const { return m_before ? QStringLiteral("before") : QStringLiteral("after"); }
    const std::vector<ReviewPosition> &positions() const { return m_positions; }
    const ReviewRecords &records() const { return m_records; }
    // Records restored from a loaded game's comments replace the current ones.
    void setRecords(ReviewRecords records) { m_records = std::move(records); }
    // A record made elsewhere (a live classification) joins the review results.
    void addRecord(int ply, const ReviewRecord &record) { m_records.insert(ply, record); }
    // The record of a ply, if any.
    std::optional<ReviewRecord> record(int ply) const;
    // The time this review still needs, estimated from its timing (0 when not active).
    qint64 timeLeftMs() const { return m_active ? review_time_left_ms(m_timing, m_index, total()) : 0; }
    // Why the last review ended early (message key), empty otherwise.
    QString failure() const { return m_failure; }

signals:
    // Phase "before" of a position: the board shows its after_fen with the move highlighted.
    void positionShown(const ReviewPosition &position, int index, int total);
    // A record was made for position.ply; current of total positions are done.
    void recordMade(const ReviewPosition &position, const ReviewRecord &record);
    void progress(int current, int total);
    void finished();
    void cancelled();
    // The engine died or stopped answering: the review ended, records kept (message key).
    void failed(const QString &messageKey);

private:
    void _startPosition();
    void _capture();
    void _searchTimedOut();
    void _finishPosition(std::optional<int> score);
    void _fail(const QString &key);
    void _schedule(int ms, void (GameReview::*step)());
    void _engineEnded();
    QString _fenNow() const;

    ClockSource *m_clock;
    QPointer<EngineClient> m_engine;
    QPointer<BoardModel> m_board;
    ReviewTiming m_timing;
    bool m_chess960 = false;
    std::vector<ReviewPosition> m_positions;
    ReviewRecords m_records;
    bool m_active = false;
    bool m_before = true;
    bool m_carried = false;  // the "before" phase of the current move was carried over
    int m_index = 0;
    int m_retries = 0;
    int m_silent = 0;
    int m_job = 0;
    bool m_searchRunning = false;
    std::optional<AnalysisInfo> m_last;
    std::optional<int> m_bestScore;
    std::optional<QPair<QString, QString>> m_best;  // UCI, SAN
    QString m_bestPv;
    ClockSource::TimerId m_timer = 0;
    QString m_failure;
};

// What the board shows for a reviewed move: the class badge on the move's destination
// and, when the engine preferred another move, the best-move arrow.
// Squares come from the UCI texts; nothing for a text that does not name two squares.
std::optional<BoardBadge> review_badge(const ReviewRecord &record);
QList<BoardArrow> review_best_move_arrows(const ReviewRecord &record);
// The from and to squares of a UCI move text (a1 = 0), or nothing.
std::optional<QPair<int, int>> uci_squares(const QString &uci);

// What decides whether a finished game is reviewed on its own.
struct AutoReviewConditions {
    bool setting_on = false;                   // auto_analyze_finished_human_games
    QString game_mode;                         // only "human_vs_zel"
    bool game_finished = false;
    bool game_running = false;
    bool pgn_game_exists = false;
    bool engine_available = false;
    bool review_running = false;
    bool continued_after_time_forfeit = false; // the player went on informally after a flag fall
    QString termination;                       // "time forfeit" never
};
bool auto_review_allowed(const AutoReviewConditions &c);

// The automatic review of a finished game: once the result window is gone (or at once
// without one) the conditions are checked, and again 150 ms later, before starting.
class AutoReviewScheduler : public QObject {
    Q_OBJECT
public:
    AutoReviewScheduler(ClockSource *clock, std::function<AutoReviewConditions()> conditions,
                        std::function<void()> startReview, QObject *parent = nullptr);
    void schedule(QObject *resultWindow = nullptr);
    void cancel();
    bool isPending() const { return m_waitingForWindow || m_timer != 0; }

private:
    void _windowGone();

    ClockSource *m_clock;
    std::function<AutoReviewConditions()> m_conditions;
    std::function<void()> m_start;
    QMetaObject::Connection m_windowConnection;
    bool m_waitingForWindow = false;
    ClockSource::TimerId m_timer = 0;
};
