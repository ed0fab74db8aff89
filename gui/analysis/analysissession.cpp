/*
 * Joins a game review, live analysis and an automatic review start to one board, one analysis
 * engine and the game controller, and turns their results into signals, callbacks and board marks.
 * Game events arrive through the hooks of installInto and the board's positionChanged; position
 * changes are dropped while a review is active. Records come back by signal, go out through
 * onMoveClassified and are picked for display by shownRecords, which prefers the review's. The
 * review and live analysis use the same engine, so startReview stops live analysis first. The
 * std::function members may stay unset and are tested before each call.
 */
#include "analysissession.h"

#include "game/gamecontroller.h"
#include "persistence/settings.h"

#include <QDate>

AnalysisSession::AnalysisSession(AnalysisSessionContext ctx, QObject *parent) : QObject(parent), m_ctx(std::move(ctx))
{
    // The review comes first because the live controller is handed a raw pointer to it below.
    // _applySettings writes to m_live without a check, so it has to follow both.
    m_review = std::make_unique<GameReview>(m_ctx.clock, m_ctx.analysisEngine);
    m_review->setBoardModel(m_ctx.board);
    m_live = std::make_unique<LiveAnalysisController>(m_ctx.clock, m_ctx.analysisEngine, m_ctx.board, this);
    m_live->attachReview(m_review.get());
    _applySettings();
    m_autoReview = std::make_unique<AutoReviewScheduler>(
        m_ctx.clock,
        [this] {
            // Gathered afresh on each call: the scheduler asks when a game ends, when the result
            // window has gone and once more when its delay is over, and the answers may differ.
            AutoReviewConditions c;
            const GameController &g = *m_ctx.game;
            c.setting_on = m_ctx.settings && m_ctx.settings->auto_analyze_finished_human_games;
            c.game_mode = g.state().game_mode;
            c.game_finished = g.state().game_finished;
            c.game_running = g.state().game_active && !g.state().game_finished;
            // A finished game without a single move gives nothing to review, so it counts as no
            // game.
            c.pgn_game_exists = m_lastFinished.has_value() && !m_lastFinished->moves.isEmpty();
            c.engine_available = m_ctx.analysisEngine && m_ctx.analysisEngine->isRunning();
            c.review_running = m_review->isActive();
            c.continued_after_time_forfeit = g.state().informal_time_continuation || g.state().official_game_over;
            c.termination = m_lastFinished ? m_lastFinished->termination : QString();
            return c;
        },
        [this] { startReview(); });

    connect(m_review.get(), &GameReview::recordMade, this, &AnalysisSession::_recordMade);
    connect(m_review.get(), &GameReview::progress, this, [this](int current, int total) {
        emit reviewProgress(current, total, m_review->timeLeftMs());
    });
    connect(m_review.get(), &GameReview::finished, this, [this] { _reviewEnded(QStringLiteral("review_done"), true); });
    connect(m_review.get(), &GameReview::failed, this, [this](const QString &key) { _reviewEnded(key, false); });
    // The empty key stands for a cancel: _reviewEnded then shows "review_stopped" and logs
    // "cancelled".
    connect(m_review.get(), &GameReview::cancelled, this, [this] { _reviewEnded(QString(), false); });
    connect(m_review.get(), &GameReview::positionShown, this, [this](const ReviewPosition &p, int index, int total) {
        Q_UNUSED(p);
        // index counts from 0, so the first of 30 positions reads as 1 of 30.
        if (m_ctx.showTalk)
            m_ctx.showTalk(tr(QStringLiteral("reviewing"), {{"current", QString::number(index + 1)},
                                                             {"total", QString::number(total)}}));
    });
    connect(m_live.get(), &LiveAnalysisController::infoChanged, this, &AnalysisSession::infoChanged);
    connect(m_live.get(), &LiveAnalysisController::liveSnapshot, this, &AnalysisSession::_liveSnapshot);
    connect(m_live.get(), &LiveAnalysisController::analyzingChanged, this, [this](bool on) {
        // Remembers where the search began, so that a position signal for the same FEN does not
        // restart it in _onPositionChanged. Switching off empties it.
        m_restartedFen = on && m_ctx.board ? m_ctx.board->board().fen() : QString();
        // The lines the panel asks for while analysis runs, one line for anything else.
        _applyLineCount();
        if (!on) {
            // Cleared before the refresh, so that the panel redraws with no lines rather than with
            // those of the ended search.
            m_lines.clear();
            _linesShownNow();
        }
        _changed();
    });
    connect(m_live.get(), &LiveAnalysisController::liveRecordMade, this,
            [this](int ply, const ReviewRecord &record, bool storedInGame) {
                Q_UNUSED(storedInGame);
                _classified(ply, record);
                _changed();
                emit recordsChanged();
            });
    // The position_changed hook leads to the same method, so one change may arrive twice. The
    // second call finds the FEN already in m_restartedFen and leaves the search running.
    if (m_ctx.board)
        connect(m_ctx.board, &BoardModel::positionChanged, this, &AnalysisSession::_onPositionChanged);
    if (m_ctx.game)
        connect(m_ctx.game, &GameController::stateChanged, this, [this] {
            // Options are read again at every state change; a changed setting thus reaches the
            // live controller without a signal of its own.
            _applySettings();
            _changed();
        });
}

AnalysisSession::~AnalysisSession()
{
    // The timer's callback captures this, so it must not fire after the object has gone.
    if (m_ctx.clock)
        m_ctx.clock->cancel(m_linesTimer);
    // The hooks may outlive this object; the live controller and the review hold
    // callbacks into each other and into this.
    *m_alive = false;
    // Goes first, since its two callbacks read m_review and m_lastFinished.
    m_autoReview.reset();
    if (m_ctx.analysisEngine) {  // guarded: a swapped-out engine may be gone already
        m_ctx.analysisEngine->setAnalysisCallback({});
        m_ctx.analysisEngine->setGuiCallback({});
    }
    // The live controller holds the raw pointer from attachReview, so it is destroyed before the
    // review it points to.
    m_live.reset();
    m_review.reset();
}

void AnalysisSession::setAnalysisEngine(EngineClient *engine)
{
    if (engine == m_ctx.analysisEngine)
        return;
    // Cancels a review that runs on the old engine. _reviewEnded therefore runs inside this call,
    // while m_ctx.analysisEngine still names the old one.
    m_review->setEngine(engine);
    m_live->setEngine(engine);
    m_ctx.analysisEngine = engine;
}

QString AnalysisSession::tr(const QString &key, const TrValues &values) const
{
    // Without settings the texts are in English.
    const QString language = m_ctx.settings ? m_ctx.settings->language : QStringLiteral("en");
    return LanguageCatalog::instance().tr(language, key, values);
}

Translator AnalysisSession::_translator() const
{
    return catalog_translator(m_ctx.settings ? m_ctx.settings->language : QStringLiteral("en"));
}

void AnalysisSession::_changed()
{
    emit controlsChanged();
}

void AnalysisSession::_applySettings()
{
    if (!m_ctx.settings)
        return;
    const Settings &s = *m_ctx.settings;
    m_live->setShowLiveMoveClassification(s.show_live_move_classification);
    m_live->setNonhumanMatchLiveAnalysis(s.enable_nonhuman_match_live_analysis);
    m_live->setShowNonhumanMatchArrows(s.show_nonhuman_match_analysis_arrows);
    m_live->setArrowFill(s.highlight_colors.value(QStringLiteral("arrow_fill"), QStringLiteral("#5dade2")));
    // A timing given through setReviewTiming wins over the settings for good. Otherwise it is
    // worked out again here; a review already running keeps its own copy, taken in
    // GameReview::start.
    if (!m_timingSet)
        m_timing = review_timing(s.game_review_phase_ms, s.game_review_quick);
}

// ---------------------------------------------------------------- hooks

void AnalysisSession::installInto(GameHooks &hooks)
{
    // Each listener holds its own share of the flag, so the flag outlives this object and can be
    // tested before any member is touched.
    const std::shared_ptr<bool> alive = m_alive;
    hooks.stop_analysis_for_new_context.listen([this, alive] {
        if (!*alive)
            return;
        m_autoReview->cancel();
        // Cancelling runs _reviewEnded at once, so the "stopped" signals go out while m_reviewGame
        // is still set and before recordsCleared. The scheduler is cancelled above so that a
        // waiting automatic review cannot start in the new context.
        if (m_review->isActive())
            m_review->cancel();
        m_live->stop_for_new_context();
        // m_lastFinished is left alone: reviewAllowed uses it only while the controller reports a
        // finished game.
        m_reviewGame.reset();
        m_restartedFen.clear();
        if (onMoveClassified)
            onMoveClassified(0, QString(), QString());
        emit recordsCleared();
        _changed();
    });
    hooks.move_played.listen([this, alive](zel::Color mover, int ply, const QString &uci, const QString &fenBefore) {
        if (!*alive)
            return;
        m_live->move_played(mover, ply, uci, fenBefore);
    });
    hooks.position_changed.listen([this, alive] {
        if (!*alive)
            return;
        _onPositionChanged();
    });
    hooks.schedule_auto_review.listen([this, alive](const FinishedGame &g) {
        if (!*alive)
            return;
        // Must be stored before schedule is called, because the scheduler's conditions read the
        // move list and the termination from it straight away.
        m_lastFinished = g;
        _changed();
        // The review waits for the result window, when one is open.
        m_autoReview->schedule(openResultWindow ? openResultWindow() : nullptr);
    });
}

void AnalysisSession::_onPositionChanged()
{
    if (m_review->isActive())
        return;  // the review shows its own positions
    m_live->position_changed();
    const QString fen = m_ctx.board ? m_ctx.board->board().fen() : QString();
    // Compares FENs so that a signal without a real change of position does not throw away the
    // search depth reached so far.
    if (m_live->isAnalyzing() && fen != m_restartedFen) {
        // Set before the restart, so that a signal for the same position raised meanwhile does not
        // start yet another search.
        m_restartedFen = fen;
        m_live->restart_for_current_position();
        // Drops the lines of the former position at once; they would not fit the new one until the
        // engine answers.
        m_lines.setPosition(fen);
        _linesShownNow();
    }
    _showRecordOnBoard();
}

void AnalysisSession::_showRecordOnBoard()
{
    if (!m_ctx.board || !m_ctx.game)
        return;
    // Without a PGN feature the move on display is the last one played: after 12 half-moves this
    // is ply 12. An empty history gives 0, for which build_review_positions makes no entry, as its
    // plies start at 1.
    const int ply = shownPly ? shownPly() : int(m_ctx.game->state().move_history.size());
    const ReviewRecords records = shownRecords();
    std::optional<ReviewRecord> record;
    if (records.contains(ply))
        record = records.value(ply);
    // Three cases follow. A record for this ply sets its own badge and arrows. Without one, the
    // marks stay if they belong to a live badge in a running game with live classification
    // switched on. In any other case they are cleared, or the marks of the move shown before would
    // remain.
    const AnalysisContext ctx = analysis_context();
    if (record) {
        m_ctx.board->setBadge(review_badge(*record));
        m_ctx.board->setReviewArrows(review_best_move_arrows(*record));
    } else if (!(ctx.game_running && m_live->liveBadge() && m_ctx.settings
                 && m_ctx.settings->show_live_move_classification)) {
        m_ctx.board->setBadge(std::nullopt);
        m_ctx.board->setReviewArrows({});
    }
    // Runs in all three cases; an empty record tells the live controller that this move has none.
    m_live->refresh_evaluation_for_current_view(record, shownComment ? shownComment() : QString());
}

void AnalysisSession::syncEvaluationBar()
{
    // Leaves the bar alone during a review or live analysis.
    if (m_ctx.board && !m_review->isActive() && !m_live->isAnalyzing())
        m_ctx.board->setEvaluationAllowed(m_live->evaluation_bar_allowed());
}

void AnalysisSession::requestAdvice()
{
    const AnalysisContext c = analysis_context();
    // Rated play blocks advice only while the game runs; once it is over, the rated flag no longer
    // matters here.
    if (m_review->isActive() || (c.game_running && c.rated) || !m_live->engine_info_allowed())
        return;
    m_live->request_advice();
}

bool AnalysisSession::reviewAllowed() const
{
    const AnalysisContext c = analysis_context();
    // Something to review is either the PGN game on display or the last finished game. The latter
    // counts only while the controller's game is finished, so an old result does not enable the
    // button in a new game.
    const bool source = (shownPgnGame && shownPgnGame()) || (c.game_finished && m_lastFinished);
    return !c.game_running && source && m_ctx.analysisEngine && m_ctx.analysisEngine->isRunning()
           && (!m_ctx.game || m_ctx.game->context_controls().review);
}

// ---------------------------------------------------------------- analysis lines

void AnalysisSession::setLinesShown(bool shown, int maxLines)
{
    // With shown false the refresh below returns early and emits nothing. A refresh timer still
    // pending may fire, but it ends in the same early return.
    m_linesShown = shown;
    m_lines.setMaxLines(maxLines);
    _linesShownNow();
}

void AnalysisSession::setLineCount(int n)
{
    m_lines.setMaxLines(n);
    _applyLineCount();
    // The engine takes the new count with a new search of the same position.
    if (m_live->isAnalyzing() && !m_review->isActive())
        m_live->restart_for_current_position();
    _linesShownNow();
}

void AnalysisSession::_applyLineCount()
{
    EngineClient *engine = m_ctx.analysisEngine;
    if (!engine || !engine->isRunning() || !engine->uci_option(QStringLiteral("MultiPV")))
        return;  // engines without the option give one line
    // A panel set to 3 lines makes the engine search 3 while live analysis is on. With analysis
    // off or the panel hidden this asks for 1, as further lines cost search time.
    const int n = m_live->isAnalyzing() && m_linesShown ? m_lines.maxLines() : 1;
    engine->set_option(QStringLiteral("MultiPV"), QString::number(n));
}

void AnalysisSession::_liveSnapshot(const AnalysisInfo &info)
{
    const QString fen = m_live->analyzedFen();
    if (fen.isEmpty())
        return;
    // Adopts the analysed position when it differs, so that moves from two positions never end up
    // in one set of lines.
    if (m_lines.fen() != fen)
        m_lines.setPosition(fen);
    // update comes first in the condition, so the lines stay current even while hidden. With a
    // timer pending there is nothing more to do, because it will show whatever is newest when it
    // fires.
    if (!m_lines.update(info) || !m_linesShown || m_linesTimer)
        return;
    // At most one refresh per information-box period (half a second during games).
    const bool gameRunning = analysis_context().game_running;
    const qint64 period = gameRunning ? LIVE_ANALYSIS_BUFFER_MS : INFO_BOX_THROTTLE_MS;
    // A value below 0 means nothing has been shown yet, so the whole period counts as elapsed and
    // the first lines appear at once. Otherwise the timer waits for the rest: with a period of 500
    // and 180 ms gone, 320 ms.
    const qint64 since = m_linesShownAt < 0 ? period : m_ctx.clock->now_ms() - m_linesShownAt;
    if (since >= period) {
        _linesShownNow();
        return;
    }
    m_linesTimer = m_ctx.clock->single_shot(int(period - since), [this] {
        // The id is used up; 0 means no timer pending and lets _liveSnapshot set the next one.
        m_linesTimer = 0;
        _linesShownNow();
    });
}

void AnalysisSession::_linesShownNow()
{
    if (!m_linesShown)
        return;
    if (m_ctx.clock) {
        // A direct refresh replaces the delayed one and starts a new period, so that two refreshes
        // do not follow each other closely.
        m_ctx.clock->cancel(m_linesTimer);
        m_linesTimer = 0;
        m_linesShownAt = m_ctx.clock->now_ms();
    }
    emit linesChanged();
}

void AnalysisSession::showLineMove(int line, int moveIndex)
{
    // Stepping into a line shows its position on the board (and analysis moves there);
    // never during a game, whose board belongs to the players.
    if (!m_ctx.board || m_review->isActive() || analysis_context().game_running)
        return;
    if (line < 0 || line >= m_lines.lines().size())
        return;
    // fenAfter takes a number of moves, moveIndex an index from 0: index 0 asks for the position
    // after 1 move. Without a readable FEN the board stays as it is.
    const std::optional<QString> fen = m_lines.fenAfter(line, moveIndex + 1);
    const std::optional<ChessBoard> board = fen ? ChessBoard::fromFen(*fen) : std::nullopt;
    if (!board)
        return;
    // Read before the board is set, since a change of position can lead to _onPositionChanged,
    // which replaces the lines. An index outside the list gives an empty string, and uci_squares
    // then yields no squares to mark.
    const auto squares = uci_squares(m_lines.lines()[line].uci.value(moveIndex));
    m_ctx.board->setBoard(*board);
    m_ctx.board->setLastMove(squares ? std::optional<int>(squares->first) : std::nullopt,
                             squares ? std::optional<int>(squares->second) : std::nullopt);
}

bool AnalysisSession::addLineAsVariation(int line)
{
    if (line < 0 || line >= m_lines.lines().size())
        return false;
    // The line starts at the analysed position, which must be the one on display.
    const bool here = m_ctx.board && m_ctx.board->board().fen() == m_lines.fen();
    // A different position, no PGN feature and a refusal by it all end in the same message. An
    // invalid line number above returns false without any.
    if (!here || !addVariation || !addVariation(m_lines.lines()[line].uci)) {
        show_talk_message(QStringLiteral("analysis_variation_needs_study"));
        return false;
    }
    show_talk_message(QStringLiteral("analysis_variation_added"));
    return true;
}

// ---------------------------------------------------------------- engine updates

void AnalysisSession::onPlayingEngineUpdate(const AnalysisInfo &info)
{
    if (m_ctx.game && m_ctx.game->state().game_mode == QLatin1String("personality_match")) {
        // In matches the playing engine has White (the second engine Black).
        m_live->on_match_playing_engine_update(zel::WHITE, info);
        return;
    }
    // Stays empty unless an engine is thinking; only then does the side to move tell whose search
    // this is.
    std::optional<zel::Color> thinking;
    if (m_ctx.game && m_ctx.game->state().is_engine_thinking)
        thinking = m_ctx.game->board().turn();
    m_live->on_playing_engine_update(info, thinking);
}

void AnalysisSession::onMatchEngineUpdate(zel::Color colour, const AnalysisInfo &info)
{
    m_live->on_match_playing_engine_update(colour, info);
}

// ---------------------------------------------------------------- AnalysisHost

AnalysisContext AnalysisSession::analysis_context() const
{
    // Without a controller the callers get a default context.
    if (!m_ctx.game)
        return {};
    return analysis_context_of(*m_ctx.game, shownPgnGame && shownPgnGame() != nullptr);
}

void AnalysisSession::make_game_unrated()
{
    if (m_ctx.game)
        m_ctx.game->on_rated_changed(false);  // saves the settings and refreshes the controls
}

void AnalysisSession::show_talk_message(const QString &messageKey, const QString &prefix)
{
    if (messageKey.isEmpty() || !m_ctx.showTalk)
        return;
    // The prefix goes in front as given; only the key is translated.
    m_ctx.showTalk(prefix + tr(messageKey));
}

// Names the engine whose turn it is and returns an empty string otherwise: no running game, a
// person to move or another game mode. In a personality match both sides are engines, so there is
// a name on every turn.
QString AnalysisSession::analysis_source_name() const
{
    if (!m_ctx.game)
        return {};
    const GameController &g = *m_ctx.game;
    if (!g.state().game_active || g.state().game_finished)
        return {};
    if (g.state().game_mode == QLatin1String("personality_match"))
        return g.plate(g.side_to_move()).name;
    if (g.state().game_mode == QLatin1String("human_vs_zel") && !g.is_person_turn())
        return g.plate(g.side_to_move()).name;
    return {};
}

bool AnalysisSession::resign_monitoring_allowed() const
{
    // Needs both the resign option and an external engine by id.
    return m_ctx.game && m_ctx.game->state().engine_resign_enabled && !m_ctx.game->state().active_external_engine_id.isEmpty();
}

void AnalysisSession::resign_monitor_score(int whiteCp, int depth)
{
    if (resign_monitoring_allowed())
        m_ctx.game->maybe_engine_resign_from_analysis(whiteCp, depth);
}

void AnalysisSession::refresh_draw_offer()
{
    // The controller keeps the draw offer's score itself (from each engine answer) and
    // refreshes its controls after every move; nothing to do per update.
}

void AnalysisSession::show_hint(const QString &san, const QString &score)
{
    if (m_ctx.showTalk)
        m_ctx.showTalk(QStringLiteral("💡 ") + tr(QStringLiteral("hint_move"), {{"move", san}, {"score", score}}));
}

void AnalysisSession::prepare_advice_engine()
{
    // A personality made of blanks counts as none, and the engine's option is left as it was.
    if (m_ctx.settings && m_ctx.analysisEngine && !m_ctx.settings->current_personality.trimmed().isEmpty())
        m_ctx.analysisEngine->set_option(QStringLiteral("Personality"), m_ctx.settings->current_personality.trimmed());
}

// ---------------------------------------------------------------- review

void AnalysisSession::toggleReview()
{
    if (m_review->isActive())
        cancelReview();
    else
        startReview();
}

bool AnalysisSession::startReview()
{
    // Checked here as well as by the button, because the automatic review and toggleReview call
    // this directly.
    if (m_review->isActive() || !reviewAllowed())
        return false;
    std::optional<PgnGame> game =
        review_source_game(shownPgnGame ? shownPgnGame() : nullptr, m_lastFinished, QDate::currentDate());
    if (!game)
        return false;
    QString error;
    std::vector<ReviewPosition> positions = review_positions_of(*game, &error);
    // An error alone does not stop the review: it is logged, and whatever positions came back are
    // still reviewed. Only an empty list ends the attempt.
    if (!error.isEmpty() && m_ctx.log)
        m_ctx.log(QStringLiteral(" [Review] ") + error);
    if (positions.empty())
        return false;
    // Nothing is stopped or cleared before this point, so a refusal above leaves live analysis and
    // the old records untouched.
    m_live->stop_for_review();
    m_autoReview->cancel();
    m_reviewGame = std::move(game);
    m_review->setRecords({});
    if (onMoveClassified)
        onMoveClassified(0, QString(), QString());
    _applySettings();
    // Counted now, because the list is moved into the review on the next line.
    const int total = int(positions.size());
    // The Chess960 flag comes from m_reviewGame, as game has been moved from. When the review
    // refuses to start, that game is dropped again, since no records will belong to it.
    if (!m_review->start(std::move(positions), m_timing, m_reviewGame->isChess960())) {
        m_reviewGame.reset();
        return false;
    }
    // GameReview::start has already emitted its first progress, so reviewProgress(0, total)
    // reaches listeners before reviewStarted.
    emit reviewStarted(total);
    _changed();
    if (m_ctx.log)
        m_ctx.log(QStringLiteral(" [Review] started: %1 moves").arg(total));
    return true;
}

void AnalysisSession::cancelReview()
{
    if (m_review->isActive())
        m_review->cancel();  // emits cancelled
}

void AnalysisSession::_recordMade(const ReviewPosition &position, const ReviewRecord &record)
{
    if (m_reviewGame) {
        const std::vector<PgnNode *> line = m_reviewGame->mainLine();
        // Plies count from 1 and the main line from 0: ply 3 belongs to line[2]. The range test
        // keeps the index inside the line.
        if (position.ply >= 1 && position.ply <= int(line.size())) {
            PgnNode *node = line[size_t(position.ply - 1)];
            // Passes the present comment in along with the record and writes the result into
            // m_reviewGame, not into the game it was copied from.
            node->comment = review_comment(node->comment, record, _translator()).trimmed();
        }
    }
    _classified(position.ply, record);
}

void AnalysisSession::_classified(int ply, const ReviewRecord &record)
{
    if (onMoveClassified)
        onMoveClassified(ply, record.icon, review_text_color(record.tag));
}

void AnalysisSession::_reviewEnded(const QString &talkKey, bool openSummaryWindow)
{
    emit reviewStopped();
    if (!talkKey.isEmpty())
        show_talk_message(talkKey);
    else
        show_talk_message(QStringLiteral("review_stopped"));
    // A cancelled or failed review keeps the records made so far, so the number may be below the
    // total.
    if (m_ctx.log)
        m_ctx.log(QStringLiteral(" [Review] ended (%1): %2 records")
                      .arg(talkKey.isEmpty() ? QStringLiteral("cancelled") : talkKey)
                      .arg(m_review->records().size()));
    // After a full review the board returns to the game. After a cancel or failure it stays put
    // and only its marks are brought up to date.
    if (openSummaryWindow)
        _backToGame();
    else
        _showRecordOnBoard();
    _changed();
    emit reviewEnded(openSummaryWindow);
}

void AnalysisSession::_backToGame()
{
    // The board leaves the review's last position: the PGN feature shows the start of
    // the game, else the board shows the controller's game again.
    if (goToPly) {
        goToPly(0);
    } else if (m_ctx.board && m_ctx.game) {
        m_ctx.board->setBoard(m_ctx.game->board());
        m_ctx.board->setLastMove(m_ctx.game->state().last_move_from, m_ctx.game->state().last_move_to);
    }
    _showRecordOnBoard();
}

// One source or the other, never a mix: a single review record is enough to hide all live ones. As
// startReview empties the review's records, live ones may show until the first new record.
ReviewRecords AnalysisSession::shownRecords() const
{
    return m_review->records().isEmpty() ? m_live->liveSummaryResults() : m_review->records();
}

MoveListLabel AnalysisSession::moveLabel(int ply) const
{
    const ReviewRecords records = shownRecords();
    if (!records.contains(ply))
        return {};
    return move_list_label(records.value(ply), _translator());
}

QString AnalysisSession::moveTooltip(int ply) const
{
    const ReviewRecords records = shownRecords();
    if (!records.contains(ply))
        return {};
    return move_tooltip(records.value(ply), _translator());
}

// ---------------------------------------------------------------- PGN

void AnalysisSession::restoreFromPgn(const PgnGame &game)
{
    m_review->setRecords(review_records_of(game));
    // Kept as the game of these records, so that reviewedGame and annotateForExport work without a
    // review having run.
    m_reviewGame = game;
    if (onMoveClassified) {
        // Clears the old symbols before the loop adds the restored ones; a move without a record
        // would otherwise keep its old symbol.
        onMoveClassified(0, QString(), QString());
        const ReviewRecords &records = m_review->records();
        for (auto it = records.constBegin(); it != records.constEnd(); ++it)
            onMoveClassified(it.key(), it->icon, review_text_color(it->tag));
    }
    _showRecordOnBoard();
    _changed();
}

std::optional<PgnGame> AnalysisSession::reviewedGame() const
{
    if (!m_reviewGame)
        return std::nullopt;
    // Works on a copy, so repeated calls do not pile up annotations in m_reviewGame.
    PgnGame g = *m_reviewGame;
    annotate_review_game(g, m_review->records(), _translator());
    return g;
}

void AnalysisSession::annotateForExport(PgnGame &game) const
{
    const ReviewRecords records = shownRecords();
    if (records.isEmpty())
        return;
    // The records belong to the reviewed game, or (live records) to the board's game.
    const QStringList line = game.mainLineUci();
    // Follows the same choice as shownRecords: review records go with m_reviewGame, live ones with
    // the controller's move history.
    QStringList recordsLine;
    if (m_reviewGame && !m_review->records().isEmpty())
        recordsLine = m_reviewGame->mainLineUci();
    else if (m_ctx.game)
        recordsLine = m_ctx.game->state().move_history;
    // The whole main line must match. Records of e2e4 e7e5 are not written into a game with e2e4
    // c7c5, nor into one with a move more, because plies would then point at other moves.
    if (line != recordsLine)
        return;
    annotate_review_game(game, records, _translator());
}
