/*
 * Takes each snapshot of the analysis engine to a single consumer: a running review first, then a
 * running advice request, then live analysis. Live snapshots pass through a short buffer while a
 * game runs, then feed the resign monitor, the evaluation bar, the classification of the last move
 * and the board arrows. Updates from the playing engines take a separate path into the information
 * box. What may be shown is decided anew each time from the host's analysis_context and the on/off
 * flags kept here. A change of engine or game must go through stop_for_new_context, which empties
 * the shared state.
 */
#include "liveanalysis.h"

#include "analysislines.h"
#include "gamereview.h"

#include "engines/engineclient.h"
#include "game/boardmodel.h"

#include <algorithm>
#include <cmath>

namespace {

QString dash()
{
    return QStringLiteral("-");
}

}  // namespace

LiveAnalysisController::LiveAnalysisController(ClockSource *clock, EngineClient *analysisEngine, BoardModel *board,
                                               AnalysisHost *host, QObject *parent)
    : QObject(parent), m_clock(clock), m_engine(analysisEngine), m_board(board), m_host(host)
{
    m_info.caption = QStringLiteral("Depth:");
    _bindEngine();
}

void LiveAnalysisController::_bindEngine()
{
    if (!m_engine)
        return;
    // Both callbacks capture this, so setEngine empties them on the old engine before it binds the
    // new one.
    m_engine->setAnalysisCallback([this](AnalysisInfo info) { on_analysis_engine_update(info); });
    m_engine->setGuiCallback([this](int job, std::optional<QString> best, AnalysisInfo info) {
        if (m_review)
            m_review->handle_search_result(job, best, info);
    });
}

void LiveAnalysisController::setEngine(EngineClient *engine)
{
    if (engine == m_engine)
        return;
    // Runs while m_engine is still the old engine, so the stop command reaches the engine that is
    // searching. The review keeps its own engine pointer, which is not changed here.
    stop_for_new_context();
    if (m_engine) {
        m_engine->setAnalysisCallback({});
        m_engine->setGuiCallback({});
    }
    m_engine = engine;
    _bindEngine();
}

void LiveAnalysisController::attachReview(GameReview *review)
{
    m_review = review;
}

bool LiveAnalysisController::_is_computer_match_running() const
{
    const AnalysisContext ctx = m_host->analysis_context();
    return ctx.game_running && ctx.computer_match;
}

zel::Color LiveAnalysisController::_shown_turn() const
{
    // Without a board White is assumed, which leaves the sign of converted scores to that default.
    return m_board ? m_board->board().turn() : zel::WHITE;
}

// --- Switching on and off ----------------------------------------------------------

bool LiveAnalysisController::toggle_analysis()
{
    // The flag drops before the engine is told to stop, so a snapshot that still arrives
    // afterwards is ignored by on_analysis_engine_update. The buffer is emptied for the same
    // reason: a waiting update would redraw the arrows.
    if (m_analyzing) {
        m_analyzing = false;
        _cancel_buffer();
        if (m_engine && m_engine->isRunning())
            m_engine->stop_analysis();
        _set_arrows({});
        _set_info_values(dash());
        m_info.pv = QStringLiteral("-");
        m_info.pv_message.clear();
        m_analyzedFen.clear();
        emit infoChanged();
        emit analyzingChanged(false);
        return false;
    }
    const AnalysisContext ctx = m_host->analysis_context();
    // A refusal during a running game is silent, while a refusal outside one tells the user why
    // through the talk panel.
    if (ctx.game_running) {
        // While a game runs: a match between computer participants (when the setting
        // allows it), or the player's own unrated game on request (training); never a
        // rated game nor a game of a rated tournament the player entered.
        const bool computerMatch = ctx.computer_match && !ctx.player_in_game && m_nonhumanMatchAnalysis;
        const bool ownUnrated = ctx.player_in_game && !ctx.rated && !ctx.rated_tournament_entered;
        if (!computerMatch && !ownUnrated)
            return false;
    } else if (!ctx.pgn_game_shown && !ctx.game_finished && !ctx.setup_position) {
        m_host->show_talk_message(QStringLiteral("analysis_restricted"));
        return false;
    }
    if (!m_engine || !m_engine->isRunning()) {
        m_host->show_talk_message(QStringLiteral("analysis_unavailable"));
        return false;
    }
    // The check above lets the player's own running game through only when it is unrated, so a
    // rated context here means a computer match or no running game.
    if (ctx.rated)
        m_host->make_game_unrated();
    m_engine->cancel_pending();
    // Must be set before restart_for_current_position, which returns at once while the flag is
    // off.
    m_analyzing = true;
    emit analyzingChanged(true);
    restart_for_current_position();
    return true;
}

// Points the engine at the board's current position and blanks what was shown for the previous
// one. It has to follow move_played, which compares m_analyzedFen with the position before the
// move and copies m_lastAnalysisPv; both are overwritten here.
void LiveAnalysisController::restart_for_current_position()
{
    if (!m_analyzing || !m_engine || !m_board)
        return;
    // An update still waiting in the buffer belongs to the position that was left.
    _cancel_buffer();
    _set_arrows({});
    _set_info_values(dash());
    m_info.pv_message = QStringLiteral("calculation");
    emit infoChanged();
    m_analyzedFen = m_board->board().fen();
    m_lastAnalysisPv.clear();
    m_engine->update_analysis_position(m_analyzedFen);
}

// --- Analysis-engine updates ---------------------------------------------------------

void LiveAnalysisController::on_analysis_engine_update(const AnalysisInfo &info)
{
    if (m_review && m_review->isActive()) {
        // The review reads the latest snapshot when its timer fires. The bar follows the
        // review's records: this snapshot's side to move is not the shown board's.
        m_review->handle_analysis_update(info);
        return;
    }
    if (m_adviceRunning) {
        const QStringList moves = info.value(QStringLiteral("pv")).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A snapshot without a pv is dropped, so m_adviceInfo keeps the last one that named a move
        // and _finish_advice can still use it.
        if (!moves.isEmpty()) {
            m_adviceInfo = info;
            _set_hint_arrow(moves.first());
        }
        return;
    }
    if (m_analyzing) {
        // Listeners of this signal get every live snapshot, including those that the buffer below
        // replaces before they are shown.
        emit liveSnapshot(info);
        _queue_live_update(info);
    }
}

// Without a running game an update is handled at once. During a game the first one starts a timer
// and later ones only replace the stored snapshot, so the newest is handled when the timer fires.
// The timer is not restarted by new snapshots; otherwise a fast engine could postpone the display
// again and again.
void LiveAnalysisController::_queue_live_update(const AnalysisInfo &info)
{
    const AnalysisContext ctx = m_host->analysis_context();
    if (!ctx.game_running) {
        _handle_analysis_update(info);
        return;
    }
    m_buffer = info;
    if (m_bufferTimer)
        return;
    const int delay = ctx.computer_match ? LIVE_ANALYSIS_MATCH_BUFFER_MS : LIVE_ANALYSIS_BUFFER_MS;
    m_bufferTimer = m_clock->single_shot(delay, [this] {
        // Cleared first so that the next snapshot can start a new timer; while it is non-zero,
        // _queue_live_update only fills the buffer.
        m_bufferTimer = 0;
        std::optional<AnalysisInfo> buffered = std::move(m_buffer);
        // Moving out of an optional leaves it holding a moved-from value, so it has to be reset
        // explicitly.
        m_buffer.reset();
        // The state may have changed during the delay: an update is dropped when analysis was
        // switched off or the game has ended meanwhile.
        if (buffered && m_analyzing && m_host->analysis_context().game_running)
            _handle_analysis_update(*buffered);
    });
}

void LiveAnalysisController::_cancel_buffer()
{
    m_clock->cancel(m_bufferTimer);
    m_bufferTimer = 0;
    m_buffer.reset();
}

// Spreads one snapshot over the resign monitor, the bar, the pending classification and the
// arrows. When none of the three permissions holds, nothing is touched, not even the arrows
// already drawn.
void LiveAnalysisController::_handle_analysis_update(const AnalysisInfo &info)
{
    if (!engine_info_allowed() && !evaluation_bar_allowed() && !m_host->resign_monitoring_allowed())
        return;
    const EngineInfo typed = EngineInfo::fromText(info);
    m_lastAnalysisPv = typed.pv;
    const zel::Color turn = _shown_turn();
    // Engine scores are relative to the side to move, so the shown board must be the analysed
    // position for the sign to come out right for White.
    const std::optional<int> score = review_score_to_white_cp(typed.score, turn);
    if (score) {
        const int depth = typed.depth.value_or(0);
        m_host->resign_monitor_score(*score, depth);
        if (evaluation_bar_allowed()) {
            // Kept as the evaluation before the next move: move_played copies it into the pending
            // move. It is stored only while the bar is allowed, so without that permission no new
            // value is gathered for classification.
            m_lastLiveEval = score;
            set_evaluation(score, typed.score->isMate() ? mate_text(*typed.score, turn) : QString());
        }
        // A move is judged only once the search is deep enough and enough time has passed since it
        // was played. Until then it stays pending and a later snapshot tries again. A snapshot
        // without a depth counts as depth 0.
        if (m_pending && depth >= LIVE_CLASSIFICATION_MIN_DEPTH
            && m_clock->now_ms() - m_pending->started >= LIVE_CLASSIFICATION_DELAY_MS)
            _classify_pending(info, *score);
    }
    QStringList moves, others;
    const bool arrowsShown = !_is_computer_match_running() || m_nonhumanMatchArrows;
    if (m_analyzing && arrowsShown) {
        // Four moves are enough, since analysis_arrows draws no more. When arrows are not allowed
        // both lists stay empty, and _set_arrows then removes the old ones.
        moves = m_lastAnalysisPv.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, 4);
        // The other lines of a MultiPV search: their first moves.
        for (int k = 2; k <= 5; ++k) {
            const QString first = multipvLine(info, k).value(QStringLiteral("pv")).section(QLatin1Char(' '), 0, 0,
                                                                                           QString::SectionSkipEmpty);
            if (!first.isEmpty())
                others << first;
        }
    }
    _set_arrows(moves, others);
}

// Turns the pending move into a review record by comparing the evaluation saved before the move
// with nowCp, both from White's view. The mover tells review_move_loss in which direction a change
// is a loss.
void LiveAnalysisController::_classify_pending(const AnalysisInfo &info, int nowCp)
{
    Q_UNUSED(info);
    // Copied because the reset destroys the original. Clearing it here also means that a move is
    // classified at most once.
    const PendingMove p = *m_pending;
    m_pending.reset();
    const int loss = review_move_loss(p.before_cp, nowCp, p.mover);
    const MoveClass cls = classify_move_loss(loss);
    // The class comes from the raw loss, but the stored loss is never negative: a result of -30, a
    // move that gained, is kept as 0.
    m_liveBadge = LiveMoveBadge{cls.label, cls.icon, cls.tag, std::max(0, loss), p.move_uci};

    ReviewRecord r;
    r.label = cls.label;
    r.icon = cls.icon;
    r.tag = cls.tag;
    r.loss = std::max(0, loss);
    r.played_move = p.move_uci;
    r.evaluation_cp = nowCp;
    // The engine's choice comes from its analysis of the position before the move.
    if (auto before = ChessBoard::fromFen(p.before_fen)) {
        if (auto best = legal_first_move(*before, p.before_pv)) {
            r.best_move = best->first;
            r.best_san = best->second;
        }
    }
    r.annotations = {QStringLiteral("[%eval ") + review_eval_value_text(nowCp) + QLatin1Char(']'),
                     QStringLiteral("[%zelclass ") + r.tag + QLatin1Char(']')};
    if (r.best_move)
        r.annotations.push_back(QStringLiteral("[%zelbest ") + *r.best_move + QLatin1Char(']'));

    m_liveSummary.insert(p.ply, r);
    // Records of a computer match go only into the live summary. The signal passes the flag on, so
    // that its receiver can tell the two cases apart.
    const bool storeInGame = !_is_computer_match_running();
    if (storeInGame) {
        m_liveMatchInfo.insert(p.ply, r);
        if (m_review)
            m_review->addRecord(p.ply, r);
    }
    if (m_board && m_showLiveClassification)
        m_board->setBadge(review_badge(r));
    emit liveRecordMade(p.ply, r, storeInGame);
}

// Remembers a played move for later classification, with copies of the evaluation and line that
// belong to the time before it. If analysis or the display is off, no evaluation exists, or the
// analysed position is not beforeFen, there is nothing to compare with, so the pending move and
// the old badge are removed. A new pending move replaces one that was never classified.
void LiveAnalysisController::move_played(zel::Color mover, int ply, const QString &uci, const QString &beforeFen)
{
    if (m_analyzing && m_showLiveClassification && m_lastLiveEval && m_analyzedFen == beforeFen) {
        m_pending = PendingMove{mover, *m_lastLiveEval, ply, uci, beforeFen, m_lastAnalysisPv, m_clock->now_ms()};
        return;
    }
    m_pending.reset();
    m_liveBadge.reset();
    if (m_board)
        m_board->setBadge(std::nullopt);
}

void LiveAnalysisController::_set_arrows(const QStringList &moves, const QStringList &otherFirstMoves)
{
    m_pvMoves = moves;
    // Arrows set here are no longer a hint, so position_changed must not remove them as one.
    // _finish_advice therefore sets m_hintFen only after its last call of this method.
    m_hintFen.clear();
    if (!m_board)
        return;
    const QList<BoardArrow> arrows = analysis_arrows(moves, otherFirstMoves, m_arrowFill);
    if (arrows != m_board->analysisArrows())
        m_board->setAnalysisArrows(arrows);
}

void LiveAnalysisController::_set_hint_arrow(const QString &move)
{
    m_pvMoves = {move};
    if (!m_board)
        return;
    QList<BoardArrow> arrows;
    // Text that does not name two squares leaves the list empty, which removes the previous arrow.
    if (const auto sq = uci_squares(move))
        arrows.push_back(BoardArrow{sq->first, sq->second, QString::fromLatin1(HINT_ARROW), 0, 9});
    if (arrows != m_board->analysisArrows())
        m_board->setAnalysisArrows(arrows);
}

void LiveAnalysisController::position_changed()
{
    // An empty m_hintFen means that no finished hint is on the board. The same position reported
    // again leaves the hint in place.
    if (m_hintFen.isEmpty() || !m_board || m_board->board().fen() == m_hintFen)
        return;
    m_hintFen.clear();
    // While advice or live analysis runs, the arrows belong to it and are left alone.
    if (!m_adviceRunning && !m_analyzing)
        _set_arrows({});
}

// --- Playing-engine updates and the information box ---------------------------------

void LiveAnalysisController::on_match_playing_engine_update(zel::Color colour, const AnalysisInfo &info)
{
    const AnalysisContext ctx = m_host->analysis_context();
    // A pondering engine must not overwrite the mover's information.
    if (ctx.game_running && colour != ctx.game_turn)
        return;
    on_playing_engine_update(info, colour);
}

void LiveAnalysisController::on_playing_engine_update(const AnalysisInfo &info, std::optional<zel::Color> thinking)
{
    const AnalysisContext ctx = m_host->analysis_context();
    // Stored before the permission checks, so the host receives the information even when nothing
    // may be displayed.
    if (ctx.custom_tournament_without_player)
        m_host->store_match_engine_info(thinking.value_or(ctx.game_turn), info);
    if (!engine_info_allowed() && !evaluation_bar_allowed() && !m_host->resign_monitoring_allowed())
        return;
    // Remembered even while the box is hidden, so toggle_analysis_info can fill it at once when it
    // is shown again.
    m_lastPlaying = info;
    m_lastPlayingColour = thinking;
    m_host->refresh_draw_offer();
    if (engine_info_allowed() && !m_infoHidden)
        _refresh_info_box(info, false);
}

void LiveAnalysisController::_refresh_info_box(const AnalysisInfo &info, bool force)
{
    const EngineInfo typed = EngineInfo::fromText(info);
    const qint64 now = m_clock->now_ms();
    // An update with an unchanged depth is skipped within the throttle time, while a new depth
    // shows immediately. A negative m_lastInfoUpdate means nothing has been shown yet and lets the
    // next update through.
    if (!force && m_lastInfoUpdate >= 0 && typed.depth == m_lastDepthShown && now - m_lastInfoUpdate < INFO_BOX_THROTTLE_MS)
        return;
    m_lastInfoUpdate = now;
    m_lastDepthShown = typed.depth;
    const QString name = m_host->analysis_source_name().left(15);
    m_info.caption = name.isEmpty() ? QStringLiteral("Depth:") : name;
    m_info.score = info_score_text(typed);
    m_info.depth = info_depth_text(typed, !name.isEmpty());
    m_info.nodes = typed.nodes ? QString::number(*typed.nodes) : dash();
    m_info.nps = typed.nps ? QString::number(*typed.nps) : dash();
    m_info.pv = pv_preview_text(typed.pv);
    m_info.pv_message.clear();
    emit infoChanged();
}

void LiveAnalysisController::_set_info_values(const QString &text)
{
    m_info.score = m_info.depth = m_info.nodes = m_info.nps = text;
}

void LiveAnalysisController::toggle_analysis_info()
{
    if (!engine_info_allowed())
        return;
    m_infoHidden = !m_infoHidden;
    if (m_infoHidden) {
        _set_info_values(QString());
        m_info.pv.clear();
        m_info.pv_message = QStringLiteral("info_hidden");
        emit infoChanged();
        return;
    }
    // Resets the throttle, so the next engine update is shown even if it has the same depth as the
    // last one before hiding.
    m_lastInfoUpdate = -1;
    if (m_lastPlaying) {
        _refresh_info_box(*m_lastPlaying, true);
        return;
    }
    _set_info_values(dash());
    m_info.pv = QStringLiteral("PV: -");
    m_info.pv_message.clear();
    emit infoChanged();
}

// The order of the checks matters. A running game in an entered rated tournament refuses even
// while analysis is on; next, games the player only watches are allowed, then anything under live
// analysis. What remains depends on the rating and the tournament setting: a player's own rated
// game without analysis shows nothing.
bool LiveAnalysisController::engine_info_allowed() const
{
    const AnalysisContext ctx = m_host->analysis_context();
    if (ctx.game_running && ctx.rated_tournament_entered)
        return false;
    if (ctx.game_running && (ctx.computer_match || !ctx.player_in_game))
        return true;
    if (m_analyzing)
        return true;
    return !ctx.rated && !ctx.personality_tournament_analysis_hidden;
}

// A computer match needs its setting, and this refusal comes before the checks for analysis and
// review. In the player's own running game the bar appears against an external engine if unrated,
// or else while analysis or a review is active. With no game running, a shown PGN game is enough.
bool LiveAnalysisController::evaluation_bar_allowed() const
{
    const AnalysisContext ctx = m_host->analysis_context();
    if (ctx.game_running && ctx.computer_match && !m_nonhumanMatchAnalysis)
        return false;
    if (ctx.game_running && (!ctx.player_in_game || ctx.computer_match))
        return true;
    if (ctx.game_running && ctx.against_external_engine && !ctx.rated)
        return true;
    if (m_analyzing || (m_review && m_review->isActive()))
        return true;
    return !ctx.game_running && ctx.pgn_game_shown;
}

bool LiveAnalysisController::showClockSummary() const
{
    return m_host->analysis_context().game_running && (m_infoHidden || !engine_info_allowed());
}

// --- Evaluation bar -------------------------------------------------------------------

void LiveAnalysisController::set_evaluation(std::optional<int> whiteCp, const QString &text)
{
    if (!m_board)
        return;
    // The permission is checked here again, so a caller may pass any value: when the bar is not
    // allowed, the value is discarded and the old one cleared.
    const bool allowed = evaluation_bar_allowed();
    m_board->setEvaluationAllowed(allowed);
    if (!allowed)
        m_board->setEvaluation(std::nullopt, QString());
    else
        m_board->setEvaluation(whiteCp, text);
}

// Picks the bar's value for the position on view, first match wins: the last live evaluation
// during a running game, then the record's evaluation, then the one in the comment. While analysis
// or a review is active the bar is left as it is, because those set it themselves.
void LiveAnalysisController::refresh_evaluation_for_current_view(const std::optional<ReviewRecord> &shownRecord,
                                                                 const QString &shownComment)
{
    if (!evaluation_bar_allowed()) {
        set_evaluation(std::nullopt);
        return;
    }
    if (m_analyzing || (m_review && m_review->isActive()))
        return;
    const AnalysisContext ctx = m_host->analysis_context();
    if (ctx.game_running && m_lastLiveEval) {
        set_evaluation(m_lastLiveEval);
        return;
    }
    if (shownRecord && shownRecord->evaluation_cp) {
        set_evaluation(shownRecord->evaluation_cp);
        return;
    }
    // The comment's eval; its mate form ("#") shows nothing.
    const std::optional<int> fromComment = comment_eval_to_cp(shownComment);
    set_evaluation(fromComment && !is_mate_score(*fromComment) ? fromComment : std::nullopt);
}

// --- Advice ---------------------------------------------------------------------------

void LiveAnalysisController::request_advice()
{
    if (!m_engine || !m_engine->isRunning() || !m_board)
        return;
    // Ends an earlier request and its timer, which would otherwise cut the new one short. It must
    // precede setting m_adviceRunning, because it clears that flag.
    stop_advice();
    // A live update still waiting would otherwise be handled during the advice and replace the
    // hint arrow.
    _cancel_buffer();
    m_adviceRunning = true;
    if (m_engine->is_own_engine())
        m_host->prepare_advice_engine();
    m_adviceFen = m_board->board().fen();
    // Without this, a request that gets no usable snapshot would present the move of the previous
    // one.
    m_adviceInfo.reset();
    m_engine->update_analysis_position(m_adviceFen);
    m_host->show_talk_message(QStringLiteral("advice_running"), QStringLiteral("💡 "));
    m_adviceTimer = m_clock->single_shot(ADVICE_DURATION_MS, [this] {
        m_adviceTimer = 0;
        _finish_advice();
    });
}

void LiveAnalysisController::_finish_advice()
{
    if (!m_adviceRunning)
        return;
    m_adviceRunning = false;
    if (m_engine && m_engine->isRunning())
        m_engine->stop_analysis();
    // The hint stays on the board until its position is left, and the talk panel says it.
    const auto before = ChessBoard::fromFen(m_adviceFen);
    const std::optional<QPair<QString, QString>> move =
        before && m_adviceInfo ? legal_first_move(*before, m_adviceInfo->value(QStringLiteral("pv"))) : std::nullopt;
    if (move) {
        // The side to move comes from the advised position and not from the board, which may show
        // another position by now.
        const std::optional<int> score = review_score_to_white_cp(EngineInfo::fromText(*m_adviceInfo).score, before->turn());
        m_host->show_hint(move->second, score ? analysis_score_text(*score) : QStringLiteral("-"));
    } else {
        _set_arrows({});
    }
    if (m_analyzing) {
        // Live analysis that was on goes back to the shown position (and its own arrows).
        restart_for_current_position();
    } else if (move) {
        // Marks the arrow as a hint for this position, so position_changed can remove it once the
        // board differs. With live analysis on, the restart above has already cleared the arrow.
        m_hintFen = m_adviceFen;
    }
}

void LiveAnalysisController::stop_advice()
{
    m_clock->cancel(m_adviceTimer);
    m_adviceTimer = 0;
    if (!m_adviceRunning)
        return;
    m_adviceRunning = false;
    // With live analysis on the engine keeps running, since stopping it would end the search that
    // live analysis depends on.
    if (m_engine && m_engine->isRunning() && !m_analyzing)
        m_engine->stop_analysis();
    _set_arrows({});
}

void LiveAnalysisController::stop_for_review()
{
    // The check is essential: with analysis off, toggle_analysis would try to switch it on.
    if (m_analyzing)
        toggle_analysis();
    stop_advice();
}

// --- New context ------------------------------------------------------------------------

void LiveAnalysisController::stop_for_new_context()
{
    if (m_review)
        m_review->clear();
    stop_advice();
    // Remembered because the flag is cleared at once, while analyzingChanged is sent only at the
    // end, when its listeners find the state already emptied.
    const bool wasOn = m_analyzing;
    m_analyzing = false;
    _cancel_buffer();
    if (m_engine && m_engine->isRunning())
        m_engine->stop_analysis();
    _set_arrows({});
    m_lastPlaying.reset();
    m_lastPlayingColour.reset();
    m_lastDepthShown.reset();
    m_lastInfoUpdate = -1;
    m_lastLiveEval.reset();
    m_analyzedFen.clear();
    m_lastAnalysisPv.clear();
    m_pending.reset();
    m_liveBadge.reset();
    m_liveSummary.clear();
    m_liveMatchInfo.clear();
    m_info = EngineInfoView{};
    m_info.caption = QStringLiteral("Depth:");
    m_info.pv = dash();
    if (m_board) {
        m_board->setBadge(std::nullopt);
        m_board->setReviewArrows({});
    }
    // Comes after the review and analysis are off, since evaluation_bar_allowed looks at both and
    // its answer is passed to the board.
    set_evaluation(std::nullopt);
    emit infoChanged();
    if (wasOn)
        emit analyzingChanged(false);
}

// --- Helpers ----------------------------------------------------------------------------

QString with_alpha(const QString &rgb, int alpha)
{
    if (rgb.size() != 7 || !rgb.startsWith(QLatin1Char('#')))
        return rgb;
    return QStringLiteral("#%1").arg(std::clamp(alpha, 0, 255), 2, 16, QLatin1Char('0')) + rgb.mid(1);
}

QList<BoardArrow> analysis_arrows(const QStringList &mainLine, const QStringList &otherFirstMoves, const QString &fill)
{
    static const int alphas[4] = {255, 215, 175, 140};
    // Index 0 has the factor 1.0, so this keeps a valid colour and replaces an invalid one with
    // the default.
    const QString own = analysis_arrow_color(fill, 0);
    const QString reply = QString::fromLatin1(ANALYSIS_REPLY_ARROW);
    QList<BoardArrow> out;
    for (int i = 0; i < mainLine.size() && i < 4; ++i) {
        const auto sq = uci_squares(mainLine[i]);
        if (!sq)
            continue;  // a move that cannot be parsed is skipped
        // Even plies are the side to move's moves, odd ones the other side's.
        const QString colour = with_alpha(i % 2 == 0 ? own : reply, alphas[i]);
        // The number follows the place in the line and not the count of arrows: if the second move
        // cannot be parsed, the third still carries 3.
        out.push_back(BoardArrow{sq->first, sq->second, colour, i + 1, analysis_arrow_width(i)});
    }
    for (const QString &move : otherFirstMoves) {
        const auto sq = uci_squares(move);
        // A move that also opens the main line already has its arrow there and is not drawn twice.
        if (!sq || (!mainLine.isEmpty() && move == mainLine.first()))
            continue;
        out.push_back(BoardArrow{sq->first, sq->second, with_alpha(own, 150), 0, 3});
    }
    return out;
}

// Scales each colour channel by a factor chosen by index. With index 1 (0.82), "#5dade2" gives 93,
// 173, 226 → 76, 142, 185, so "#4c8eb9". With index 2 the last channel would reach 260 and is held
// at 255. An index outside 0..3 uses the nearest end.
QString analysis_arrow_color(const QString &base, int index)
{
    static const double factors[4] = {1.0, 0.82, 1.15, 0.65};
    QString color = base;
    bool ok = color.size() == 7 && color.startsWith(QLatin1Char('#'));
    // toUInt also updates ok, so text of the right length with non-hex digits falls back to the
    // default colour too.
    const uint rgb = ok ? color.mid(1).toUInt(&ok, 16) : 0;
    const uint value = ok ? rgb : 0x5dade2u;
    const double f = factors[std::clamp(index, 0, 3)];
    auto channel = [&](int shift) {
        const double c = double((value >> shift) & 0xff) * f;
        return std::clamp(int(std::lround(c)), 0, 255);
    };
    return QStringLiteral("#%1%2%3")
        .arg(channel(16), 2, 16, QLatin1Char('0'))
        .arg(channel(8), 2, 16, QLatin1Char('0'))
        .arg(channel(0), 2, 16, QLatin1Char('0'));
}

int analysis_arrow_width(int index)
{
    static const int widths[4] = {8, 6, 5, 4};
    return widths[std::clamp(index, 0, 3)];
}

QString compact_clock_row(bool toMove, const QString &flag, const QString &name, qint64 remainingMs,
                          const QString &unknownText)
{
    // Parts of a second are dropped and a negative time counts as zero: 125500 ms shows as 02:05.
    // The width of two digits is a minimum, so 100 minutes show as 100:00.
    const qint64 seconds = std::max<qint64>(0, remainingMs) / 1000;
    const QString time = QStringLiteral("%1:%2")
                             .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                             .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    const QString shown = name.trimmed().isEmpty() ? unknownText : name.trimmed().left(19);
    QStringList parts{toMove ? QStringLiteral("●") : QStringLiteral("○")};
    if (!flag.isEmpty())
        parts << flag;
    parts << shown << time;
    return parts.join(QLatin1Char(' '));
}

QString info_score_text(const EngineInfo &info)
{
    if (!info.score)
        return dash();
    // The value is printed from the engine's own view, without conversion to White, so a mate
    // value of -3 reads "Mate in -3".
    if (info.score->isMate())
        return QStringLiteral("Mate in ") + QString::number(info.score->value);
    return format_pawns(info.score->value);
}

// With a participant's name shown, the depth takes the long form: depth 12, seldepth 20 and a
// lower bound give "(12/20-)". Without a name only "12" is returned, and seldepth and bound are
// left out.
QString info_depth_text(const EngineInfo &info, bool participantShown)
{
    if (!info.depth)
        return dash();
    const QString depth = QString::number(*info.depth);
    if (!participantShown)
        return depth;
    QString text = QStringLiteral("(") + depth;
    if (info.seldepth)
        text += QLatin1Char('/') + QString::number(*info.seldepth);
    const EngineScore::Bound bound = info.score ? info.score->bound : EngineScore::Bound::Exact;
    if (bound == EngineScore::Bound::Lower)
        text += QLatin1Char('-');
    else if (bound == EngineScore::Bound::Upper)
        text += QLatin1Char('+');
    return text + QLatin1Char(')');
}
