#pragma once
// CSR, the rating shown for the player, personalities and external engines: title
// bands, the Elo update, rewriting a personality file's "Elo" line, the rating store
// (personality files, the external engine registry, the player's profile record), the
// player's game history and statistics, and the uncertainty shown next to a rating.

#include "participants.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

constexpr int CSR_K_FACTOR = 32;
constexpr int CSR_FLOOR = 100;
constexpr int CSR_OFFICIAL_RATING = 2900;
constexpr int CSR_DEFAULT_RATING = 1200;

struct CsrBand {
    int from;
    const char *title;
};
// Searched from the top; the first band whose threshold the rating reaches names it.
extern const CsrBand CSR_TITLE_BANDS[12];

// "Unrated" for a text that is not an integer (after trimming); "Beginner" below 500.
QString csr_title(const QString &rating);
QString csr_title(int rating);

// 1.0, 0.5 or 0.0 for the given side ("1/2-1/2" is half; anything else but a win is 0).
double _rating_score(const QString &result, bool white);
// Expected score of own against opponent.
double csrExpected(int own, int opponent);
// round(32 × (score − expected)), halves to the even neighbour.
int csrChange(int own, int opponent, double score);

// A rating text as the store reads it: an integer of at least 100, 1200 when missing or
// not a number.
int ratingFromText(const QString &text);

// Rewrites the "Elo" line of a personality file to rating, atomically (temporary file
// and rename). Every other byte stays as it was, line ends included. Without an "Elo"
// line one is added at the end of the [INFO] section (or a new [INFO] section at the end),
// since the engine reads the key only there. False with *error on failure.
bool rewritePersonalityElo(const QString &path, int rating, QString *error);
// The same on bytes; nullopt when the text cannot hold the line (never for valid input).
QByteArray rewritePersonalityEloBytes(const QByteArray &bytes, int rating);

// The 95 % interval half-width shown next to a rating after `games` rated games. A prior of
// 350 points (a new rating says little) narrows with every game by the spread of one
// game's result (about 347 points at an even score): sigma = 1 / sqrt(1/350² + n/347²).
int ratingInterval95(int games);
// "1630 ±112 (24 games)"-style text.
QString ratingWithUncertainty(int rating, int games);

// Performance rating over a list of (opponent rating, score) games: the average opponent
// plus 400 × (wins − losses) / games, the linear form common in tournament reports.
// nullopt for no games.
std::optional<int> performanceRating(const QList<QPair<int, double>> &games);

// Changes of one rated game: identifier -> before, after, delta.
struct RatingChange {
    int before = 0, after = 0, delta = 0;
};
using RatingChanges = QMap<QString, RatingChange>;

// Where ratings live and whether they may change.
class RatingStore {
public:
    using Logger = std::function<void(const QString &)>;
    RatingStore(ParticipantCatalogue &catalogue, Logger log = {});

    // The player's rating and the permissions come from the settings.
    void setPlayerElo(int elo) { m_playerElo = std::max(CSR_FLOOR, elo); }
    int playerElo() const { return m_playerElo; }
    void setPersonalityDynamicRating(bool on) { m_personalityDynamic = on; }
    void setExternalDynamicRating(bool on) { m_externalDynamic = on; }
    // Called after the player's rating changes (the caller stores it in the profile).
    void setPlayerEloSink(std::function<void(int)> sink) { m_playerSink = std::move(sink); }
    // Where the number of rated games per participant is kept (JSON object id -> count).
    void setLedgerPath(const QString &path);
    QString ledgerPath() const { return m_ledgerPath; }

    int _participant_rating(const QString &id) const;
    // Stores a rating (at least 100): the player's profile, the registry entry's "elo",
    // or the personality's metadata and file. File errors are logged and leave the
    // rating changed in memory. Returns the stored rating.
    int _set_participant_rating(const QString &id, int rating);
    bool _participant_dynamic_rating_enabled(const QString &id) const;

    // Rated games behind a rating (the player's count comes from the history).
    int ratedGames(const QString &id) const { return m_games.value(id, 0); }
    void setRatedGames(const QString &id, int games);

    // The rating change of one rated game between two computer participants. Nothing when
    // force is false, the event is unrated or neither side may change. Participants that
    // may not change keep their rating with change 0. Ratings are stored at once unless
    // commit is false (tournaments store them after their state is saved).
    RatingChanges _apply_nonhuman_rating_pair(const QString &white, const QString &black, const QString &result,
                                              bool rated, bool force, bool commit = true);

private:
    void _saveLedger();

    ParticipantCatalogue &m_catalogue;
    Logger m_log;
    int m_playerElo = CSR_DEFAULT_RATING;
    bool m_personalityDynamic = false, m_externalDynamic = false;
    std::function<void(int)> m_playerSink;
    QString m_ledgerPath;
    QMap<QString, int> m_games;
};

// identifier -> {"before", "after", "delta"}, as the result window reads them.
QJsonObject ratingChangesToJson(const RatingChanges &changes);

// What a rated match between two computer participants can change, with the switches
// "personalities' CSR may change" and "external engines' CSR may change" as they are now.
struct RatedMatchPlan {
    bool whiteMay = false, blackMay = false;  // may change now
    // Switches that are off although a side of this match would change with them on.
    bool needsPersonalitySwitch = false, needsExternalSwitch = false;
    // No switch can make either side change (official personalities, the player).
    bool fixed() const { return !whiteMay && !blackMay && !needsPersonalitySwitch && !needsExternalSwitch; }
    bool needsSwitch() const { return needsPersonalitySwitch || needsExternalSwitch; }
};
RatedMatchPlan planRatedMatch(const QString &white, const QString &black, bool personalitySwitch, bool externalSwitch);

// A match between two computer participants, started from the match window: rated or
// not, and its rating change, applied once however often the end is reported (a time
// forfeit with an informal continuation ends the game twice).
class MatchRatings {
public:
    void begin(const QString &white, const QString &black, bool rated);
    // The changes of result: computed and stored on the first call of a rated match (empty
    // for an unrated one or when neither side may change), the same ones afterwards.
    const RatingChanges &finish(RatingStore &store, const QString &result);
    bool rated() const { return m_rated; }
    bool applied() const { return m_applied; }

private:
    QString m_white, m_black;
    bool m_rated = false, m_applied = false;
    RatingChanges m_changes;
};

// The player's rated game against an engine (the history record of the profile).
struct PlayerGameInput {
    QString date;          // ISO local time to the second
    QString color;         // "White" or "Black"
    QString opponent;      // participant identifier
    int opponentRating = CSR_DEFAULT_RATING;
    bool opponentMayChange = false;
    QString result;        // "1-0", "0-1", "1/2-1/2"
    QString termination;
    int playerElo = CSR_DEFAULT_RATING;
};
struct PlayerGameRecord {
    QJsonObject history;  // the record appended to player_history
    RatingChanges changes;
};
// Computes the record and both changes (the player's and, when allowed, the opponent's).
PlayerGameRecord recordPlayerGame(const PlayerGameInput &in);

struct PlayerStats {
    int total = 0, white = 0, black = 0, wins = 0, losses = 0, draws = 0;
};
// Counts over the history records that are objects: colours by "color", outcomes by
// "outcome" (the history keeps the result as "1-0"/"0-1"/"1/2-1/2" in "result").
PlayerStats get_player_stats(const QJsonArray &history);
// The profile tab's history box in the given interface language: the last 100 records,
// newest first, each with the outcome's letter of that language's catalogue.
QString format_player_history(const QJsonArray &history, const QString &language);
