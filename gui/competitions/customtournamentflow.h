#pragma once
// The automatic flow of a custom tournament: after each computer game it waits the
// event's pause (a countdown of whole seconds), then starts the next pairing by itself;
// the player's own pairings wait for the player. Its phase ("Idle", "StartingGame",
// "Playing", "FinishingGame", "WaitingNextGame", "Stopped", "Completed") is saved in
// the state at every step, so a stopped or interrupted event resumes where it was.
// Games are played by a CustomGameLauncher (headless engines, or a fake in tests).
// GUI thread only; every timed step runs from the ClockSource.

#include "customtournament.h"

#include <QObject>

#include <QPair>

#include <functional>
#include <optional>

class ClockSource;

class CustomGameLauncher {
public:
    using Done = std::function<void(const EngineGameResult &result)>;
    virtual ~CustomGameLauncher() = default;
    // Starts the pairing's game; false when it cannot start (nothing is called then).
    // done runs once, later, with the finished game.
    virtual bool play(const CustomTournament &event, CustomPairingRef ref, Done done) = 0;
    // Abandons the running game: done is not called.
    virtual void abort() {}
    // Ends the running game at once with result (termination "adjudication"): done follows
    // with the moves played so far. False when no game runs or it cannot be ended so.
    virtual bool adjudicate(const QString &result)
    {
        Q_UNUSED(result);
        return false;
    }
    // The finished game's PGN copies (event, live) when the launcher writes them itself
    // (a game on the board with its clock and analysis comments); read in done.
    virtual std::optional<QPair<QString, QString>> finishedPgn() const { return std::nullopt; }
};

class CustomTournamentFlow : public QObject {
    Q_OBJECT
public:
    CustomTournamentFlow(CustomTournament &event, ClockSource &clock, QObject *parent = nullptr);
    ~CustomTournamentFlow() override;

    void setLauncher(CustomGameLauncher *launcher) { m_launcher = launcher; }
    // Wall-clock seconds for `pause_until` (tests give one tied to their fake clock).
    void setWallClock(std::function<double()> now) { m_wall = std::move(now); }

    // _start_next_custom_tournament_game.
    void startNextGame();
    // A game ended: records it (once per pairing), PGN, reports, then the transition.
    void gameFinished(CustomPairingRef ref, const EngineGameResult &result);
    // The player's own pairing on the main board: pending from its start ("Playing")
    // until playerGameFinished. False when the pairing is not the player's current one or
    // another game runs.
    bool beginPlayerGame(CustomPairingRef ref);
    // The player's game could not start: nothing pending, "Idle".
    void abandonPlayerGame();
    // The player's game ended with result; eventPgn/livePgn are its two PGN copies and
    // applied the rating changes the game made (the player's CSR and, where allowed, the
    // opponent's). continuation: the game goes on informally after a time forfeit, so the
    // transition waits for continuationEnded().
    void playerGameFinished(CustomPairingRef ref, const QString &result, const QString &eventPgn,
                            const QString &livePgn, const RatingChanges &applied, bool continuation);
    void continuationEnded();
    // After a game or a load: waits the pause (countdown) or stops for the player.
    void armNextMatch();
    // resume_tournament while waiting: skip the rest of the pause.
    void resumeNow();
    // stop_tournament / resume_tournament (stopped) / cancel_tournament.
    void stopEvent();
    void resumeEvent();
    void cancelEvent();
    // The window's resume_tournament: a stopped event resumes, a waiting one skips the rest
    // of its pause, an idle one (its engines did not start) tries the pairing again.
    void resume();

    bool gameRunning() const { return m_pending.valid(); }
    // The event was read again from another file (the profile changed, no game running):
    // nothing armed for the previous one starts.
    void eventReloaded();
    // The active profile's state file: the event there is read (an event found running is
    // saved as stopped, pending rating writes finished) unless a game runs, which keeps the
    // event where it is (otherGamePending: the player's game on the board).
    enum class Follow { Same, Moved, KeptDuringGame };
    Follow followStateFile(const QString &file, bool otherGamePending = false);
    // Reads the event of the state file (an event found running becomes stopped and is saved).
    void loadEvent();
    // A computer pairing's headless game runs (the board's own game is not one).
    bool computerGameRunning() const;
    // stop_match on a running computer game. A result ("1-0", "0-1", "1/2-1/2") ends it by
    // adjudication: recorded once with its PGN and reports, and the event stops (it is
    // completed when that was its last game). An empty result drops the game: the pairing
    // stays unplayed and the event stops, resumable. False when no computer game runs.
    bool stopRunningGame(const QString &result);
    CustomPairingRef pendingPairing() const { return m_pending; }
    // Whole seconds left of the pause (0 when not waiting).
    int remainingSeconds() const;
    bool nextIsPlayers() const;

signals:
    void changed();
    void ratingsChanged(const RatingChanges &changes);  // a rated engine pairing moved ratings
    void transitioned();                               // a finished game's transition ran                 // the state moved: redraw standings, buttons, phase
    void countdown(int remaining);  // every second while waiting
    void gameStarted(CustomPairingRef ref);
    void gameStartFailed(CustomPairingRef ref);  // an engine did not start: "Idle", the pairing waits
    void playerGameDue(CustomPairingRef ref);
    void traced(const QString &line);

private:
    void _trace(const QString &event, const QString &details = {});
    // Completion shared by both kinds of game; false when ignored (no pending, duplicate).
    bool _complete(CustomPairingRef ref, const QString &result, const std::function<QPair<QString, QString>()> &pgn,
                   const std::optional<RatingChanges> &applied, bool continuation);
    void _captureRatings(CustomPairingRef ref);
    void _transition();
    void _tick();
    void _cancelTimers();
    void _save();

    CustomTournament &m_event;
    ClockSource &m_clock;
    CustomGameLauncher *m_launcher = nullptr;
    std::function<double()> m_wall;
    CustomPairingRef m_pending;
    QString m_finalising;
    quint64 m_startTimer = 0, m_tickTimer = 0;
};

class ParticipantCatalogue;
class QThread;

// Plays a pairing between two computer participants with real engines, on a thread of
// its own: a personality runs the own engine with that personality, an external engine
// its registry entry (program, parameters, protocol, stored options).
class EngineGameLauncher : public QObject, public CustomGameLauncher {
    Q_OBJECT
public:
    EngineGameLauncher(const ParticipantCatalogue &catalogue, QString ownEnginePath, QObject *parent = nullptr);
    ~EngineGameLauncher() override;
    bool play(const CustomTournament &event, CustomPairingRef ref, Done done) override;
    void abort() override;
    bool adjudicate(const QString &result) override;
    EngineSpec specFor(const QString &participantId) const;
    // Every protocol line of the games ("White"/"Black", ">" sent, "<" received). Called on
    // the engines' reader and writer threads: it must be safe to call from any thread.
    using Transcript = std::function<void(const QString &label, const QString &direction, const QString &line)>;
    void setTranscript(Transcript t) { m_transcript = std::move(t); }

private:
    Transcript m_transcript;
    const ParticipantCatalogue &m_catalogue;
    QString m_ownEngine;
    class EngineGame *m_game = nullptr;
    QThread *m_thread = nullptr;
};
