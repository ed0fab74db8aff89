/*
 * Plays one event pairing on the main board and reports its result later through done. play()
 * saves the board's settings, applies the event's, hooks a listener to the controller's tournament
 * result and starts the game. The listener builds the PGN copies at once and leaves the rest to a
 * zero-delay timer, which cleans up through _finish() and then calls done. A non-zero m_listener
 * marks a running game, a non-zero m_timer one whose result waits for delivery.
 */
#include "customboardmatch.h"

#include "customboardgame.h"
#include "presettournamentgames.h"

#include "base/clocksource.h"
#include "game/gamecontroller.h"
#include "game/gamesession.h"

#include <QDate>

CustomBoardMatch::CustomBoardMatch(Context ctx) : m_ctx(std::move(ctx))
{
}

CustomBoardMatch::~CustomBoardMatch()
{
    forget();
}

bool CustomBoardMatch::play(const CustomTournament &event, CustomPairingRef ref, Done done)
{
    GameController *c = m_ctx.controller;
    const TournamentPairing *p = event.pairing(ref);
    // A pairing without a Black id has no game to play. A game that has ended but whose timer
    // still waits also blocks, so its result cannot mix with the next game's.
    if (!c || !m_ctx.session || !p || !p->black || running() || m_timer)
        return false;
    const GameControllerState &cs = c->state();
    if ((cs.game_active && !cs.game_finished) || cs.study_board_active)
        return false;  // the board is busy: the pairing waits
    const QString white = p->white, black = *p->black;
    // Comes before any setting is saved or changed, so a refusal needs no _finish(). Without the
    // callback a single registered engine among the two ids is enough to refuse.
    const bool ready = m_ctx.prepareEngines ? m_ctx.prepareEngines(white, black)
                                            : !white.startsWith(EXTERNAL_PARTICIPANT_PREFIX)
                                                  && !black.startsWith(EXTERNAL_PARTICIPANT_PREFIX);
    if (!ready) {
        if (m_ctx.log)
            m_ctx.log(QStringLiteral(" [CustomTournament] event=board_match_engines_failed white=%1 black=%2").arg(white, black));
        return false;
    }
    GameClock &gc = c->clock();
    m_saved = Saved{gc.time_control_mode(), gc.base_white_time_ms(), gc.base_increment_ms(), gc.delay_ms(),
                    gc.clock_turn_tolerance_ms(), cs.chess960_enabled, cs.continue_after_time};
    m_pgn.reset();

    const CustomTournamentState &s = event.state();
    gc.choose_simple_control(qint64(s.time_control.minutes) * 60000, qint64(s.time_control.incrementSeconds()) * 1000);
    if (s.time_control.delayed())
        gc.set_delay_time_control(s.time_control.mode.toLower(), s.time_control.minutes, s.time_control.increment);
    gc.set_turn_tolerance_ms(s.base.turn_tolerance_ms);
    // A time forfeit ends an engine game; the informal continuation is the player's.
    c->set_continue_after_time(false);
    const Chess960Config chess960 = eventChess960Config(s.base);
    c->set_chess960(chess960.enabled);
    c->use_chess960_start(chess960.enabled, chess960.index, chess960.fen);

    // The listener keeps this address until the game is over, so the event object has to outlive
    // the game; the pairing itself is looked up again by ref.
    const CustomTournament *ev = &event;
    m_listener = c->hooks().tournament_result.listen([this, ev, ref, done](const FinishedGame &g) {
        // A second result while the first one waits is ignored, so done is called at most once per
        // game.
        if (!running() || m_timer)
            return;
        // Both copies now, while the board still holds the game's clocks.
        const TournamentPairing *pairing = ev->pairing(ref);
        if (ev->hasState() && pairing) {
            const CustomTournamentState &st = ev->state();
            FinishedGame named = g;
            auto name = [&](const QString &id, const QString &fallback) {
                const TournamentPlayer *pl = st.base.player(id);
                return pl ? pl->name : fallback;
            };
            auto before = [&](const QString &id, const QString &fallback) {
                if (pairing->rating_before.contains(id))
                    return QString::number(pairing->rating_before.value(id));
                const TournamentPlayer *pl = st.base.player(id);
                return pl ? QString::number(pl->rating) : fallback;
            };
            const QString blackId = pairing->black.value_or(QString());
            named.whiteName = name(pairing->white, g.whiteName);
            named.blackName = name(blackId, g.blackName);
            const GameClock &clock = m_ctx.controller->clock();
            m_pgn = customBoardGamePgn(named, st.base.name, pairing->key, before(pairing->white, g.whiteRating),
                                       before(blackId, g.blackRating), QDate::currentDate(), clock.base_white_time_ms(),
                                       clock.base_increment_ms(),
                                       m_ctx.liveAnalysis ? m_ctx.liveAnalysis() : QMap<int, pgn::LiveAnalysisRecord>{});
        }
        EngineGameResult r;
        r.result = g.result;
        r.termination = g.termination;
        // Out of the controller's result handling (and out of this listener, which the
        // finish removes) before the event moves on.
        m_timer = m_ctx.session->clock().single_shot(0, [this, done, r] {
            m_timer = 0;
            _finish(true);
            if (done)
                done(r);
        });
    });
    c->set_tournament_game(true, true);
    if (m_ctx.transcribe)
        m_ctx.transcribe(true);
    if (m_ctx.log)
        m_ctx.log(QStringLiteral(" [CustomTournament] event=board_match match=%1 white=%2 black=%3").arg(p->key, white, black));
    c->start_match_game(white, black);
    if (!c->state().game_active || c->state().game_mode != QLatin1String("personality_match")) {
        c->stop_match(true);
        _finish(true);
        return false;
    }
    return true;
}

// Takes back what play() set up, whether the game finished, failed to start or was stopped.
// Zeroing m_listener makes running() false; emptying m_saved keeps a later call from putting old
// settings over newer ones.
void CustomBoardMatch::_finish(bool restoreEngines)
{
    GameController *c = m_ctx.controller;
    if (m_listener)
        c->hooks().tournament_result.remove(m_listener);
    m_listener = 0;
    if (m_ctx.transcribe)
        m_ctx.transcribe(false);
    c->set_tournament_game(false, false);
    if (m_saved) {
        GameClock &gc = c->clock();
        gc.restore_control(m_saved->mode, m_saved->base, m_saved->increment, m_saved->increment, m_saved->delay, std::nullopt);
        gc.set_turn_tolerance_ms(m_saved->tolerance);
        c->set_continue_after_time(m_saved->continueAfterTime);
        c->set_chess960(m_saved->chess960);
        m_saved.reset();
    }
    if (restoreEngines && m_ctx.restoreEngines)
        m_ctx.restoreEngines();
}

void CustomBoardMatch::abort()
{
    m_pgn.reset();
    // The game may be over with its result still waiting: cancelling the timer drops that result,
    // and running() is still true, so the cleanup below goes ahead.
    if (m_timer) {
        m_ctx.session->clock().cancel(m_timer);
        m_timer = 0;
    }
    if (!running())
        return;
    m_ctx.controller->stop_match(true);
    _finish(true);
}

bool CustomBoardMatch::adjudicate(const QString &result)
{
    // A waiting result stands. Otherwise the adjudicated one takes the listener's normal path, and
    // done comes from the timer, not from within this call.
    if (!running() || m_timer)
        return false;
    return m_ctx.controller->adjudicate_game(result);
}

void CustomBoardMatch::forget()
{
    if (m_timer)
        m_ctx.session->clock().cancel(m_timer);
    m_timer = 0;
    // _finish() still puts the clock and rules back here; only the restoreEngines callback is left
    // out.
    if (running()) {
        m_ctx.controller->stop_match(true);
        _finish(false);
    }
}
