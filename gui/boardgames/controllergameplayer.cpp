/*
 * Plays one tournament pairing on the main board and reports its result through the done callback.
 * play() creates both engines, installs them in the session, sets the clock, listens for the
 * controller's result and starts the match. Results and start failures alike reach done through a
 * zero-delay timer, whose id is kept so that abort() can cancel it.
 */
#include "controllergameplayer.h"

#include "base/clocksource.h"
#include "game/gamecontroller.h"
#include "game/gamesession.h"

ControllerGamePlayer::ControllerGamePlayer(GameController &controller, GameSession &session, EngineFactory factory,
                                           qint64 baseMs, qint64 incrementMs)
    : m_controller(controller), m_session(session), m_factory(std::move(factory)), m_baseMs(baseMs), m_incMs(incrementMs)
{
}

ControllerGamePlayer::~ControllerGamePlayer()
{
    // The listener and the timer capture this, so both must be gone before the object is.
    abort();
}

void ControllerGamePlayer::_restoreHook()
{
    if (m_hooked)
        m_controller.hooks().tournament_result.remove(m_listener);
    m_hooked = false;
}

void ControllerGamePlayer::play(const TournamentState &state, PairingRef ref, Done done)
{
    const TournamentPairing &p = state.rounds[ref.round][ref.index];
    const QString white = p.white, black = p.black.value_or(QString());
    // A side whose engine cannot start loses the game, as an engine failure in play would.
    auto fail = [this, done](const QString &result) {
        // Deferred, so done is not called while play() is still running.
        m_timer = m_session.clock().single_shot(0, [this, done, result] {
            m_timer = 0;
            done(result, QStringLiteral("engine failure"));
        });
    };
    std::unique_ptr<EngineClient> w = m_factory(white, QStringLiteral("White"));
    if (!w)
        return fail(QStringLiteral("0-1"));
    // If Black fails, the White client is released on return and the session is left untouched.
    std::unique_ptr<EngineClient> b = m_factory(black, QStringLiteral("Black"));
    if (!b)
        return fail(QStringLiteral("1-0"));
    GameController *c = &m_controller;
    w->setGuiCallback([c](int job, std::optional<QString> move, AnalysisInfo snap) {
        c->on_engine_move_ready(job, std::move(move), snap);
    });
    m_session.setPlaying(std::move(w));
    m_session.setSecond(std::move(b));

    GameClock &gc = m_controller.clock();
    // An event with 3 minutes and 2 seconds gives 180000 and 2000 ms unless fixed values were set.
    gc.choose_simple_control(m_baseMs > 0 ? m_baseMs : qint64(state.minutes) * 60000, m_incMs > 0 ? m_incMs : qint64(state.increment) * 1000);

    // Drops a listener left from an earlier game, which would otherwise report this result as
    // well.
    _restoreHook();
    m_hooked = true;
    m_listener = m_controller.hooks().tournament_result.listen([this, done](const FinishedGame &g) {
        // Out of the controller's own result handling (and out of this very listener, which
        // the restore removes) before the tournament moves on.
        m_timer = m_session.clock().single_shot(0, [this, done, result = g.result, termination = g.termination] {
            m_timer = 0;
            _restoreHook();
            done(result, termination);
        });
    });
    m_controller.set_tournament_game(true, m_controller.state().tournament_game_pending);
    m_controller.start_match_game(white, black);
}

void ControllerGamePlayer::abort()
{
    if (m_timer)
        m_session.clock().cancel(m_timer);
    m_timer = 0;
    // Removed before the match is stopped, so a result caused by stopping does not reach done.
    _restoreHook();
    m_controller.stop_match(true);
}
