#pragma once
// The preset ("classic") tournament: creating an event from a rating category, recording
// results with their rating changes, moving from round to round, simulating computer
// games, and keeping "tournament_state.json" and "tournament_history.jsonl".
//
// Crash safety: the state file is the commit point of every result. A finished game's
// rating changes are first written into the state as absolute values to store
// (`pending_ratings`), the state is saved atomically, and only then are the personality
// files, the registry and the rated-game ledger written; loading a state finishes any
// such writes (writing an absolute value twice is harmless) and any history line the
// completed event still lacks. Killing the program at any moment therefore loses at
// most the game being played and never counts a game or a rating change twice.

#include "fieldchoice.h"
#include "ratings.h"
#include "tournamentreports.h"
#include "tournamentstate.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

struct PairingRef {
    int round = 0;
    int index = 0;
    bool operator==(const PairingRef &) const = default;
};

struct TournamentPaths {
    QString stateFile;          // zeldb/tournament_state.json
    QString historyFile;        // zeldb/tournament_history.jsonl
    QString tournamentsFolder;  // the profile's tournaments folder
};

class PresetTournament {
public:
    using Logger = std::function<void(const QString &)>;
    PresetTournament(ParticipantCatalogue &catalogue, RatingStore &ratings, TournamentPaths paths, Logger log = {});
    const TournamentPaths &paths() const { return m_paths; }

    // Reads the saved state (none when missing, unreadable or without players) and
    // finishes what a crash may have interrupted. playerCountry fills players without one.
    bool load(const QString &playerCountry = {});
    bool hasState() const { return m_state.has_value(); }
    const TournamentState &state() const { return *m_state; }
    TournamentState &mutableState() { return *m_state; }
    void setState(TournamentState s) { m_state = std::move(s); }
    // new_tournament: forgets the event (the history keeps a completed one).
    void forget();

    struct CreateOptions {
        int category = 0;
        QString format = FORMAT_ROUND_ROBIN;
        int participants = 8;          // including the player when includePlayer
        int minutes = 10, increment = 0;
        int gamesPerPair = 1;
        bool rated = true;
        bool chess960 = false;
        QStringList candidates;        // given identifiers; empty: the category's range
        bool includePlayer = true;     // false: computer participants only (headless events)
        bool shuffle = true;           // false: the candidates in the given order
        QString playerName, playerCountry = QStringLiteral("Italy");
        std::optional<int> rounds;     // Swiss only: rounds instead of the default count
        bool continueAfterTime = false;
        int turnToleranceMs = 1000;
        quint64 seed = 0;              // 0: a random seed
        QString createdAt;             // empty: now
        // A named event outside the categories (the career): its name, category title,
        // rating range and the record stored under "career". Empty: the category's.
        QString name, categoryTitle;
        std::optional<QPair<int, int>> range;
        QJsonObject career;
    };
    // Creates, saves and reports a new event (the catalogue should be freshly scanned).
    bool create_tournament(const CreateOptions &options);
    // Candidates of a category: catalogue participants whose "elo" lies in its range; when
    // fewer than needed lie there, the nearest ratings complete them (chooseField).
    FieldChoice categoryField(int category, int needed) const;
    QStringList categoryCandidates(int category, int needed) const { return categoryField(category, needed).ids; }

    const TournamentPairing *pairing(PairingRef ref) const;
    // The first unfinished pairing of the current round without the player / with him.
    std::optional<PairingRef> nextComputerPairing() const;
    std::optional<PairingRef> nextPlayerPairing() const;
    bool finished() const { return m_state && !m_state->active; }

    // Records a finished game. For a game between computer participants the rating change
    // is computed here (forced, as the event is rated); a player's game passes the changes
    // record_finished_game made. Returns false for a finished pairing, a bye or an invalid
    // result (logged " Tournament: invalid result ignored: ").
    // With playerRecord (the player's history record of the game) the changes are not yet
    // stored anywhere: they go into `pending_ratings` with the result, the player's entry
    // carrying the record, and are stored only after the state is saved (onPlayerRecord).
    bool recordGame(PairingRef ref, const QString &result, const std::optional<RatingChanges> &applied = std::nullopt,
                    const std::optional<QJsonObject> &playerRecord = std::nullopt);

    // The simulated result of a pairing: drawn from the event's seed and the pairing's
    // place, so a restarted event simulates the same game the same way.
    QString simulatedResult(PairingRef ref) const;
    // The draw of one simulated game for a uniform x in [0, 1).
    static QString simulateOutcome(int whiteRating, int blackRating, double x);
    bool simulate_tournament_match(PairingRef ref);
    // Every unfinished computer pairing of the current round.
    int simulate_tournament_round();

    bool save();
    void writeReports();
    // Called once when an event ends, after its state and history are written (the career
    // scores its events here). Chain a previous handler rather than replacing it.
    std::function<void(const TournamentState &)> onCompleted;
    // Stores the player's history record of a committed game and his rating (already in the
    // rating store) where they live, and returns once they are on disk. It may be called
    // again with the same record after a crash: a record already held is not added again.
    std::function<void(const QJsonObject &record)> onPlayerRecord;
    ReportContext &reportContext() { return m_report; }

private:
    void _advance();
    void _flushPendingRatings();
    void _appendHistoryOnce();
    QString _now() const;

    ParticipantCatalogue &m_catalogue;
    RatingStore &m_ratings;
    TournamentPaths m_paths;
    Logger m_log;
    std::optional<TournamentState> m_state;
    ReportContext m_report;
};
