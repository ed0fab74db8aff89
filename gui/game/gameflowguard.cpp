/*
 * Stands between the person's clicks and the game controller. question() picks the message keys
 * for a step, confirm() shows them through the view and, for a leave step, resigns the running
 * game, and the click handlers call confirm() where an answer is needed first. The setting is read
 * from the session each time, so switching the questions off works from the next step on.
 */
#include "gameflowguard.h"

namespace {
// Resign and DrawOffer are left out because primary_click() and offer_draw() act on the controller
// themselves once confirm() returns true.
bool isLeave(GameFlowGuard::Step step)
{
    using S = GameFlowGuard::Step;
    return step == S::NewGame || step == S::LoadPgn || step == S::LoadSavedGame || step == S::ModeChange
           || step == S::Quit;
}
}  // namespace

// A running personality_match does not count, so leaving it is neither asked about nor turned into
// a resignation here.
bool GameFlowGuard::_person_game_running() const
{
    const GameControllerState &s = m_game.state();
    return m_game.game_running() && s.game_mode != QLatin1String("personality_match");
}

std::optional<GameFlowGuard::Question> GameFlowGuard::question(Step step) const
{
    if (!m_game.session().settings().confirm_game_actions || !_person_game_running())
        return std::nullopt;
    const GameControllerState &s = m_game.state();
    if (step == Step::Resign)
        return Question{"resign", "confirm_resign"};
    if (step == Step::DrawOffer)
        return s.game_mode == QLatin1String("human_vs_zel") ? std::optional(Question{"offer_draw", "confirm_draw_offer"})
                                                             : std::nullopt;
    return Question{"confirm_leave_title", s.rated_game ? "confirm_leave_rated" : "confirm_leave"};
}

bool GameFlowGuard::confirm(Step step)
{
    // With the setting off there is no question, but the leave step below still resigns a running
    // game.
    if (const std::optional<Question> q = question(step)) {
        const LanguageCatalog &catalog = LanguageCatalog::instance();
        const QString language = m_game.session().settings().language;
        const QString opponent = m_game.plate(other(m_game.person_side())).name;
        bool dontAskAgain = false;
        const bool yes = m_view.confirm(catalog.tr(language, QString::fromLatin1(q->title)),
                                        catalog.tr(language, QString::fromLatin1(q->message),
                                                   {{QStringLiteral("opponent"), opponent}}),
                                        &dontAskAgain);
        if (!yes)
            return false;
        // The tick counts only together with a yes; after a no the setting stays on.
        if (dontAskAgain) {
            m_game.session().settings().confirm_game_actions = false;
            m_game.session().save_settings();
        }
    }
    // Leaving a game of the person ends it as a resignation: archived and recorded.
    if (isLeave(step) && _person_game_running())
        m_game.resign_game();
    return true;
}

bool GameFlowGuard::primary_click()
{
    const qint64 now = m_clock.now_ms();
    if (m_lastPrimaryClick && now - *m_lastPrimaryClick < kDoubleClickMs)
        return false;
    // Ignored clicks do not move this time: after a click at 1000 ms, one at 1400 is dropped and
    // one at 1500 passes.
    m_lastPrimaryClick = now;
    if (m_game.primary_action() == GameController::PrimaryAction::Resign) {
        if (!confirm(Step::Resign))
            return false;
        m_game.resign_game();
        return true;
    }
    m_game.handle_primary_action();
    return true;
}

bool GameFlowGuard::new_game()
{
    const GameControllerState &s = m_game.state();
    if (m_game.primary_action() == GameController::PrimaryAction::StopMatch || s.tournament_game
        || s.tournament_controls_locked || s.tournament_game_pending)
        return false;  // the match's own stop comes first; a tournament starts its own games
    if (!confirm(Step::NewGame))
        return false;
    // confirm() has already called resign_game() if a game of the person was running.
    m_game.start_new_game();
    return true;
}

void GameFlowGuard::offer_draw()
{
    if (!m_game.draw_offer_enabled())
        return;
    if (m_game.state().game_mode != QLatin1String("human_vs_zel")) {
        m_game.offer_draw();
        return;
    }
    if (confirm(Step::DrawOffer))
        m_game.offer_draw(false);
}
