#pragma once
// What the game controller's hooks call when a game ends: the player's rated game against
// an engine becomes a history record and rating changes (record_finished_game), and a
// rated match between computer participants changes their ratings.

#include "base/finishedgame.h"
#include "ratings.h"

#include <QJsonArray>
#include <QJsonObject>

#include <optional>

struct GameRecordingResult {
    QJsonObject record;     // appended to player_history
    RatingChanges changes;  // last_dynamic_rating_changes
};

// For a rated `human_vs_zel` game with a decided or drawn result: updates the player's
// rating (and the opponent's where allowed) in the store, appends the record to history
// and returns it. Anything else: nothing. The caller guards "once per game" and saves the
// settings. date is the local ISO time to the second.
std::optional<GameRecordingResult> recordFinishedGame(const FinishedGame &game, RatingStore &ratings,
                                                      QJsonArray &history, const QString &date);
// The same record and changes without storing anything (a tournament stores them with the
// game's result).
std::optional<GameRecordingResult> planFinishedGame(const FinishedGame &game, const RatingStore &ratings,
                                                    const QString &date);

// For a rated `personality_match` game: the rating change of both computer participants.
RatingChanges recordNonhumanRatings(const FinishedGame &game, RatingStore &ratings);
