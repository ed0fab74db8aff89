#pragma once
// Pairing of tournament rounds: the circle method for round robins and a Swiss system
// with score groups (top half against bottom half, floaters to the next group), no
// repeated pairings, colour alternation where possible and at most one bye per player.

#include "tournamentstate.h"

#include <QStringList>

// Round robin over the identifiers in order (circle method): n − 1 rounds for n places,
// an odd count gaining an empty place whose opponent sits out.
QList<TournamentRound> _tournament_pairings_round_robin(const QStringList &ids);
// The whole event: the base rounds repeated gamesPerPair times, colours swapped in odd cycles.
QList<TournamentRound> roundRobinEvent(const QStringList &ids, int gamesPerPair);

// Pairings a player had White minus those with Black, over every round (byes included,
// as the bye's pairing names its player as White).
int _swiss_colour_balance(const TournamentState &state, const QString &id);

// Players in ranking order: points, Sonneborn-Berger, rating (higher first), then name.
QList<TournamentPlayer> _state_standings(const TournamentState &state);

struct SwissDiagnostics {
    bool relaxedColours = false;  // no pairing kept every colour rule; colours were only preferred
    bool repeatedPairs = false;   // no pairing without a repeated meeting existed
    int nodes = 0;                // search steps used
};

// The next Swiss round for the state (not appended). A bye, when needed, is a finished
// pairing "1-0" with key "R<round>B"; the caller awards its point and marks swiss_bye.
TournamentRound _new_swiss_round(const TournamentState &state, SwissDiagnostics *diag = nullptr);
