#pragma once
// Saved games of the main board: what a save writes (the controller's game, the active
// profile, the tournament copies) and under which name, with the clocks waiting while the
// save window is open; and loading a saved file back (refused while a game runs, for a
// file that cannot be read or does not check, or when the controller cannot restore it;
// the tournament copies put back after the game). Texts are message keys with values.

#include "persistence/languagecatalog.h"
#include "persistence/savedgame.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>

#include <functional>

class GameController;

namespace boardsaves {

// The tournament copies a saved game carries (kind "", "preset" or "custom", the event's
// state, the pending game's record and the career).
struct TournamentCopy {
    QString kind;
    QJsonObject state, pending;
    QJsonValue career;
};

struct SaveOffer {
    QString refusalKey;  // a message key when the game cannot be saved now (nothing else is set)
    QJsonObject document;
    QString suggestedName;
};
// What saving writes; the clocks wait until the next move (also when the window is closed
// without saving).
SaveOffer prepareSave(GameController &game, const QString &activeProfile, const TournamentCopy &tournament,
                      const QDateTime &now);

struct Message {
    QString key;
    TrValues values;
};
struct LoadOutcome {
    bool loaded = false;
    Message message;  // for the talk panel
    QString log;      // a line for the program log, empty when none
};
using RestoreTournament = std::function<bool(const savedgame::Restorable &, QString *error)>;
// Loads a saved game file into the controller; beforeRestore (may be empty) runs once the
// file checked, just before the controller takes it; restoreTournament (may be empty) puts
// the tournament copies back once the game is restored.
LoadOutcome load(GameController &game, const QString &path, const QString &activeProfile,
                 const RestoreTournament &restoreTournament, const std::function<void()> &beforeRestore = {});

}  // namespace boardsaves
