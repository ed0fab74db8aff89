/*
 * Turns a tournament's state into what its window shows and which commands it offers, and turns
 * the form's choices into the event's players. Both functions only read their arguments, so the
 * window can call them again after each change.
 */
#include "customtournamentstatus.h"

#include "participants.h"
#include "tournamentreports.h"

#include <algorithm>

CustomTournamentStatus customTournamentStatus(const CustomTournamentState &s, bool gameRunning, bool computerGame)
{
    CustomTournamentStatus st;
    st.timeText = s.time_control.text();
    const TournamentPairing *next = nullptr;
    // A negative current_round counts as round 0. Byes have no game to play, so they are passed
    // over like finished pairings.
    for (int r = std::max(0, s.base.current_round); r < s.base.rounds.size() && !next; ++r)
        for (const TournamentPairing &p : s.base.rounds[r])
            if (!p.finished() && !p.bye) {
                next = &p;
                break;
            }
    st.finished = !s.base.active && !s.stopped;
    st.stoppedWithGamesLeft = s.stopped && next;
    st.roundStatus = tournamentRoundStatus(s.base, st.stoppedWithGamesLeft);
    st.progress = tournamentRoundProgress(s.base, st.stoppedWithGamesLeft);
    auto side = [&](const QString &id) {
        const TournamentPlayer *pl = s.base.player(id);
        return pl ? QStringLiteral("%1 (%2)").arg(pl->name).arg(pl->rating) : id;
    };
    if (next && !st.finished)
        st.next = qMakePair(side(next->white), side(next->black.value_or(QString())));
    st.playersNext = next && next->involves(HUMAN_PARTICIPANT_ID);
    CustomTournamentStatus::Commands &c = st.commands;
    c.stop = s.base.active;
    c.stopGame = computerGame;
    // An active event is resumable only if the next game is between computers and none runs; a
    // stopped one needs just a game left, even the player's own.
    c.resume = (s.base.active && next && !st.playersNext && !gameRunning) || (s.stopped && next);
    c.playMyGame = s.base.active && s.has_human && st.playersNext && !gameRunning;
    c.newTournament = st.finished;
    c.cancel = s.base.active || s.stopped;
    return st;
}

QList<CustomTournament::Player> customTournamentPlayers(const ParticipantCatalogue &catalogue, const QStringList &checkedIds,
                                                        bool playerJoins, const QString &playerName, int playerRating)
{
    QList<CustomTournament::Player> out;
    if (playerJoins)
        out << CustomTournament::Player{HUMAN_PARTICIPANT_ID, playerName.isEmpty() ? QStringLiteral("Player") : playerName,
                                        playerRating, true, false, {}};
    for (const QString &id : checkedIds) {
        const ParticipantInfo info = catalogue.match_participant_info(id);
        // An elo of " 2400 " gives 2400, while "?" or an empty text leaves ok false and the
        // default rating is used.
        bool ok = false;
        const int rating = info.elo.trimmed().toInt(&ok);
        out << CustomTournament::Player{id, info.name, ok ? rating : CSR_DEFAULT_RATING, false, info.external, info.country};
    }
    return out;
}
