#pragma once
// The tournament state record shared by the preset, custom and career events: players,
// rounds of pairings with their results and rating snapshots, the time control and the
// event's files. Converts to and from the JSON of "tournament_state.json"; keys this
// version does not know are kept so that saving never drops them.

#include "ratings.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

struct TournamentPlayer {
    QString id, name;
    int rating = CSR_DEFAULT_RATING;
    double points = 0;
    bool human = false;
    bool external = false;
    QString country;
    bool swiss_bye = false;
    QJsonObject extra;
};

struct TournamentPairing {
    QString white;
    std::optional<QString> black;   // none for a bye
    std::optional<QString> result;  // none until played
    bool bye = false;
    QString key;
    QMap<QString, int> rating_before, rating_after, rating_delta;
    QJsonObject extra;

    bool finished() const { return result.has_value(); }
    bool involves(const QString &id) const { return white == id || (black && *black == id); }
};

using TournamentRound = QList<TournamentPairing>;

inline const QString FORMAT_ROUND_ROBIN = QStringLiteral("Round Robin");
inline const QString FORMAT_SWISS = QStringLiteral("Swiss");

struct TournamentState {
    bool active = true;
    QString name, category;
    int rangeLow = 0, rangeHigh = 0;
    QString format = FORMAT_ROUND_ROBIN;
    int minutes = 10, increment = 0;
    QList<TournamentPlayer> players;
    QList<TournamentRound> rounds;
    int games_per_pair = 1;
    int current_round = 0;
    int round_limit = 0;
    QString created, completed;
    bool rated = true;
    bool continue_after_time = false;
    int turn_tolerance_ms = 1000;
    bool chess960 = false;
    std::optional<int> chess960_index;
    QString chess960_fen;
    QString output_dir, report_file, html_report_file;
    // Beyond the shared keys: a stable identity of the event (for the history file), the
    // seed of its simulated games, and rating writes that must still reach their files
    // (identifier -> {"rating", "games"}; see PresetTournament).
    QString event_id;
    quint64 seed = 0;
    QJsonObject pending_ratings;
    QJsonObject extra;

    bool isSwiss() const { return format == FORMAT_SWISS; }
    bool hasCareer() const { return extra.value(QLatin1String("career")).isObject(); }
    TournamentPlayer *player(const QString &id);
    const TournamentPlayer *player(const QString &id) const;
    int gamesPlayed() const;  // finished pairings that are not byes
    int gamesTotal() const;   // pairings that are not byes, over the rounds made so far

    QJsonObject toJson() const;
    // Reads a state; nullopt when it has no players. defaultCountry serves players without one.
    static std::optional<TournamentState> fromJson(const QJsonObject &o, const QString &playerCountry = {});
};

QJsonObject pairingToJson(const TournamentPairing &p);
TournamentPairing pairingFromJson(const QJsonObject &o);

// Canonical "1-0", "0-1" or "1/2-1/2" for the many ways of writing a result; nullopt otherwise.
std::optional<QString> _normalise_tournament_result(const QString &text);

// Number of Swiss rounds for a player count: max(3, bit length of (players − 1)).
int swissRoundLimit(int players);

struct TournamentCategory {
    const char *title;
    int low, high;
    const char *cup;
};
extern const TournamentCategory TOURNAMENT_CATEGORIES[10];

// Event or player name made safe for a file name (<>:"/\|?* removed, trimmed, trailing
// dots removed); fallback when nothing is left.
QString cleanEventName(const QString &name, const QString &fallback = QStringLiteral("Tournament"));
// The folder of a new event inside parent: the cleaned name, or "<name> (2)", "<name> (3)",
// ... when a folder of that name already holds files (an earlier event's reports stay).
QString newEventFolder(const QString &parent, const QString &cleanName);
