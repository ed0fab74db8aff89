/*
 * Turns a finished game into rating changes and a history record. Planning only reads the store,
 * and recording runs the plan first and then writes, so a refused game leaves both ratings and
 * history untouched. Games of the other mode skip the plan and go straight to the store's pair
 * update.
 */
#include "gamerecording.h"

std::optional<GameRecordingResult> recordFinishedGame(const FinishedGame &game, RatingStore &ratings,
                                                      QJsonArray &history, const QString &date)
{
    std::optional<GameRecordingResult> r = planFinishedGame(game, ratings, date);
    if (!r)
        return std::nullopt;
    ratings._set_participant_rating(HUMAN_PARTICIPANT_ID, r->changes.value(HUMAN_PARTICIPANT_ID).after);
    const QString opponent = game.whiteId == HUMAN_PARTICIPANT_ID ? game.blackId : game.whiteId;
    // The same flag went into the plan as opponentMayChange; with it off, neither the opponent's
    // rating nor its game count is written.
    if (ratings._participant_dynamic_rating_enabled(opponent)) {
        ratings._set_participant_rating(opponent, r->changes.value(opponent).after);
        ratings.setRatedGames(opponent, ratings.ratedGames(opponent) + 1);
    }
    history.append(r->record);
    return r;
}

std::optional<GameRecordingResult> planFinishedGame(const FinishedGame &game, const RatingStore &ratings,
                                                    const QString &date)
{
    if (game.gameMode != QLatin1String("human_vs_zel") || !game.rated)
        return std::nullopt;
    // Any other result, such as "*" for an unfinished game, is refused before a rating is read.
    if (game.result != QLatin1String("1-0") && game.result != QLatin1String("0-1")
        && game.result != QLatin1String("1/2-1/2"))
        return std::nullopt;
    const bool playerWhite = game.whiteId == HUMAN_PARTICIPANT_ID;
    if (!playerWhite && game.blackId != HUMAN_PARTICIPANT_ID)
        return std::nullopt;
    PlayerGameInput in;
    in.date = date;
    in.color = playerWhite ? QStringLiteral("White") : QStringLiteral("Black");
    in.opponent = playerWhite ? game.blackId : game.whiteId;
    // Ratings are taken as they stand now, so plan before recording: afterwards the store already
    // holds the new values.
    in.opponentRating = ratings._participant_rating(in.opponent);
    in.opponentMayChange = ratings._participant_dynamic_rating_enabled(in.opponent);
    in.result = game.result;
    in.termination = game.termination;
    in.playerElo = ratings.playerElo();
    const PlayerGameRecord r = recordPlayerGame(in);
    return GameRecordingResult{r.history, r.changes};
}

RatingChanges recordNonhumanRatings(const FinishedGame &game, RatingStore &ratings)
{
    // Unlike the plan, the rated flag is not tested here but handed on to the store.
    if (game.gameMode != QLatin1String("personality_match"))
        return {};
    return ratings._apply_nonhuman_rating_pair(game.whiteId, game.blackId, game.result, game.rated, true);
}
