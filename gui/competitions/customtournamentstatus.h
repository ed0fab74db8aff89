#pragma once
// What the custom tournament's window shows and offers, decided from the event's state
// alone: the line (time control, where the event stands), the next pairing, whether it is
// over, and which commands apply; and the event's participants as the form's choices make
// them. The window only draws this; the flow acts on the commands.

#include "customtournament.h"
#include "tournamentreports.h"

#include <QString>
#include <QStringList>

#include <optional>

class ParticipantCatalogue;

struct CustomTournamentStatus {
    QString timeText;       // "1+0", "40/10", ...
    QString roundStatus;    // tournamentRoundStatus: "Round 2 of 5", "Stopped · Round 2 of 5", "Completed"
    RoundProgress progress; // the same as numbers, for the interface language
    bool stoppedWithGamesLeft = false;
    bool finished = false;  // no longer active and not stopped
    // The next pairing without a result ("Name (rating)" for each side), while not finished.
    std::optional<QPair<QString, QString>> next;
    bool playersNext = false;
    struct Commands {
        bool stop = false, stopGame = false, resume = false, playMyGame = false, newTournament = false, cancel = false;
        bool operator==(const Commands &) const = default;
    } commands;
};

// gameRunning: a game of the event is pending; computerGame: it is a computer pairing's.
CustomTournamentStatus customTournamentStatus(const CustomTournamentState &state, bool gameRunning, bool computerGame);

// The event's players from the form: the player first when joining (name and rating given),
// then the checked participants in list order with the catalogue's name, rating (the
// default when not a number) and country.
QList<CustomTournament::Player> customTournamentPlayers(const ParticipantCatalogue &catalogue, const QStringList &checkedIds,
                                                        bool playerJoins, const QString &playerName, int playerRating);
