/*
 * Works out the match window's first offer and tests a choice before the start. Both use the same
 * limits, so a clamped offer passes the time check of mayStart().
 */
#include "matchchoice.h"

#include "competitions/participants.h"
#include "game/gamecontroller.h"

#include <algorithm>

namespace matchchoice {

LastMatchSettings initial(const ParticipantCatalogue &catalogue, const Settings &s, const GameController &c)
{
    const auto known = [&](const QString &id) { return catalogue.contains(id) ? id : s.current_personality; };
    const std::array<QString, 2> &last = c.state().match_personalities;
    // One empty or human side discards the whole pair, so both names come from the same source.
    const bool previous = !last[0].isEmpty() && !last[1].isEmpty() && last[0] != HUMAN_PARTICIPANT_ID
                          && last[1] != HUMAN_PARTICIPANT_ID;
    LastMatchSettings choice = s.last_match_settings;
    // Each side is checked on its own: if only White's id has left the catalogue, White becomes
    // the current personality and Black stays.
    choice.white = known(previous ? last[0] : s.last_match_settings.white);
    choice.black = known(previous ? last[1] : s.last_match_settings.black);
    choice.minutes = std::clamp(s.last_match_settings.minutes, 1, 180);
    choice.increment = std::clamp(s.last_match_settings.increment, 0, 3600);
    return choice;
}

bool mayStart(const GameController &c, bool tournamentGamePending, const LastMatchSettings &choice)
{
    if (tournamentGamePending || c.state().study_board_active || choice.white.isEmpty() || choice.black.isEmpty())
        return false;
    return choice.minutes >= 1 && choice.minutes <= 180 && choice.increment >= 0 && choice.increment <= 3600;
}

}  // namespace matchchoice
