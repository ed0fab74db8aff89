/*
 * Runs the player's own game of a custom tournament on the main board. start() or restoreSaved()
 * claims the pairing from the flow, remembers the user's settings and marks the game active. When
 * it ends, the game_recorded hook supplies the rating changes and the tournament_result hook hands
 * result, PGN texts and ratings to the flow. The remembered settings are then put back and
 * completed() is emitted, or both wait until an informal continuation is over. drop() gives the
 * game up without a result.
 */
#include "customboardgame.h"

#include "game/gamesession.h"
#include "persistence/settings.h"

#include "game/gamecontroller.h"
#include "persistence/gamearchive.h"
#include "persistence/pgngame.h"
#include "persistence/pgnwriter.h"

#include <QDate>
#include <QPointer>

// Returns two PGN texts with the same moves and headers: first the one with engine data and live
// analysis, then one annotated with the clocks only.
QPair<QString, QString> customBoardGamePgn(const FinishedGame &g, const QString &event, const QString &key,
                                           const QString &whiteElo, const QString &blackElo, const QDate &date,
                                           qint64 baseMs, qint64 incrementMs,
                                           const QMap<int, pgn::LiveAnalysisRecord> &liveAnalysis)
{
    PgnGame game = pgn::movesFromFinished(g);
    pgn::HeaderValues v;
    v.event = event;
    v.round = key.isEmpty() ? QStringLiteral("?") : key;
    v.date = date;
    v.white = g.whiteName.isEmpty() ? QStringLiteral("?") : g.whiteName;
    v.black = g.blackName.isEmpty() ? QStringLiteral("?") : g.blackName;
    v.whiteElo = whiteElo.isEmpty() ? QStringLiteral("?") : whiteElo;
    v.blackElo = blackElo.isEmpty() ? QStringLiteral("?") : blackElo;
    v.result = g.result;
    v.termination = g.termination;
    v.timeControl = pgn::timeControlHeader({}, baseMs, incrementMs);
    pgn::applyHeaders(game, v);
    // Copied after the headers are applied, so both games carry them, and before any move is
    // annotated.
    PgnGame live = game;
    pgn::MoveMetadata meta;
    meta.clocks = g.clocks;
    pgn::annotateMoves(live, meta, false, false);
    // Added only once the copy has been annotated, which keeps the engine data out of it.
    meta.engineInfo = g.moveInfo;
    meta.liveAnalysis = liveAnalysis;
    pgn::annotateMoves(game, meta, true, true);
    return {pgn::writeGame(game), pgn::writeGame(live)};
}

CustomBoardGame::CustomBoardGame(Context ctx, QObject *parent) : QObject(parent), m_ctx(std::move(ctx))
{
}

void CustomBoardGame::installInto(GameHooks &hooks)
{
    // The hooks outlive this object when the window's features go first: they check it.
    QPointer<CustomBoardGame> self(this);
    hooks.game_recorded.listen([self](const FinishedGame &, const std::optional<QJsonObject> &record) {
        if (self)
            self->_onRecord(record);
    });
    hooks.tournament_result.listen([self](const FinishedGame &g) {
        if (self)
            self->_onResult(g);
    });
}

// Keeps the rating changes for _onResult(), which takes and clears them. The record therefore has
// to arrive before the result for them to be passed on.
void CustomBoardGame::_onRecord(const std::optional<QJsonObject> &r)
{
    {
        if (m_active && r) {
            RatingChanges changes = m_ctx.lastRatingChanges ? m_ctx.lastRatingChanges() : RatingChanges{};
            // When the supplied changes lack the player, they are filled in from the record:
            // before 1500 and after 1512 give a change of 12.
            if (!changes.contains(HUMAN_PARTICIPANT_ID) && r->contains(QStringLiteral("after"))) {
                const int before = r->value(QStringLiteral("before")).toVariant().toInt();
                const int after = r->value(QStringLiteral("after")).toVariant().toInt();
                changes.insert(HUMAN_PARTICIPANT_ID, {before, after, after - before});
            }
            m_applied = changes;
        }
    }
}

std::optional<QPair<QString, QString>> CustomBoardGame::eventAndRound() const
{
    // Gives a value only while the player's tournament game is active, so other games are not
    // labelled with the event.
    if (!m_active || !m_ctx.event->hasState())
        return std::nullopt;
    const QString name = m_ctx.event->state().base.name.trimmed();
    return qMakePair(name.isEmpty() ? QStringLiteral("Custom Tournament") : name, m_key);
}

// The event's state and the identity of the running pairing, for restoreSaved(). Key and both
// names are stored beside the position so that a changed pairing can be recognised on loading.
std::optional<CustomBoardGame::SavedCopies> CustomBoardGame::savedCopies() const
{
    if (!m_active || !m_ctx.event->hasState())
        return std::nullopt;
    const TournamentPairing *p = m_ctx.event->pairing(m_ref);
    if (!p)
        return std::nullopt;
    SavedCopies c;
    c.state = m_ctx.event->state().toJson();
    c.pending = QJsonObject{{QStringLiteral("kind"), QStringLiteral("player")},
                            {QStringLiteral("round"), m_ref.round},
                            {QStringLiteral("index"), m_ref.index},
                            {QStringLiteral("key"), p->key},
                            {QStringLiteral("white"), p->white},
                            {QStringLiteral("black"), p->black.value_or(QString())}};
    return c;
}

// Takes up a saved tournament game again. The saved copy is checked first, then the event in
// memory if it is the same one; otherwise the copy replaces it. Only after the flow has accepted
// the pairing are this object's game fields and the controller changed.
bool CustomBoardGame::restoreSaved(const QJsonObject &stateJson, const QJsonObject &pendingJson, RatingStore *ratings,
                                   QString *error)
{
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_active || m_ctx.flow->gameRunning())
        return refuse(QStringLiteral("Another game of the custom tournament is running"));
    std::optional<CustomTournamentState> copy = CustomTournamentState::fromJson(stateJson);
    if (!copy)
        return refuse(QStringLiteral("Invalid tournament state"));
    // A missing or non-numeric position becomes -1, which the range check below refuses.
    const CustomPairingRef ref{pendingJson.value(QLatin1String("round")).toInt(-1),
                               pendingJson.value(QLatin1String("index")).toInt(-1)};
    // The pairing must be the saved one, the player's, unplayed and the next one of the
    // event, or the game would count twice.
    auto check = [&](const CustomTournamentState &st) -> QString {
        // Returns an empty text when the pairing can be played, otherwise the reason for refusing
        // it.
        const auto &rounds = st.base.rounds;
        if (ref.round < 0 || ref.round >= rounds.size() || ref.index < 0 || ref.index >= rounds[ref.round].size())
            return QStringLiteral("Invalid tournament pairing");
        const TournamentPairing &p = rounds[ref.round][ref.index];
        if (p.bye || !p.black || p.key != pendingJson.value(QLatin1String("key")).toString()
            || p.white != pendingJson.value(QLatin1String("white")).toString()
            || *p.black != pendingJson.value(QLatin1String("black")).toString() || !p.involves(HUMAN_PARTICIPANT_ID))
            return QStringLiteral("Invalid tournament pairing");
        // An event that is neither active nor stopped is treated as over, even if the pairing
        // itself looks open.
        if (p.finished() || st.recorded_matches.contains(p.key) || (!st.base.active && !st.stopped))
            return QStringLiteral("Tournament game already played");
        // Pairings are played in order: the saved one must still be the next one.
        for (int r = std::max(0, st.base.current_round); r < rounds.size(); ++r)
            for (int i = 0; i < rounds[r].size(); ++i)
                if (!rounds[r][i].finished() && !rounds[r][i].bye)
                    return CustomPairingRef{r, i} == ref ? QString() : QStringLiteral("Invalid tournament pairing");
        return QStringLiteral("Invalid tournament pairing");
    };
    if (const QString why = check(*copy); !why.isEmpty())
        return refuse(why);
    CustomTournament &event = *m_ctx.event;
    // The same event: its identity when it has one, else its name, creation time and folder.
    auto sameAs = [](const TournamentState &a, const TournamentState &b) {
        // As soon as one side has an id the ids decide, so an event with an id never matches one
        // without.
        if (!a.event_id.isEmpty() || !b.event_id.isEmpty())
            return a.event_id == b.event_id;
        return a.name == b.name && a.created == b.created && a.output_dir == b.output_dir;
    };
    const bool sameEvent = event.hasState() && sameAs(event.state().base, copy->base);
    if (sameEvent) {
        // The event on disk keeps its results and ratings recorded since the save.
        if (const QString why = check(event.state()); !why.isEmpty())
            return refuse(why);
    } else {
        // The copies carry no ratings: every player takes the current one.
        if (ratings)
            for (TournamentPlayer &pl : copy->base.players)
                pl.rating = ratings->_participant_rating(pl.id);
        // Installed as stopped, so the resume step below starts it in the same way as an event
        // that was already stopped.
        copy->stopped = true;
        copy->base.active = false;
        copy->runtime_state = CustomPhase::Stopped;
        event.setState(std::move(*copy));
    }
    // The event's own choice of the next match must agree as well, whichever state is now in
    // place.
    if (!(event.currentMatch() == ref))
        return refuse(QStringLiteral("Invalid tournament pairing"));
    // Loading the player's game resumes a stopped event.
    if (event.state().stopped)
        event.resume();
    if (!m_ctx.flow->beginPlayerGame(ref))
        return refuse(QStringLiteral("Invalid tournament pairing"));
    GameController *c = m_ctx.controller;
    // The values to put back later come from the stored settings here, whereas start() takes them
    // from the controller and its clock.
    const Settings &st = c->session().settings();
    m_saved = Saved{st.time_control_mode, st.human_side, st.base_white_time_ms, st.base_increment_ms, st.rated_game,
                    st.chess960_enabled, st.continue_after_time, st.clock_turn_tolerance_ms};
    m_ref = ref;
    m_key = event.pairing(ref)->key;
    m_active = true;
    m_waitContinuation = false;
    // Rating changes of an earlier game must not be credited to this one.
    m_applied.reset();
    c->set_tournament_game(false, true);
    c->set_continue_after_time(event.state().base.continue_after_time);
    // Only a newly installed state needs its reports written; the same event was not replaced.
    if (!sameEvent)
        event.writeReports();
    if (m_ctx.log)
        m_ctx.log(QStringLiteral(" [CustomTournament] event=human_game_restored match=") + m_key);
    return true;
}

void CustomBoardGame::drop()
{
    if (!m_active)
        return;
    // Cleared before the flow and controller are touched, so a result arriving from then on is
    // ignored by _onResult().
    m_active = false;
    m_waitContinuation = false;
    m_applied.reset();
    m_ctx.flow->abandonPlayerGame();
    _restore();
}

// Sets up and starts the player's next pairing. On failure it returns false with m_errorKey set,
// and after the pairing has been claimed a failure must also release it again.
bool CustomBoardGame::start()
{
    m_errorKey.clear();
    m_errorDetail.clear();
    GameController *c = m_ctx.controller;
    CustomTournament &event = *m_ctx.event;
    if (m_active || !event.hasState()) {
        m_errorKey = QStringLiteral("custom_tournament_no_player_game");
        return false;
    }
    // An unfinished game on the board is not replaced; the caller has to end it first.
    if (c->state().game_active && !c->state().game_finished) {
        m_errorKey = QStringLiteral("custom_tournament_game_running");
        return false;
    }
    const CustomPairingRef ref = event.currentMatch();
    const TournamentPairing *p = event.pairing(ref);
    // beginPlayerGame() stands last so that the pairing is claimed only when it exists and
    // involves the player.
    if (!p || !p->involves(HUMAN_PARTICIPANT_ID) || !m_ctx.flow->beginPlayerGame(ref)) {
        m_errorKey = QStringLiteral("custom_tournament_no_player_game");
        return false;
    }
    const CustomTournamentState &s = event.state();
    const bool playerWhite = p->white == HUMAN_PARTICIPANT_ID;
    const QString opponent = playerWhite ? p->black.value_or(QString()) : p->white;
    GameClock &gc = c->clock();
    // Taken before the opponent is chosen and the board set up, since those steps change these
    // values.
    m_saved = Saved{gc.time_control_mode(), c->state().human_side, gc.base_white_time_ms(), gc.base_increment_ms(), c->state().rated_game,
                    c->state().chess960_enabled, c->state().continue_after_time, gc.clock_turn_tolerance_ms()};
    if (c->state().game_mode == QLatin1String("personality_match") && c->state().game_active && !c->state().game_finished)
        c->stop_match(true);
    // An external opponent takes the playing engine's place; a personality brings the own
    // engine back and becomes the current one.
    bool chosen = false;
    // With a chooser installed, it decides about every opponent. Without one only personalities
    // can be played: an external opponent leaves chosen false and the start fails.
    if (m_ctx.chooseOpponent) {
        chosen = m_ctx.chooseOpponent(opponent, s.base.rated);
    } else if (!opponent.startsWith(EXTERNAL_PARTICIPANT_PREFIX)) {
        if (c->state().game_mode != QLatin1String("human_vs_zel"))
            c->on_mode_changed(QStringLiteral("human_vs_zel"));
        c->on_personality_changed(opponent);
        chosen = true;
    }
    // Undoes the claim on the pairing and puts the settings back, so the event can try again.
    if (!chosen) {
        m_ctx.flow->abandonPlayerGame();
        _restore();
        m_errorKey = QStringLiteral("custom_tournament_opponent_failed");
        const TournamentPlayer *pl = s.base.player(opponent);
        m_errorDetail = pl ? pl->name : opponent;
        if (m_ctx.log)
            m_ctx.log(QStringLiteral(" [CustomTournament] event=human_game_opponent_failed opponent=") + opponent);
        return false;
    }
    // Set only now that the opponent is ready, so the hooks ignore anything reported during the
    // preparation.
    m_ref = ref;
    m_key = p->key;
    m_active = true;
    m_applied.reset();
    // Only the first flag is cleared here. The pending flag keeps its value until the setup is
    // complete and is raised just before the game starts.
    c->set_tournament_game(false, c->state().tournament_game_pending);
    c->set_game_mode(QStringLiteral("human_vs_zel"));
    c->set_human_side(playerWhite ? QStringLiteral("white") : QStringLiteral("black"));
    c->set_continue_after_time(s.base.continue_after_time);
    gc.set_turn_tolerance_ms(s.base.turn_tolerance_ms);
    // Both values go in as milliseconds: 5 minutes and 3 seconds give 300000 and 3000. The cast
    // comes before the multiplication so that it is done in 64 bits.
    gc.choose_simple_control(qint64(s.time_control.minutes) * 60000, qint64(s.time_control.incrementSeconds()) * 1000);
    // A delay control is applied on top of the simple one, so this has to follow it.
    if (s.time_control.delayed())
        gc.set_delay_time_control(s.time_control.mode.toLower(), s.time_control.minutes, s.time_control.increment);
    c->set_chess960(s.base.chess960);
    c->set_rated_game(s.base.rated);
    c->set_tournament_game(false, true);
    if (m_ctx.log)
        m_ctx.log(QStringLiteral(" [CustomTournament] event=human_game_board match=%1 opponent=%2 colour=%3 rated=%4")
                      .arg(m_key, opponent, c->state().human_side, s.base.rated ? QStringLiteral("True") : QStringLiteral("False")));
    // Comes last, so the new game begins with the side, clock, variant and rating choice set
    // above.
    c->start_new_game();
    return true;
}

// Ends the player's game in the event. While no game is active, a result matters only if an
// informal continuation is being waited for.
void CustomBoardGame::_onResult(const FinishedGame &g)
{
    GameController *c = m_ctx.controller;
    if (!m_active) {
        // The informal continuation after a time forfeit has ended: the event moves on.
        if (m_waitContinuation && !c->state().informal_time_continuation) {
            m_waitContinuation = false;
            _restore();
            m_ctx.flow->continuationEnded();
            emit completed();
        }
        return;
    }
    // Cleared at once, so a further result cannot report the same pairing twice.
    m_active = false;
    CustomTournament &event = *m_ctx.event;
    const TournamentPairing *p = event.pairing(m_ref);
    if (!event.hasState() || !p) {
        _restore();
        return;
    }
    const CustomTournamentState &s = event.state();
    // The PGN takes the names from the event's player list; the game's own names serve only when a
    // player is not found there.
    FinishedGame named = g;
    auto name = [&](const QString &id, const QString &fallback) {
        const TournamentPlayer *pl = s.base.player(id);
        return pl ? pl->name : fallback;
    };
    named.whiteName = name(p->white, g.whiteName);
    named.blackName = name(p->black.value_or(QString()), g.blackName);
    auto before = [&](const QString &id, const QString &fallback) {
        // Prefers the rating stored with the pairing before the game and falls back to the one the
        // game carries.
        return p->rating_before.contains(id) ? QString::number(p->rating_before.value(id)) : fallback;
    };
    const GameClock &gc = c->clock();
    // Has to come before _restore(), which sets the clock back: the time control header is read
    // from the clock of the game just played.
    const auto [eventPgn, livePgn] =
        customBoardGamePgn(named, s.base.name, p->key, before(p->white, g.whiteRating),
                           before(p->black.value_or(QString()), g.blackRating), QDate::currentDate(),
                           gc.base_white_time_ms(), gc.base_increment_ms(),
                           m_ctx.liveAnalysis ? m_ctx.liveAnalysis() : QMap<int, pgn::LiveAnalysisRecord>{});
    // Read before the flow is told of the result, so it describes the game as it ended.
    const bool continuation = c->state().informal_time_continuation;
    // Empty when no rating record arrived for this game.
    const RatingChanges applied = m_applied.value_or(RatingChanges{});
    m_applied.reset();
    m_ctx.flow->playerGameFinished(m_ref, g.result, eventPgn, livePgn, applied, continuation);
    // The player goes on informally after the time forfeit. The tournament settings stay in force,
    // and completed() waits for the result that ends the continuation.
    if (continuation && event.hasState() && event.state().runtime_state == CustomPhase::Continuation) {
        m_waitContinuation = true;
        return;
    }
    // Settings go back first, so receivers of completed() already find the user's own and may
    // start the next game.
    _restore();
    emit completed();
}

// Puts back what start() or restoreSaved() remembered. A second call finds nothing saved and only
// clears the pending flag again.
void CustomBoardGame::_restore()
{
    GameController *c = m_ctx.controller;
    // The first flag is passed through unchanged; only the pending flag is cleared.
    c->set_tournament_game(c->state().tournament_game, false);
    if (!m_saved)
        return;
    GameClock &gc = c->clock();
    // The saved increment fills both increment arguments, while the delay stays as the clock has
    // it now.
    gc.restore_control(m_saved->mode, m_saved->base, m_saved->increment, m_saved->increment, gc.delay_ms(), std::nullopt);
    gc.set_turn_tolerance_ms(m_saved->tolerance);
    c->set_continue_after_time(m_saved->continueAfterTime);
    c->set_chess960(m_saved->chess960);
    // Forgotten once used, so a later call cannot overwrite settings the user has changed since.
    m_saved.reset();
}
