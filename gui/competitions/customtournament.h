#pragma once
// The custom engine tournament: an event composed from personalities and external engines
// (optionally with the player) in one of four formats, with its state file
// "custom_tournament_state.json", the runtime phase of its automatic flow, the event and
// live PGN files appended game by game and the reports rewritten after every change.
//
// Crash safety: a finished game is first appended to both PGN files (flushed to disk),
// then the state is saved atomically with the result, the pairing's key in
// `recorded_matches` and the new sizes of the PGN files. On loading, PGN text beyond the
// recorded sizes belongs to a game the state never counted: it is cut off, and that
// pairing is simply played again. A game is therefore never counted or written twice.
// A state file that cannot be read is reported and kept: nothing saves over it until
// the user replaces it (the damaged file is then renamed aside, never deleted).

#include "enginegame.h"
#include "ratings.h"
#include "tournamentreports.h"
#include "tournamentstate.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

inline const QString FORMAT_DOUBLE_ROUND_ROBIN = QStringLiteral("Double Round Robin");
inline const QString FORMAT_GAUNTLET = QStringLiteral("Gauntlet");

// Runtime phases of the automatic flow.
namespace CustomPhase {
inline const QString Idle = QStringLiteral("Idle");
inline const QString StartingGame = QStringLiteral("StartingGame");
inline const QString Playing = QStringLiteral("Playing");
inline const QString FinishingGame = QStringLiteral("FinishingGame");
inline const QString Continuation = QStringLiteral("Continuation");
inline const QString WaitingNextGame = QStringLiteral("WaitingNextGame");
inline const QString Stopped = QStringLiteral("Stopped");
inline const QString Completed = QStringLiteral("Completed");
}  // namespace CustomPhase

struct CustomTimeControl {
    // "Fixed", "Fischer", "40 moves", "Delay" (a simple delay) or "Bronstein"; the
    // increment's seconds are the delay of the two delays.
    QString mode = QStringLiteral("Fischer");
    int minutes = 10, increment = 0, phase_moves = 40;
    bool delayed() const { return mode == QLatin1String("Delay") || mode == QLatin1String("Bronstein"); }
    // The increment after each move (none for a fixed control or a delay).
    int incrementSeconds() const { return mode == QLatin1String("Fixed") || delayed() ? 0 : increment; }
    QJsonObject toJson() const;
    static CustomTimeControl fromJson(const QJsonObject &o);
    QString text() const;  // minutes: "10+0", "40/10", "10+5", "10+0 delay=2", "10+0 bronstein=2"
    // The control of the event's engine games.
    TimeControlSpec engineSpec() const;
};

struct CustomTournamentState {
    TournamentState base;
    bool stopped = false;
    QString runtime_state = CustomPhase::Idle;
    CustomTimeControl time_control;
    int inter_match_pause_seconds = 60;
    bool has_human = false;
    QStringList recorded_matches;
    QString pgn_file, live_pgn_file;
    std::optional<double> pause_until;
    // Beyond the shared keys: the committed sizes of both PGN files, and for events run by
    // the command-line runner the engines and the event's clock ("engines", "tc" in extra).
    qint64 pgn_size = 0, live_pgn_size = 0;

    QJsonObject toJson() const;
    // nullopt when the record has no players or no rounds (counts as no event). A state
    // found active becomes stopped ("Stopped"); the pause is dropped.
    static std::optional<CustomTournamentState> fromJson(const QJsonObject &o, const QString &playerCountry = {});
};

// Pairings of a new event (none for Swiss: its rounds are made one at a time). Gauntlet:
// mainId (or the first) meets everybody, White in even game indexes; keys "G<g>-<n>".
// Round robins: circle-method rounds repeated games (× 2 for the double form) times,
// colours swapped in odd repetitions; keys "R<round>M<n>" numbered through all rounds.
QList<TournamentRound> _custom_pairings(const QStringList &ids, const QString &format, int gamesPerPair,
                                        const QString &mainId = {});
// The next Swiss round with keys "R<round>M<n>" and "R<round>B" for the bye (not appended).
TournamentRound _new_custom_swiss_round(const TournamentState &state);
// Games of an event: the form's summary.
int customTournamentGameCount(const QString &format, int players, int gamesPerPair);
int customSwissRoundLimit(int players);  // max(1, bit length of (players − 1))

struct CustomPairingRef {
    int round = -1, index = -1;
    bool valid() const { return round >= 0; }
    bool operator==(const CustomPairingRef &) const = default;
};

class CustomTournament {
public:
    using Logger = std::function<void(const QString &)>;
    explicit CustomTournament(QString stateFile, Logger log = {});

    // Reads the state file. Returns false when there is no usable event; damaged() tells a
    // file that exists but cannot be read (reported on the log, kept as it is).
    bool load(const QString &playerCountry = {});
    bool damaged() const { return m_damaged; }
    QString damageText() const { return m_damageText; }
    // Renames a damaged state file aside (".damaged-<time>") so a new event may be saved.
    bool setDamagedFileAside();

    bool hasState() const { return m_state.has_value(); }
    const CustomTournamentState &state() const { return *m_state; }
    CustomTournamentState &mutableState() { return *m_state; }
    void setState(CustomTournamentState s) { m_state = std::move(s); }
    QString stateFile() const { return m_stateFile; }
    // Another profile's file: the event in memory is dropped, the next load reads this one.
    void setStateFile(const QString &file)
    {
        m_stateFile = file;
        m_state.reset();
        m_damaged = false;
        m_damageText.clear();
    }

    struct Player {
        QString id, name;
        int rating = CSR_DEFAULT_RATING;
        bool human = false, external = false;
        QString country;
    };
    struct CreateOptions {
        QString name;
        QList<Player> players;     // in list order; the player (if any) first
        QString format = FORMAT_ROUND_ROBIN;
        CustomTimeControl timeControl;
        int gamesPerPair = 1;          // 1 … 20, or any number with unlimitedGames (the runner)
        bool unlimitedGames = false;
        QString gauntletMain;
        std::optional<int> rounds;  // Swiss: rounds instead of the default
        QString outputFolder;       // the event folder is made inside it
        bool rated = false;
        int pauseSeconds = 60;
        bool chess960 = false;
        bool continueAfterTime = false;
        int turnToleranceMs = 1000;
        QString createdAt;          // empty: now
        QJsonObject extra;          // kept in the state (the runner's engines, clock, openings)
    };
    // Creates the event: folder, empty PGN files, state saved, reports written. False (with
    // the reason on the log) for fewer than two participants, a folder that cannot be made,
    // or a damaged state file in the way.
    bool create(const CreateOptions &options);

    // The first pairing without a result from the current round on (active or stopped events).
    CustomPairingRef currentMatch() const;
    // Unfinished pairings that may be played now (the current round for Swiss, all for others).
    QList<CustomPairingRef> playablePairings() const;
    const TournamentPairing *pairing(CustomPairingRef ref) const;
    TournamentPairing *mutablePairing(CustomPairingRef ref);
    bool finished() const { return m_state && !m_state->base.active && !m_state->stopped; }

    // Records a result (ignored for finished pairings and byes; an invalid text is logged)
    // and advances the event. The caller saves (commitGame does both).
    bool recordResult(CustomPairingRef ref, const QString &result);
    // Appends the game's PGN text to both files, records the result, saves. The live copy
    // may differ (fewer comments); pass the same text for both when it does not.
    // Ratings (with a rating store): the pairing's snapshot is completed; in a rated event
    // a pairing without the player gets the forced rating change once (stored after the
    // state is saved), and applied (the player's game) is taken as the game's changes.
    bool commitGame(CustomPairingRef ref, const QString &result, const QString &eventPgn, const QString &livePgn,
                    const std::optional<RatingChanges> &applied = std::nullopt);
    // rating_before of both sides from the store, unless already captured.
    void captureRatings(CustomPairingRef ref);
    // The changes the last commitGame applied to computer participants (empty if none).
    const RatingChanges &lastRatingChanges() const { return m_lastChanges; }
    // Where ratings live; none: results change no rating.
    std::function<RatingStore *()> ratingStore;
    // Stores the rating changes a saved state holds but the store may not have yet (a kill
    // between the state's commit and the rating files); then saves. Called after loading.
    void flushPendingRatings();

    void setPhase(const QString &phase);
    void stop();    // stopped, inactive, "Stopped", pause dropped
    void resume();  // active, not stopped, "Idle"
    // Forgets the event and deletes the state file (the PGN files and reports stay).
    void cancel();

    bool save();
    void writeReports();
    // Whether each recorded game rewrites the reports (the default); a runner of large
    // events turns it off and writes them at the end of each round instead.
    void setReportsAfterEachGame(bool on) { m_reportsAfterEachGame = on; }
    ReportContext &reportContext() { return m_report; }
    QString textReport() const;

private:
    void _advance();
    bool _appendFile(const QString &path, const QString &text, qint64 *size);
    void _cutPgnToCommitted();

    QString m_stateFile;
    Logger m_log;
    std::optional<CustomTournamentState> m_state;
    ReportContext m_report;
    bool m_reportsAfterEachGame = true;
    RatingChanges m_lastChanges;
    bool m_damaged = false;
    QString m_damageText;
};

// PGN text of an engine game in the event: Event, Site, Date, Round (the pairing key),
// White, Black, Result, the start position, TimeControl, Termination, PlyCount, and per
// engine move "[%eval ...]" and "[%clk ...]" (the live copy: withEval false).
// whiteElo/blackElo: the ratings before the game (WhiteElo/BlackElo; empty: no such tag).
QString customGamePgn(const QString &event, const QString &roundKey, const QString &white, const QString &black,
                      const EngineGameResult &game, const QString &timeControl, const QString &date, bool withEval = true,
                      const QString &whiteElo = {}, const QString &blackElo = {});

// Elo difference from a score, its 95 % error bar (per-game trinomial variance) and the
// likelihood of superiority; error is infinite at 0 % or 100 %.
struct EloEstimate {
    double elo = 0, error95 = 0, los = 0.5, score = 0;
    int games = 0;
};
EloEstimate eloEstimate(int wins, int losses, int draws);
// Standings of the event with W/L/D, score and each participant's Elo difference
// against the field with its error bar, one line per participant (every name shown).
QString eloStandingsText(const TournamentState &state);
