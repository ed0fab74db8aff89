#pragma once
// Career mode: a ladder of ten leagues climbed through preset tournaments against
// personalities of about the player's strength. Official league events (the top three go
// up a stage, the bottom two down) alternate with cups and memorials; every finished event
// leaves a history record with its final standings and, for a win, a trophy. A career
// belongs to the active profile, starts the player at CSR 500 and lives in
// "zeldb/career_state.json". Career events are ordinary preset tournaments carrying a
// "career" record; this file scores them when they end and prepares the next one.
//
// A career file that exists but cannot be read is reported and kept: it is moved aside
// (never overwritten) before a new career is saved in its place.

#include "persistence/languagecatalog.h"
#include "presettournament.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <random>

struct CareerDivision {
    const char *name;
    int low, high;
    int events;  // official events per season = stage tiers
    int games;   // games per pairing in official events
};
extern const CareerDivision CAREER_DIVISIONS[10];
constexpr int CAREER_DIVISION_COUNT = 10;
constexpr int CAREER_START_RATING = 500;
constexpr int CAREER_OPPONENTS = 11;
constexpr int CAREER_PARTICIPANTS = 12;

extern const char *const CAREER_CUP_NAMES[6];
extern const char *const CAREER_OFFICIAL_NAMES[6];
struct CareerMemorial {
    const char *type;
    const char *key;
};
extern const CareerMemorial CAREER_MEMORIAL_KEYS[3];
// Every message key the career reads from tables (for catalogue checks).
QStringList careerTableKeys();

inline const QString CAREER_OFFICIAL = QStringLiteral("official");
inline const QString CAREER_CUP = QStringLiteral("cup");

// Message lookup: key and placeholders -> text.
using CareerTr = std::function<QString(const QString &key, const TrValues &values)>;

// Division index clamped to 0 ... 9.
int careerDivisionIn(int index);
// Stage tiers of a division in playing order: "IV", "III", "II", "I" for four events.
QStringList careerTiers(int division);
// `career_league_division` over the tier of the stage (clamped), or stage + 1 without tiers.
QString careerStageName(int division, int stage, const CareerTr &tr);
bool isCareerMemorial(const QString &type);

struct CareerState {
    bool active = false;
    QString started;
    int division_index = 0;
    int official_stage = 0;
    int season = 1;
    QString next_event = CAREER_OFFICIAL;
    QJsonArray history;                       // history records, oldest first
    std::optional<QJsonObject> current_event;  // the event being played or last completed
    int league_naming_revision = 0;
    QJsonObject extra;  // keys this version does not know, kept on save

    int division() const { return careerDivisionIn(division_index); }
    QJsonObject toJson() const;
    static CareerState fromJson(const QJsonObject &o);
};

// What one finished event does to the ladder (pure; the rule table of the career).
struct CareerStep {
    int division = 0, stage = 0, season = 1;
    QString outcome;     // promotion, relegation, first_division_hold, hold, champion, season_complete, cup_complete
    QString next_event;  // "official" or "cup"
};
CareerStep careerNextStep(int division, int stage, int season, const QString &type, int rank, int players,
                          int playerRating);

// The name of the next event: division, " - ", the event part and the serial.
QString _career_event_name(const CareerState &state, const QString &type, const CareerTr &tr);
// Minutes and increment: cups and memorials among the quick controls, official events the long ones.
QPair<int, int> _career_time_control(const QString &type, std::mt19937_64 &rng);
// 11 personalities for a division: at random among those in its range, else the nearest
// to its middle (catalogue order breaks ties), or the whole pool when it is that small.
QStringList _career_candidates(const ParticipantCatalogue &catalogue, int division, std::mt19937_64 &rng);
// The league's pool: who lies in its range, and how far the field reaches when too few do.
FieldChoice _career_field(const ParticipantCatalogue &catalogue, int division);

class Career {
public:
    using Logger = std::function<void(const QString &)>;
    Career(ParticipantCatalogue &catalogue, RatingStore &ratings, PresetTournament &tournament, QString stateFile,
           Logger log = {}, CareerTr tr = {});

    enum class LoadStatus { NoFile, NotActive, Loaded, Damaged };
    // Reads the file. Damaged (unreadable, not JSON, not an object): reported through the
    // log and damagedReason(), the file is left as it is and there is no career.
    // A loaded career is then reconciled with the tournament state (see below).
    LoadStatus load_career_state();
    // The tournament state is the commit point of a career event: it carries the event's
    // record from its first write. A run stopped between the tournament's write and the
    // career's leaves them apart; this puts the career back in step: an event the career
    // does not know yet becomes its current event, and a finished event it has not scored
    // is scored now (once). True when the career changed (and was saved).
    bool _reconcile_with_tournament();
    QString damagedReason() const { return m_damaged; }
    // Writes the state atomically (".tmp" then rename). A damaged file still in place is
    // first moved aside to "<file>.damaged[-N]" and that is logged.
    bool save_career_state();

    bool active() const { return m_state.active; }
    const CareerState &state() const { return m_state; }
    void setState(CareerState s) { m_state = std::move(s); }
    QString stateFile() const { return m_file; }

    void seed(quint64 s) { m_rng.seed(s); }
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    void setPlayer(const QString &name, const QString &country) { m_playerName = name, m_playerCountry = country; }
    // Other tournament state files cleared with the preset one when a career begins.
    void setOtherTournamentStateFiles(const QStringList &files) { m_otherStateFiles = files; }

    // Clears the tournament states, sets the player's rating to 500, creates the state and saves it.
    bool _begin_new_career();

    enum class StartStatus { Started, ShowExisting, Blocked, NoCareer, Failed };
    // Creates the next event as a preset tournament (see the class comment).
    StartStatus _start_career_event();
    // Called between the tournament's write and the career's when an event starts (the
    // crash script stops the program there).
    std::function<void()> betweenWrites;
    // The setting "career_short_first_season": the first season's official event is one
    // game per opponent at quick time controls.
    bool shortFirstSeason = false;

    struct Completion {
        int rank = 0;
        QString outcome;
        QString name;
        QJsonObject history;
    };
    // Scores a finished career tournament once; nothing for another event or a second call.
    std::optional<Completion> _complete_career_event(const TournamentState &tournament);

    // Statistics reset: forgets the career and deletes its file (and the tournament states
    // when a career was active or a career tournament is loaded).
    void cancel_career_for_statistics_reset();

    // On a loaded career without league_naming_revision >= 1: renames the current official
    // event (and its loaded tournament), saves, returns true (a notice is due).
    bool applyLeagueNamingRevision();

    // The player's rank in final standings (the last position when absent).
    static int playerRank(const TournamentState &tournament);

private:
    QString _now() const;
    void _clearTournamentStates();
    CareerTr m_tr;
    ParticipantCatalogue &m_catalogue;
    RatingStore &m_ratings;
    PresetTournament &m_tournament;
    QString m_file;
    Logger m_log;
    CareerState m_state;
    QString m_damaged;
    std::mt19937_64 m_rng{std::random_device{}()};
    std::function<QDateTime()> m_now;
    QString m_playerName, m_playerCountry = QStringLiteral("Italy");
    QStringList m_otherStateFiles;
};

// Headless play of a loaded career event: every unfinished game of the event, the
// player's included, gets a simulated result (the player plays at playerStrength and his
// CSR changes as in a rated game). Returns the number of games recorded.
int simulateCareerEventGames(PresetTournament &tournament, RatingStore &ratings, int playerStrength,
                             std::mt19937_64 &rng);
