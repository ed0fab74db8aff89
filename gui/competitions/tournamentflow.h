#pragma once
// The preset tournament as a flow that a window or a headless driver steps through:
// rating category -> participants -> rounds (computer games played or simulated one after
// another, the player's own games waited for) -> final standings. Games are played by a
// TournamentGamePlayer: simulated, or real engines (HeadlessEngineGamePlayer). GUI thread
// only; the next step always runs from a timer of the clock source, never recursively.

#include "presettournament.h"

#include <QObject>

class ClockSource;

class TournamentGamePlayer {
public:
    using Done = std::function<void(const QString &result, const QString &termination)>;
    virtual ~TournamentGamePlayer() = default;
    // Plays the pairing and calls done once with its result.
    virtual void play(const TournamentState &state, PairingRef ref, Done done) = 0;
    // Abandons a running game: done is not called.
    virtual void abort() {}
};

// Simulated games: each result comes delayMs later from the event's seeded draw.
class SimulatedGamePlayer : public TournamentGamePlayer {
public:
    SimulatedGamePlayer(PresetTournament &tournament, ClockSource &clock, int delayMs = 0)
        : m_tournament(tournament), m_clock(clock), m_delay(delayMs)
    {
    }
    void play(const TournamentState &state, PairingRef ref, Done done) override;
    void abort() override;

private:
    PresetTournament &m_tournament;
    ClockSource &m_clock;
    int m_delay;
    quint64 m_timer = 0;
};

class PresetTournamentFlow : public QObject {
    Q_OBJECT
public:
    enum class Stage { ChoosingCategory, ChoosingParticipants, Playing, WaitingForPlayer, Finished };
    Q_ENUM(Stage)

    PresetTournamentFlow(PresetTournament &tournament, ClockSource &clock, QObject *parent = nullptr);

    Stage stage() const { return m_stage; }
    // Picks up a saved event (resuming it) or starts at the category choice.
    void begin();
    // Step 1: the category; the candidates of its range become the participant choice.
    void chooseCategory(int category);
    QStringList candidates() const { return m_candidates; }
    PresetTournament::CreateOptions &options() { return m_options; }
    // Step 2: the participants (given identifiers, or empty for a random choice among the
    // candidates); creates the event and starts playing.
    bool chooseParticipants(const QStringList &ids = {});
    // Step 3: plays computer games with player until the event ends or the player's game is due.
    void setGamePlayer(TournamentGamePlayer *player) { m_player = player; }
    void run();
    void stop();
    bool running() const { return m_running; }
    // The player's own game ended (from the game controller): records it and continues.
    bool playerGameFinished(const QString &result, const std::optional<RatingChanges> &changes);

signals:
    void stageChanged(PresetTournamentFlow::Stage stage);
    void gameStarted(int round, int index);
    void gameFinished(int round, int index, const QString &result, const QString &termination);
    void finished();

private:
    void _setStage(Stage s);
    void _step();
    void _schedule();

    PresetTournament &m_tournament;
    ClockSource &m_clock;
    TournamentGamePlayer *m_player = nullptr;
    PresetTournament::CreateOptions m_options;
    QStringList m_candidates;
    Stage m_stage = Stage::ChoosingCategory;
    bool m_running = false, m_gameRunning = false;
    quint64 m_timer = 0;
};
