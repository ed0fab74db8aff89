/*
 * Holds the board's free-play clock in a single slot during competition games. remember() or
 * rememberSettings() fills it, and restore() puts the board back and empties it, so that the next
 * competition game can fill it afresh.
 */
#include "freeplayclock.h"

#include "game/gameclock.h"
#include "game/gamecontroller.h"
#include "persistence/settings.h"

void FreePlayClock::remember(GameController &c)
{
    if (m_kept)
        return;
    const GameClock &gc = c.clock();
    m_kept = Kept{gc.time_control_mode(), gc.base_white_time_ms(), gc.base_increment_ms(), c.state().chess960_enabled,
                  c.state().rated_game, c.state().human_side, c.state().current_personality.name};
}

void FreePlayClock::rememberSettings(const Settings &s)
{
    m_kept = Kept{s.time_control_mode, s.base_white_time_ms, s.base_increment_ms, s.chess960_enabled,
                  s.rated_game, s.human_side, s.current_personality};
}

void FreePlayClock::restore(GameController &c, const Settings &s)
{
    if (!m_kept)
        return;
    GameClock &gc = c.clock();
    // The free-play control as the settings keep it (phases are rebuilt from there).
    if (m_kept->mode == QLatin1String("simple")) {
        gc.choose_simple_control(m_kept->base, m_kept->increment);
    } else if (m_kept->mode != QLatin1String("phases") && GameClock::is_mode(m_kept->mode)) {
        // A kept base of 600000 ms goes in as 10 whole minutes; the delay comes from the settings,
        // since none is kept. Phases or an unknown mode go on to the branch below, which leaves
        // the clock's control alone when the settings' phases cannot be read.
        gc.set_delay_time_control(m_kept->mode, int(m_kept->base / 60000), int(s.base_delay_ms / 1000));
    } else if (auto phases = phasesFromJson(s.time_control_phases)) {
        gc.set_phased_time_control(*phases);
    }
    c.set_chess960(m_kept->chess960);
    c.set_rated_game(s.rated_game && c.state().game_mode == QLatin1String("human_vs_zel"));
    // The event's clock rules were for its games only.
    c.set_continue_after_time(s.continue_after_time);
    gc.set_turn_tolerance_ms(s.clock_turn_tolerance_ms);
    m_kept.reset();
}
