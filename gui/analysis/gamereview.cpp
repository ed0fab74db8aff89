/*
 * Walks through the moves of a game, has the engine judge the position before and after each one,
 * and makes a record from the two scores; it also decides when a finished game is reviewed without
 * being asked. start leads to _startPosition, which begins a search; its outcome arrives through
 * _capture or handle_search_result and goes to _finishPosition, which schedules _startPosition
 * again after a pause. m_before tells which half of the move at m_index is under way. One timer
 * serves all steps, and each step does nothing once m_active is false. Engine output must be
 * passed to the two handle_ methods.
 */
#include "gamereview.h"

#include "engines/engineclient.h"
#include "game/boardmodel.h"

#include <algorithm>
#include <cmath>

int normalize_review_phase_ms(double ms)
{
    // NaN and infinity take the default, as converting NaN to int below would be undefined.
    if (!std::isfinite(ms))
        return GAME_REVIEW_PHASE_MS;
    // Whole seconds from 1 to 240: 2400 gives 2000, 300 rounds to 0 and is raised to 1000, 999999
    // is cut to 240000.
    const double seconds = std::clamp(std::round(ms / 1000.0), 1.0, 240.0);
    return int(seconds) * 1000;
}

ReviewTiming review_timing(int phaseMs, bool quick)
{
    ReviewTiming t;
    // Quick mode ignores phaseMs and lets neighbouring moves share a search; otherwise the pause
    // and the sharing keep their defaults.
    if (quick) {
        t.phase_ms = GAME_REVIEW_QUICK_PHASE_MS;
        t.pause_ms = GAME_REVIEW_QUICK_PAUSE_MS;
        t.share_positions = true;
    } else {
        t.phase_ms = normalize_review_phase_ms(phaseMs);
    }
    return t;
}

qint64 review_time_left_ms(const ReviewTiming &timing, int done, int total)
{
    const int left = std::max(0, total - std::max(0, done));
    if (left == 0)
        return 0;
    // Widened to 64 bits before multiplying. For 40 moves at 3000 ms plus 200 ms pause, separate
    // searches need 80 * 3200 = 256000 ms; shared ones need 41 * 3200 = 131200 ms at the start and
    // 30 * 3200 = 96000 ms after 10 moves.
    const qint64 perPosition = qint64(std::max(0, timing.phase_ms)) + std::max(0, timing.pause_ms);
    // Shared positions: one analysis per move (and one for the very first position).
    const qint64 analyses = timing.share_positions ? left + (done == 0 ? 1 : 0) : 2 * qint64(left);
    return analyses * perPosition;
}

std::vector<ReviewPosition> build_review_positions(const ChessBoard &start, const QStringList &uciMoves,
                                                   QString *error)
{
    std::vector<ReviewPosition> out;
    ChessBoard board = start;
    for (const QString &text : uciMoves) {
        const std::optional<ChessMove> m = board.parseUci(text.trimmed());
        if (!m) {
            // out holds the moves accepted so far, so its size plus 1 is the ply of the bad one.
            // With a bad fifth move the caller gets four positions and the error text.
            if (error)
                *error = QStringLiteral("illegal move %1 at ply %2").arg(text).arg(out.size() + 1);
            break;
        }
        ReviewPosition p;
        p.ply = int(out.size()) + 1;
        // Notation, mover and FEN all describe the position before the move, so they are taken
        // before push changes the board.
        p.san = board.san(*m);
        p.mover = board.turn();
        p.before_fen = board.fen();
        p.move_uci = board.uci(*m);
        board.push(*m);
        p.after_fen = board.fen();
        p.is_checkmate = board.isCheckmate();
        out.push_back(std::move(p));
    }
    return out;
}

GameReview::GameReview(ClockSource *clock, EngineClient *engine, QObject *parent)
    : QObject(parent), m_clock(clock), m_engine(engine)
{
    if (engine)
        connect(engine, &EngineClient::processEnded, this, &GameReview::_engineEnded);
}

void GameReview::setEngine(EngineClient *engine)
{
    if (engine == m_engine)
        return;
    // Done while m_engine is still the old engine, so that its pending work is cancelled and not
    // the new one's.
    if (m_active)
        cancel();
    // Otherwise the old engine's exit would fail a review running on the new one.
    if (m_engine)
        disconnect(m_engine, &EngineClient::processEnded, this, &GameReview::_engineEnded);
    m_engine = engine;
    if (engine)
        connect(engine, &EngineClient::processEnded, this, &GameReview::_engineEnded);
}

bool GameReview::start(std::vector<ReviewPosition> positions, ReviewTiming timing, bool chess960)
{
    if (m_active || positions.empty() || !m_engine || !m_engine->isRunning())
        return false;
    m_positions = std::move(positions);
    m_timing = timing;
    m_chess960 = chess960;
    m_records.clear();
    m_index = 0;
    m_before = true;
    m_carried = false;
    m_bestScore.reset();
    m_best.reset();
    m_bestPv.clear();
    m_silent = 0;
    m_failure.clear();
    // Must be set before _startPosition, which returns at once when no review is active.
    m_active = true;
    m_engine->set_chess960_position(chess960, chess960 ? m_positions.front().before_fen : QString());
    // Clears what earlier searches left in the engine's hash table, as it could change the result
    // of a node-limited search.
    if (m_timing.nodes > 0 && m_timing.clear_hash)
        m_engine->send_command(QStringLiteral("setoption name Clear Hash"));
    emit progress(0, total());
    _startPosition();
    return true;
}

void GameReview::_schedule(int ms, void (GameReview::*step)())
{
    m_clock->cancel(m_timer);
    m_timer = m_clock->single_shot(ms, [this, step] {
        // Reset before the step runs, because the step may schedule the next timer and its id must
        // not be overwritten.
        m_timer = 0;
        (this->*step)();
    });
}

QString GameReview::_fenNow() const
{
    const ReviewPosition &p = m_positions[std::size_t(m_index)];
    return m_before ? p.before_fen : p.after_fen;
}

void GameReview::_startPosition()
{
    if (!m_active)
        return;
    if (m_index >= total()) {
        // Cleared before the signals, so a listener of finished can start another review from its
        // handler.
        m_active = false;
        if (m_engine && m_engine->isRunning())
            m_engine->stop_analysis();
        emit progress(total(), total());
        emit finished();
        return;
    }
    const ReviewPosition &p = m_positions[std::size_t(m_index)];
    if (m_before) {
        // The board already shows the move as played, although the engine first looks at the
        // position before it.
        if (m_board) {
            if (auto after = ChessBoard::fromFen(p.after_fen, m_chess960))
                m_board->setBoard(*after);
            if (auto sq = uci_squares(p.move_uci))
                m_board->setLastMove(sq->first, sq->second);
        }
        emit positionShown(p, m_index, total());
        if (m_carried) {
            // The previous move's analysis already gave this position's score and best move.
            m_carried = false;
            m_before = false;
        }
    }
    // Forgets the previous position's output; it would otherwise be taken as the score of this one
    // if the engine stayed silent.
    m_last.reset();
    m_retries = 0;
    if (!m_engine || !m_engine->isRunning()) {
        _fail(QStringLiteral("review_engine_failed"));
        return;
    }
    // Two ways to search: with a node limit the engine reports the end itself and the timer only
    // guards against no answer; without one it analyses until _capture reads the latest output
    // after phase_ms.
    if (m_timing.nodes > 0) {
        m_job = m_engine->analyse_nodes(_fenNow(), m_timing.nodes);
        // 0 means that no search was started.
        if (m_job == 0) {
            _fail(QStringLiteral("review_engine_failed"));
            return;
        }
        m_searchRunning = true;
        _schedule(m_timing.search_timeout_ms, &GameReview::_searchTimedOut);
        return;
    }
    m_engine->update_analysis_position(_fenNow());
    _schedule(m_timing.phase_ms, &GameReview::_capture);
}

void GameReview::_searchTimedOut()
{
    if (!m_active)
        return;
    m_searchRunning = false;
    _fail(QStringLiteral("review_engine_no_answer"));
}

void GameReview::handle_analysis_update(const AnalysisInfo &info)
{
    // The latest non-empty update replaces the one before, whatever its depth.
    if (m_active && !info.isEmpty())
        m_last = info;
}

void GameReview::handle_search_result(int job, const std::optional<QString> &, const AnalysisInfo &info)
{
    // The job number keeps out a late answer to an earlier search, which would be booked on the
    // wrong position.
    if (!m_active || !m_searchRunning || job != m_job)
        return;
    m_searchRunning = false;
    m_clock->cancel(m_timer);
    m_timer = 0;
    m_last = info;
    const ReviewPosition &p = m_positions[std::size_t(m_index)];
    // Engine scores are from the side to move, which after the move is the opponent. Turned to
    // White's view, 30 for Black to move becomes -30, so both halves can be compared.
    const zel::Color side = m_before ? p.mover : ~p.mover;
    _finishPosition(m_last ? review_score_to_white_cp(*m_last, side) : std::nullopt);
}

void GameReview::_capture()
{
    if (!m_active)
        return;
    const ReviewPosition &p = m_positions[std::size_t(m_index)];
    const zel::Color side = m_before ? p.mover : ~p.mover;
    std::optional<int> score = m_last ? review_score_to_white_cp(*m_last, side) : std::nullopt;
    // Grants one extra wait of retry_ms per position. If there is still no score, _finishPosition
    // counts it as 0.
    if (!score && m_retries == 0) {
        m_retries = 1;
        _schedule(m_timing.retry_ms, &GameReview::_capture);
        return;
    }
    // A position with moves to search must bring some word from the engine; repeated
    // silence means it hangs (a finished position may rightly say nothing).
    const bool hasMoves = [&] {
        auto b = ChessBoard::fromFen(_fenNow(), m_chess960);
        return b && !b->legalMoves().empty();
    }();
    if (!m_last && hasMoves) {
        // Counts silent positions in a row; any output, or a position without legal moves, sets it
        // back to 0. With a limit of 3 the third one fails the review, and a limit of 0 acts as 1.
        if (++m_silent >= std::max(1, m_timing.silent_limit)) {
            _fail(QStringLiteral("review_engine_no_answer"));
            return;
        }
    } else {
        m_silent = 0;
    }
    if (m_engine && m_engine->isRunning())
        m_engine->stop_analysis();
    _finishPosition(score);
}

void GameReview::_finishPosition(std::optional<int> captured)
{
    const ReviewPosition &p = m_positions[std::size_t(m_index)];
    const int score = captured.value_or(0);
    const QString pv = m_last ? m_last->value(QStringLiteral("pv")) : QString();
    // The first half only stores score, line and best move for the comparison. The record is made
    // in the second half, and m_index moves on there alone.
    if (m_before) {
        m_bestScore = score;
        m_bestPv = pv;
        m_best.reset();
        if (auto before = ChessBoard::fromFen(p.before_fen, m_chess960))
            m_best = legal_first_move(*before, pv);
        m_before = false;
    } else {
        ReviewRecord r;
        ReviewClassification c;
        int evaluation = score;
        if (p.is_checkmate) {
            // The mover has mated, whatever the engine says about a finished position.
            c.cls = classify_move_loss(0);
            // Scores are White's, so a mate by Black is negative.
            evaluation = p.mover == zel::WHITE ? MATE_SCORE_BASE : -MATE_SCORE_BASE;
        } else {
            const int best = m_bestScore.value_or(0);
            const int loss = review_move_loss(best, score, p.mover);
            c = classify_review_move(loss, best, score, p.mover);
            // A move that scored better than the expected best gives a negative loss: -20 is
            // stored as 0, while the classification above still receives -20.
            r.loss = std::max(0, loss);
        }
        r.label = c.cls.label;
        r.icon = c.cls.icon;
        r.tag = c.cls.tag;
        r.gain_cp = c.gain_cp;
        r.played_move = p.move_uci;
        r.evaluation_cp = evaluation;
        if (m_best) {
            r.best_move = m_best->first;
            r.best_san = m_best->second;
        }
        // The two lines start from different positions: the best line replaces the move, the
        // refutation answers it. Each needs its own board to be written in SAN.
        if (is_doubtful_tag(r.tag)) {
            if (auto before = ChessBoard::fromFen(p.before_fen, m_chess960))
                r.best_line = pv_to_san(*before, m_bestPv);
            if (auto after = ChessBoard::fromFen(p.after_fen, m_chess960))
                r.refutation = pv_to_san(*after, pv);
        }
        m_records.insert(p.ply, r);
        if (m_board) {
            m_board->setEvaluation(evaluation);
            m_board->setBadge(review_badge(r));
            m_board->setReviewArrows(review_best_move_arrows(r));
        }
        // p still refers to the old entry, so the signals below report the finished move although
        // the index has moved on.
        ++m_index;
        m_before = true;
        m_bestScore.reset();
        m_best.reset();
        m_bestPv.clear();
        // In an unbroken game the position after 1. e4 is also the one before 1... e5. Its score
        // and line are then reused, and m_carried makes _startPosition skip the first half of the
        // next move.
        if (m_timing.share_positions && m_index < total()
            && m_positions[std::size_t(m_index)].before_fen == p.after_fen) {
            const ReviewPosition &next = m_positions[std::size_t(m_index)];
            m_bestScore = score;
            m_bestPv = pv;
            if (auto before = ChessBoard::fromFen(next.before_fen, m_chess960))
                m_best = legal_first_move(*before, pv);
            m_carried = true;
        }
        emit recordMade(p, r);
        emit progress(m_index, total());
    }
    // A listener of the signals above may have cancelled the review, so the next step needs this
    // check.
    if (m_active)
        _schedule(m_timing.pause_ms, &GameReview::_startPosition);
}

void GameReview::_fail(const QString &key)
{
    // All state is settled before failed goes out, so a handler sees an inactive review. The
    // records made so far are kept.
    const bool wasActive = m_active;
    m_clock->cancel(m_timer);
    m_timer = 0;
    m_active = false;
    m_searchRunning = false;
    m_last.reset();
    m_failure = key;
    if (m_engine && m_engine->isRunning())
        m_engine->cancel_pending();
    if (wasActive)
        emit failed(key);
}

void GameReview::_engineEnded()
{
    if (m_active)
        _fail(QStringLiteral("review_engine_failed"));
}

void GameReview::cancel()
{
    m_clock->cancel(m_timer);
    m_timer = 0;
    const bool wasActive = m_active;
    m_active = false;
    m_searchRunning = false;
    m_last.reset();
    // Emits nothing without a running review, so repeated calls do no harm. The records stay until
    // clear or the next start.
    if (wasActive) {
        if (m_engine && m_engine->isRunning())
            m_engine->cancel_pending();
        emit cancelled();
    }
}

void GameReview::clear()
{
    // Comes first, so that listeners of cancelled can still read the records.
    cancel();
    m_positions.clear();
    m_records.clear();
    m_index = 0;
    m_before = true;
    m_carried = false;
    m_bestScore.reset();
    m_best.reset();
    m_bestPv.clear();
    m_failure.clear();
}

std::optional<ReviewRecord> GameReview::record(int ply) const
{
    auto it = m_records.constFind(ply);
    if (it == m_records.cend())
        return std::nullopt;
    return *it;
}

// Reads only the first four characters: "e7e8q" gives the squares of e7 and e8, the promotion
// piece being ignored. Short text and the null move "0000" give nothing.
std::optional<QPair<int, int>> uci_squares(const QString &uci)
{
    if (uci.size() < 4)
        return std::nullopt;
    auto square = [&](int i) -> int {
        const QChar f = uci.at(i), r = uci.at(i + 1);
        if (f < QLatin1Char('a') || f > QLatin1Char('h') || r < QLatin1Char('1') || r > QLatin1Char('8'))
            return -1;
        return makeSquare(f.unicode() - 'a', r.unicode() - '1');
    };
    const int from = square(0), to = square(2);
    if (from < 0 || to < 0)
        return std::nullopt;
    return QPair<int, int>(from, to);
}

std::optional<BoardBadge> review_badge(const ReviewRecord &record)
{
    const auto sq = uci_squares(record.played_move);
    if (!sq || record.tag.isEmpty())
        return std::nullopt;
    // The badge sits on the square the piece moved to.
    return BoardBadge{sq->second, record.icon, review_badge_color(record.tag)};
}

QList<BoardArrow> review_best_move_arrows(const ReviewRecord &record)
{
    // No arrow when the best move is the one played, since there is nothing better to point at.
    if (!record.best_move || *record.best_move == record.played_move)
        return {};
    const auto sq = uci_squares(*record.best_move);
    if (!sq)
        return {};
    return {BoardArrow{sq->first, sq->second, QStringLiteral("#40d68a"), 0}};
}

bool auto_review_allowed(const AutoReviewConditions &c)
{
    // Time forfeits are turned down before anything else, whatever the case of the termination
    // text.
    if (c.continued_after_time_forfeit || c.termination.compare(QLatin1String("time forfeit"), Qt::CaseInsensitive) == 0)
        return false;
    return c.setting_on && c.game_mode == QLatin1String("human_vs_zel") && c.game_finished && !c.game_running
           && c.pgn_game_exists && c.engine_available && !c.review_running;
}

AutoReviewScheduler::AutoReviewScheduler(ClockSource *clock, std::function<AutoReviewConditions()> conditions,
                                         std::function<void()> startReview, QObject *parent)
    : QObject(parent), m_clock(clock), m_conditions(std::move(conditions)), m_start(std::move(startReview))
{
}

void AutoReviewScheduler::schedule(QObject *resultWindow)
{
    // Drops an earlier wait first, so at most one automatic review is pending.
    cancel();
    if (!auto_review_allowed(m_conditions()))
        return;
    if (!resultWindow) {
        _windowGone();
        return;
    }
    m_waitingForWindow = true;
    // Waits for the window to be destroyed; merely hiding it does not start the review.
    m_windowConnection = connect(resultWindow, &QObject::destroyed, this, &AutoReviewScheduler::_windowGone);
}

void AutoReviewScheduler::_windowGone()
{
    disconnect(m_windowConnection);
    m_waitingForWindow = false;
    // Asked again, because a new game or a changed setting may have come while the window was
    // open; the timer asks a third time after its 150 ms.
    if (!auto_review_allowed(m_conditions()))
        return;
    m_timer = m_clock->single_shot(150, [this] {
        m_timer = 0;
        if (auto_review_allowed(m_conditions()))
            m_start();
    });
}

void AutoReviewScheduler::cancel()
{
    // Both ways of waiting are undone, the window's signal and the timer, as either could still
    // start a review.
    disconnect(m_windowConnection);
    m_waitingForWindow = false;
    m_clock->cancel(m_timer);
    m_timer = 0;
}
