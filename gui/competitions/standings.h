#pragma once
// Standings, Sonneborn-Berger, the crosstable and performance ratings of a tournament state.

#include "tournamentstate.h"

#include <QStringList>
#include <functional>

// Sum over the player's finished games (byes excluded) with a valid result: the
// opponent's current points for a win, half of them for a draw; rounded to 2 decimals.
double _state_sonneborn_berger(const TournamentState &state, const QString &id);

struct Crosstable {
    QList<TournamentPlayer> standings;
    QList<QStringList> cells;  // [row][column] in standings order: "-", ".", "1", "0", "=", "1,=", ...
};
// Unrecognised results are skipped and reported through log.
Crosstable _tournament_crosstable(const TournamentState &state, const std::function<void(const QString &)> &log = {});
// title is the message `cross_table` (shown in upper case).
QString _tournament_crosstable_text(const TournamentState &state, const QString &title = QStringLiteral("Cross table"),
                                    const std::function<void(const QString &)> &log = {});

// Performance rating of a player over his finished games (byes excluded), from the
// opponents' ratings before each game where the pairing kept them.
std::optional<int> tournamentPerformance(const TournamentState &state, const QString &id);
