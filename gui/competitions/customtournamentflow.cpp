/*
 * Runs an event's games one after another: it picks the next pairing, has it played, commits the
 * result and waits out a pause before the next. An engine game goes from startNextGame through the
 * launcher to gameFinished, _complete and _transition, whose countdown leads back to
 * startNextGame; the player's games enter through beginPlayerGame and join at _complete. The steps
 * are guarded by m_pending (the game in progress), m_finalising (the key of the pairing being
 * completed) and the phase kept in the event's state. The launcher gives each engine game its own
 * thread and hands the result back on its own.
 */
#include "customtournamentflow.h"

#include "enginegame.h"
#include "participants.h"

#include "base/clocksource.h"

#include <QJsonObject>
#include <QThread>

#include <QDate>
#include <QDateTime>

#include <cmath>

// Two clocks are in use: m_clock drives the timers, while m_wall gives seconds since the epoch
// with a millisecond fraction, the unit of pause_until.
CustomTournamentFlow::CustomTournamentFlow(CustomTournament &event, ClockSource &clock, QObject *parent)
    : QObject(parent), m_event(event), m_clock(clock),
      m_wall([] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; })
{
}

CustomTournamentFlow::~CustomTournamentFlow()
{
    // The timer callbacks capture this, so none may stay armed once the flow is gone.
    _cancelTimers();
}

void CustomTournamentFlow::_trace(const QString &event, const QString &details)
{
    const bool has = m_event.hasState();
    const auto &s = m_event.state();
    const TournamentPairing *p = m_event.pairing(m_pending);
    // The round is printed counting from 1. Both game_active and pending are derived from
    // m_pending, so they agree in each line.
    QString line = QStringLiteral(" [CustomTournament] event=%1 phase=%2 active=%3 stopped=%4 round=%5 match=%6 "
                                  "game_active=%7 pending=%8 next_timer=%9 countdown_timer=%10")
                       .arg(event, has ? s.runtime_state : CustomPhase::Idle)
                       .arg(has && s.base.active ? "True" : "False", has && s.stopped ? "True" : "False")
                       .arg(has ? s.base.current_round + 1 : 0)
                       .arg(p ? p->key : QStringLiteral("-"))
                       .arg(m_pending.valid() ? "True" : "False", m_pending.valid() ? "True" : "False")
                       .arg(m_clock.is_pending(m_startTimer) ? "True" : "False",
                            m_clock.is_pending(m_tickTimer) ? "True" : "False");
    if (!details.isEmpty())
        line += QLatin1Char(' ') + details;
    emit traced(line);
}

void CustomTournamentFlow::_cancelTimers()
{
    m_clock.cancel(m_startTimer);
    m_clock.cancel(m_tickTimer);
    m_startTimer = m_tickTimer = 0;
}

// Saving and the changed signal go together, so listeners hear of each state the flow writes here.
// Slots run inside this call when connected directly.
void CustomTournamentFlow::_save()
{
    m_event.save();
    emit changed();
}

// Looks at the first pairing still without a result; false when there is none.
bool CustomTournamentFlow::nextIsPlayers() const
{
    const TournamentPairing *p = m_event.pairing(m_event.currentMatch());
    return p && p->involves(HUMAN_PARTICIPANT_ID);
}

int CustomTournamentFlow::remainingSeconds() const
{
    if (!m_event.hasState() || !m_event.state().pause_until)
        return 0;
    // Rounded to the nearest second and held at 0 once the time has passed: 9.6 s left gives 10,
    // 0.4 s left gives 0.
    return std::max(0, int(std::lround(*m_event.state().pause_until - m_wall())));
}

// Entry point of the timers and of resuming. It may be called at a wrong moment: each check below
// leaves without starting a game, and the trace names the reason.
void CustomTournamentFlow::startNextGame()
{
    m_clock.cancel(m_startTimer);
    m_startTimer = 0;
    const CustomPairingRef ref = m_event.currentMatch();
    if (!m_event.hasState() || !ref.valid() || m_event.state().stopped) {
        _trace(QStringLiteral("next_game_exit_invalid"));
        emit changed();
        return;
    }
    CustomTournamentState &s = m_event.mutableState();
    if (!s.base.active) {
        _trace(QStringLiteral("next_game_exit_inactive"));
        emit changed();
        return;
    }
    // The player's game is not launched from here. The flow goes to "Idle", reports the pairing as
    // due and waits for beginPlayerGame.
    if (m_event.pairing(ref)->involves(HUMAN_PARTICIPANT_ID)) {
        s.runtime_state = CustomPhase::Idle;
        _save();
        _trace(QStringLiteral("next_game_exit_human"));
        emit playerGameDue(ref);
        return;
    }
    if (s.runtime_state != CustomPhase::Idle && s.runtime_state != CustomPhase::WaitingNextGame) {
        // "FinishingGame" with no pending game means a completion began but its transition did not
        // follow. The phase is reset to "Idle" so the event can go on from the current pairing;
        // every other unexpected phase leaves the state as it is.
        if (s.runtime_state == CustomPhase::FinishingGame && !m_pending.valid()) {
            _trace(QStringLiteral("next_game_recovered_finishing_state"));
            m_finalising.clear();
            s.runtime_state = CustomPhase::Idle;
            _save();
        } else {
            _trace(QStringLiteral("next_game_exit_wrong_phase"));
            return;
        }
    }
    if (m_pending.valid()) {
        _trace(QStringLiteral("next_game_exit_game_still_active"));
        return;
    }
    // Claimed before the launcher runs, because _complete accepts a result only for the pairing
    // held in m_pending.
    m_pending = ref;
    // Taken before the first move: gameFinished later writes this snapshot into the PGN as the
    // ratings before the game.
    _captureRatings(ref);
    s.runtime_state = CustomPhase::StartingGame;
    s.pause_until.reset();
    _save();
    const bool started = m_launcher && m_launcher->play(m_event, ref, [this, ref](const EngineGameResult &r) {
        gameFinished(ref, r);
    });
    // The launcher may have called back, and the signals of _save may have reached other code, so
    // the event can be gone by now. From here on the state is read afresh through m_event.
    if (!m_event.hasState())
        return;
    if (started) {
        // If the result already arrived during play(), the pending pairing or the phase has moved
        // on, and setting "Playing" would overwrite the later phase.
        if (m_pending == ref && m_event.state().runtime_state == CustomPhase::StartingGame) {
            m_event.setPhase(CustomPhase::Playing);
            _save();
        }
        _trace(QStringLiteral("next_game_started"));
        emit gameStarted(ref);
    } else {
        // The pairing keeps no result and stays current. The event remains active in "Idle" with
        // no timer armed, so a later resume() tries the same pairing again.
        m_pending = {};
        m_event.setPhase(CustomPhase::Idle);
        _save();
        _trace(QStringLiteral("next_game_start_failed"));
        emit gameStartFailed(ref);
    }
}

// Completes an engine game. The PGN is passed as a function, so it is built only once _complete
// has accepted the result. No rating changes are handed over (nullopt), which leaves them to
// commitGame, and an engine game has no continuation.
void CustomTournamentFlow::gameFinished(CustomPairingRef ref, const EngineGameResult &r)
{
    _complete(
        ref, r.result,
        [this, ref, r] {
            // Copies supplied by the launcher take precedence over the text built below from the
            // result.
            if (m_launcher)
                if (auto copies = m_launcher->finishedPgn())
                    return *copies;
            const CustomTournamentState &s = m_event.state();
            const TournamentPairing *p = m_event.pairing(ref);
            auto name = [&](const QString &id) {
                const TournamentPlayer *pl = s.base.player(id);
                return pl ? pl->name : id;
            };
            const QString date = QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd"));
            const QString white = name(p->white), black = name(p->black.value_or(QString()));
            const QString tc = s.time_control.text();
            // The ratings before the game: the pairing's snapshot, else the event's record.
            auto elo = [&](const QString &id) {
                if (p->rating_before.contains(id))
                    return QString::number(p->rating_before.value(id));
                const TournamentPlayer *pl = s.base.player(id);
                return pl ? QString::number(pl->rating) : QString();
            };
            const QString we = elo(p->white), be = elo(p->black.value_or(QString()));
            // The first text is the event file's copy with evaluations, the second the live copy
            // without them.
            return qMakePair(customGamePgn(s.base.name, p->key, white, black, r, tc, date, true, we, be),
                             customGamePgn(s.base.name, p->key, white, black, r, tc, date, false, we, be));
        },
        std::nullopt, false);
}

// Accepts only the current pairing of an active event, with the player in it and no other game
// pending. The caller must not start the game when this returns false.
bool CustomTournamentFlow::beginPlayerGame(CustomPairingRef ref)
{
    const TournamentPairing *p = m_event.pairing(ref);
    if (!m_event.hasState() || !m_event.state().base.active || m_event.state().stopped || m_pending.valid() || !p
        || !(m_event.currentMatch() == ref) || !p->involves(HUMAN_PARTICIPANT_ID)) {
        _trace(QStringLiteral("human_game_refused"));
        return false;
    }
    // A countdown still running would otherwise call startNextGame during the player's game.
    _cancelTimers();
    m_pending = ref;
    m_finalising.clear();
    _captureRatings(ref);
    CustomTournamentState &s = m_event.mutableState();
    s.runtime_state = CustomPhase::Playing;
    s.pause_until.reset();
    _save();
    _trace(QStringLiteral("human_game_started"));
    emit gameStarted(ref);
    return true;
}

// Undoes beginPlayerGame without recording anything: the pairing stays open and current. The phase
// follows the stopped flag, as the event may have been stopped in the meantime.
void CustomTournamentFlow::abandonPlayerGame()
{
    if (!m_pending.valid())
        return;
    m_pending = {};
    if (m_event.hasState() && !m_event.finished()) {
        m_event.setPhase(m_event.state().stopped ? CustomPhase::Stopped : CustomPhase::Idle);
        _save();
    }
    _trace(QStringLiteral("human_game_start_failed"));
}

// The caller has already built both PGN texts and applied the rating changes; commitGame takes
// them as the game's own. With continuation set, the flow waits for continuationEnded before it
// moves on.
void CustomTournamentFlow::playerGameFinished(CustomPairingRef ref, const QString &result, const QString &eventPgn,
                                              const QString &livePgn, const RatingChanges &applied, bool continuation)
{
    _complete(
        ref, result, [eventPgn, livePgn] { return qMakePair(eventPgn, livePgn); }, applied, continuation);
}

// The pause before the next game starts counting here, not at the time forfeit, since _transition
// was held back until now.
void CustomTournamentFlow::continuationEnded()
{
    if (!m_event.hasState() || m_event.state().runtime_state != CustomPhase::Continuation)
        return;
    _trace(QStringLiteral("continuation_ended"));
    _transition();
}

void CustomTournamentFlow::_captureRatings(CustomPairingRef ref)
{
    m_event.captureRatings(ref);
}

// Common end of engine and player games. Returns false and changes nothing in the event when no
// game is pending, when ref is another pairing, or when the pairing already has a result or is
// being completed, so a result reported twice counts once.
bool CustomTournamentFlow::_complete(CustomPairingRef ref, const QString &result,
                                     const std::function<QPair<QString, QString>()> &pgn,
                                     const std::optional<RatingChanges> &applied, bool continuation)
{
    if (!m_event.hasState() || !m_pending.valid()) {
        _trace(QStringLiteral("finish_ignored_no_pending"));
        return false;
    }
    const TournamentPairing *p = m_event.pairing(ref);
    if (!p || !(m_pending == ref) || p->finished() || m_finalising == p->key) {
        _trace(QStringLiteral("finish_ignored_duplicate"));
        return false;
    }
    m_finalising = p->key;
    // Read before the commit, which advances the event. A game that ends in a stopped event is
    // still recorded, but the event is stopped again below so no countdown follows, unless that
    // game was the last.
    const bool wasStopped = m_event.state().stopped;
    m_event.setPhase(CustomPhase::FinishingGame);
    _trace(QStringLiteral("finish_begin"));
    m_pending = {};
    _trace(QStringLiteral("finish_step"), QStringLiteral("step=2 label=clear_pending_end"));
    // The text is made before the commit, while the pairing and the players' records still stand
    // as they did before the result.
    const auto [eventPgn, livePgn] = pgn();
    m_event.commitGame(ref, result, eventPgn, livePgn, applied);
    if (!m_event.lastRatingChanges().isEmpty())
        emit ratingsChanged(m_event.lastRatingChanges());
    if (wasStopped && m_event.hasState() && !m_event.finished())
        m_event.stop();
    _trace(QStringLiteral("finish_step"), QStringLiteral("step=12 label=report_end"));
    if (continuation && m_event.hasState() && !m_event.finished() && !m_event.state().stopped) {
        // The game goes on informally after a time forfeit: the next step waits for its end.
        CustomTournamentState &s = m_event.mutableState();
        s.runtime_state = CustomPhase::Continuation;
        s.pause_until.reset();
        _save();
        _trace(QStringLiteral("continuation_wait"));
        return true;
    }
    _transition();
    return true;
}

// Decides what follows a completed game: the end or a stop of the event, the player's own game, or
// a countdown to the next engine game. Clearing m_finalising first lets the next completion
// through.
void CustomTournamentFlow::_transition()
{
    m_finalising.clear();
    if (!m_event.hasState())
        return;
    CustomTournamentState &s = m_event.mutableState();
    const CustomPairingRef next = m_event.currentMatch();
    if (!s.base.active || s.stopped || !next.valid()) {
        // A stop wins over the rest. Inactive and not stopped means completed; active with no open
        // pairing falls back to "Idle".
        s.runtime_state = s.stopped ? CustomPhase::Stopped : !s.base.active ? CustomPhase::Completed : CustomPhase::Idle;
        s.pause_until.reset();
        _save();
        m_event.writeReports();
        emit transitioned();
        return;
    }
    if (nextIsPlayers()) {
        s.runtime_state = CustomPhase::Idle;
        s.pause_until.reset();
        _save();
        emit transitioned();
        emit playerGameDue(next);
        return;
    }
    s.runtime_state = CustomPhase::WaitingNextGame;
    // An absolute end time, with the configured pause held between 10 and 240 seconds: a setting
    // of 5 waits 10, a setting of 600 waits 240.
    s.pause_until = m_wall() + std::clamp(s.inter_match_pause_seconds, 10, 240);
    _save();
    m_event.writeReports();
    _trace(QStringLiteral("countdown_started"));
    armNextMatch();
    emit transitioned();
}

// Arms the start of the next game for a state in "WaitingNextGame"; in other phases, or when the
// player is next, nothing is armed. Calling it again is harmless to the end time: a pause still
// running keeps it, and only the timers are replaced.
void CustomTournamentFlow::armNextMatch()
{
    if (!m_event.hasState() || !m_event.state().base.active || m_event.state().stopped || nextIsPlayers()) {
        _trace(QStringLiteral("countdown_not_armed_invalid"));
        return;
    }
    CustomTournamentState &s = m_event.mutableState();
    if (s.runtime_state != CustomPhase::WaitingNextGame) {
        _trace(QStringLiteral("countdown_not_armed_phase"));
        return;
    }
    // A missing or expired end time gets a full new pause instead of an immediate start.
    if (!s.pause_until || *s.pause_until < m_wall()) {
        s.pause_until = m_wall() + std::clamp(s.inter_match_pause_seconds, 10, 240);
        _save();
    }
    _cancelTimers();
    // Time left in milliseconds, at least 1: an end at 1000.50 with the clock at 998.25 gives
    // 2250.
    const int ms = std::max(1, int(std::lround((*s.pause_until - m_wall()) * 1000)));
    m_startTimer = m_clock.single_shot(ms, [this] {
        m_startTimer = 0;
        startNextGame();
    });
    _trace(QStringLiteral("countdown_armed"));
    _tick();
}

// Only reports the seconds left, once a second; the game itself is started by m_startTimer. The
// chain ends when the rounded value reaches 0 or the event is no longer running.
void CustomTournamentFlow::_tick()
{
    m_tickTimer = 0;
    const int remaining = remainingSeconds();
    emit countdown(remaining);
    if (remaining > 0 && m_event.hasState() && m_event.state().base.active && !m_event.state().stopped)
        m_tickTimer = m_clock.single_shot(1000, [this] { _tick(); });
}

// Cuts the pause short. The phase stays "WaitingNextGame", which startNextGame accepts, and the
// short timer lets the caller return before the game starts.
void CustomTournamentFlow::resumeNow()
{
    if (!m_event.hasState() || m_event.state().runtime_state != CustomPhase::WaitingNextGame)
        return;
    _cancelTimers();
    m_event.mutableState().pause_until.reset();
    _save();
    m_startTimer = m_clock.single_shot(80, [this] {
        m_startTimer = 0;
        startNextGame();
    });
}

void CustomTournamentFlow::loadEvent()
{
    // A state found running was interrupted: loading marks it stopped; it waits for resume.
    if (m_event.load() && m_event.state().runtime_state == CustomPhase::Stopped)
        m_event.save();
}

// Moves the flow to another state file. This is refused while a game runs or the caller reports
// one pending, because setStateFile drops the event in memory and that game's result would have no
// event to go to.
CustomTournamentFlow::Follow CustomTournamentFlow::followStateFile(const QString &file, bool otherGamePending)
{
    if (file == m_event.stateFile())
        return Follow::Same;
    if (gameRunning() || otherGamePending) {
        _trace(QStringLiteral("profile_changed_during_game"));
        return Follow::KeptDuringGame;
    }
    m_event.setStateFile(file);
    loadEvent();
    // Comes after loading, since the changes still owed to the rating store are read from the
    // loaded state.
    m_event.flushPendingRatings();
    eventReloaded();
    return Follow::Moved;
}

// Timers and the completion key belong to the event held before, so both are dropped. No countdown
// is armed here.
void CustomTournamentFlow::eventReloaded()
{
    _cancelTimers();
    m_finalising.clear();
    emit changed();
}

// Leaves m_pending alone: a running game plays on, and _complete records it and keeps the event
// stopped.
void CustomTournamentFlow::stopEvent()
{
    if (!m_event.hasState())
        return;
    _cancelTimers();
    m_finalising.clear();
    m_event.stop();
    _save();
    m_event.writeReports();
    _trace(QStringLiteral("stopped"));
}

bool CustomTournamentFlow::computerGameRunning() const
{
    const TournamentPairing *p = m_event.pairing(m_pending);
    return m_event.hasState() && p && !p->involves(HUMAN_PARTICIPANT_ID);
}

// Ends the running engine game and stops the event. An empty result discards the game, so its
// pairing is played again after resuming; any other text is recorded as the result. False when no
// engine game is running.
bool CustomTournamentFlow::stopRunningGame(const QString &result)
{
    if (!computerGameRunning()) {
        _trace(QStringLiteral("manual_stop_match_ignored"));
        return false;
    }
    _cancelTimers();
    const CustomPairingRef ref = m_pending;
    if (result.isEmpty()) {
        if (m_launcher)
            m_launcher->abort();
        m_pending = {};
        m_finalising.clear();
        m_event.stop();
        _save();
        m_event.writeReports();
        _trace(QStringLiteral("manual_stop_match"));
        return true;
    }
    // The event stops first, so the game's completion leaves it stopped (or completed).
    m_event.stop();
    m_event.setPhase(CustomPhase::FinishingGame);
    _save();
    _trace(QStringLiteral("manual_stop_match"), QStringLiteral("result=") + result);
    // Success means the request was taken. The result then arrives through the launcher's
    // callback, so m_pending must stay set until then.
    if (m_launcher && m_launcher->adjudicate(result))
        return true;
    // The game could not be ended in place: record the result without its moves.
    if (m_launcher)
        m_launcher->abort();
    // A stand-alone result from the event's start position, passed on the normal way so that PGN,
    // standings and phase are handled as for any other game.
    EngineGameResult r;
    r.result = result;
    r.termination = QStringLiteral("adjudication");
    r.startFen = m_event.state().base.chess960 && !m_event.state().base.chess960_fen.isEmpty()
                     ? m_event.state().base.chess960_fen
                     : ChessBoard::StartFen;
    gameFinished(ref, r);
    return true;
}

// Does nothing for a finished event. Otherwise the event becomes active again and the current
// pairing starts at once, without a pause.
void CustomTournamentFlow::resumeEvent()
{
    if (!m_event.hasState() || m_event.finished())
        return;
    if (m_event.state().runtime_state == CustomPhase::FinishingGame && !m_pending.valid())
        m_finalising.clear();
    m_event.resume();
    _save();
    if (m_pending.valid()) {
        // The game of the moment still runs; its end continues the flow.
        m_event.setPhase(CustomPhase::Playing);
        // Overrides the "Idle" that resuming has just set, and returns because a second game must
        // not start beside the running one.
        _save();
        return;
    }
    startNextGame();
}

// Chooses by state: a stopped event is resumed, a countdown is cut short, and an event with no
// game pending tries its current pairing. With a game pending nothing happens.
void CustomTournamentFlow::resume()
{
    if (!m_event.hasState())
        return;
    if (m_event.state().stopped)
        resumeEvent();
    else if (m_event.state().runtime_state == CustomPhase::WaitingNextGame)
        resumeNow();
    else if (!m_pending.valid())
        startNextGame();  // a pairing whose engines did not start waits in "Idle"
}

// The running game is aborted before the event is dropped, so its result is not delivered to an
// event that no longer exists.
void CustomTournamentFlow::cancelEvent()
{
    _cancelTimers();
    if (m_pending.valid() && m_launcher)
        m_launcher->abort();
    m_pending = {};
    m_finalising.clear();
    m_event.cancel();
    emit changed();
}

// ---------------------------------------------------------------- real games

EngineGameLauncher::EngineGameLauncher(const ParticipantCatalogue &catalogue, QString ownEnginePath, QObject *parent)
    : QObject(parent), m_catalogue(catalogue), m_ownEngine(std::move(ownEnginePath))
{
}

// The game thread is a child of this object, and Qt does not allow a QThread to be destroyed while
// it still runs.
EngineGameLauncher::~EngineGameLauncher()
{
    abort();
}

// Turns a participant id into what EngineGame needs: ids with the external prefix get command,
// arguments, protocol and options from the catalogue entry, and any other id is passed on as a
// personality.
EngineSpec EngineGameLauncher::specFor(const QString &id) const
{
    EngineSpec s;
    s.name = m_catalogue.match_participant_info(id).name;
    if (id.startsWith(EXTERNAL_PARTICIPANT_PREFIX)) {
        const QJsonObject e = m_catalogue.externalEntry(id);
        s.command = e.value("path").toString().trimmed();
        const QString params = e.value("command_line_parameters").toString().trimmed();
        // Split at spaces with no regard for quotes, so an argument containing a space becomes
        // two.
        if (!params.isEmpty())
            s.arguments = params.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString protocol = e.value("protocol").toString().toUpper();
        // Compared in upper case by prefix: "wb2" and "xboard" give xboard, while "uci", an empty
        // or any other text gives uci.
        s.protocol = protocol.startsWith(QLatin1String("WB")) || protocol.startsWith(QLatin1String("X"))
                         ? QStringLiteral("xboard")
                         : QStringLiteral("uci");
        const QJsonObject options = e.value("options").toObject();
        // Options travel as text, so 64 becomes "64" and true becomes "true"; nested objects and
        // arrays have no such form and are left out.
        for (auto it = options.begin(); it != options.end(); ++it)
            if (!it.value().isObject() && !it.value().isArray())
                s.options.append({it.key(), it.value().toVariant().toString()});
    } else {
        s.personality = id;
    }
    return s;
}

// Starts the game on a new thread and returns without waiting for it. False for an unknown
// pairing, a bye (no black) or while another game is held; done is then not called.
bool EngineGameLauncher::play(const CustomTournament &event, CustomPairingRef ref, Done done)
{
    const TournamentPairing *p = event.pairing(ref);
    if (!p || !p->black || m_game)
        return false;
    const CustomTimeControl &tc = event.state().time_control;
    EngineGame::Options o;
    o.timeControl = tc.engineSpec();
    o.ownEnginePath = m_ownEngine;
    o.personalityFolder = m_catalogue.personalityFolder();
    o.transcript = m_transcript;
    GameOpening opening;
    if (event.state().base.chess960)
        opening.fen = event.state().base.chess960_fen;  // played as an ordinary start by engines without 960
    auto *game = new EngineGame(specFor(p->white), specFor(*p->black), opening, o, nullptr, nullptr);
    auto *thread = new QThread(this);
    game->moveToThread(thread);
    // Both objects delete themselves once the thread has finished, so m_game and m_thread must be
    // cleared before that and not used afterwards.
    connect(thread, &QThread::finished, game, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // The queued connection brings the result to the launcher's thread. The members are cleared
    // before done runs, so that done may start another game without being refused.
    connect(
        game, &EngineGame::finished, this,
        [this, thread, done](const EngineGameResult &r) {
            thread->quit();
            m_game = nullptr;
            m_thread = nullptr;
            if (done)
                done(r);
        },
        Qt::QueuedConnection);
    m_game = game;
    m_thread = thread;
    thread->start();
    // Queued, so the game starts inside its own thread once the event loop there is running.
    QMetaObject::invokeMethod(game, "start", Qt::QueuedConnection);
    return true;
}

// True only says that the request was queued to the game's thread; the result comes later through
// done.
bool EngineGameLauncher::adjudicate(const QString &result)
{
    if (!m_game)
        return false;
    QMetaObject::invokeMethod(m_game, "adjudicate", Qt::QueuedConnection, Q_ARG(QString, result));
    return true;
}

// Ends the game without a result: the connection is cut first, so a finished signal emitted while
// aborting does not reach done.
void EngineGameLauncher::abort()
{
    if (!m_game)
        return;
    m_game->disconnect(this);
    // Blocks until the game's thread has carried out the abort, so this must not be called from
    // that thread, where it would deadlock. The wait for the thread to end is limited to five
    // seconds.
    QMetaObject::invokeMethod(m_game, "abort", Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait(5000);
    m_game = nullptr;
    m_thread = nullptr;
}
