#pragma once
// The personality match window's choice on the main board, without a widget: what the
// window offers first and whether a chosen match may start now.

#include "persistence/settings.h"

class GameController;
class ParticipantCatalogue;

namespace matchchoice {
// The window's first choice: the pairing of the match the board played last when both
// were computer participants, else the last one started from the window; a participant
// the catalogue no longer knows is the current personality. Minutes kept within 1..180,
// the increment within 0..3600 s; rated and Chess960 as last chosen.
LastMatchSettings initial(const ParticipantCatalogue &catalogue, const Settings &s, const GameController &c);
// A match may start: no tournament game waits for the board, the study board is off,
// both participants chosen, 1..180 minutes and 0..3600 s of increment.
bool mayStart(const GameController &c, bool tournamentGamePending, const LastMatchSettings &choice);
}  // namespace matchchoice
