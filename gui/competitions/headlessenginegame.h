#pragma once
// A tournament game between two engines without the main board: a small game loop over
// ChessBoard and two engine clients (the own engine with a personality, or a registered
// UCI engine), with Fischer clocks measured on the wall clock, time forfeits, engine
// failures, the usual draw rules and a ply cap, played by the one game runner
// (play/gamerunner.h). Lines to and from both engines go to the
// tournament transcript. GUI thread only; answers arrive through the EngineHost queues.

#include "participants.h"
#include "tournamentdebug.h"
#include "tournamentflow.h"

#include "play/engineplayer.h"
#include "play/gamerunner.h"
#include "rules/chessboard.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class BoundedLogQueue;
class ClockSource;
class EngineClient;
class EngineHost;

class HeadlessEngineGamePlayer : public QObject, public TournamentGamePlayer {
    Q_OBJECT
public:
    struct Options {
        QString enginePath;  // the own engine
        qint64 baseMs = 10000, incrementMs = 100;
        int hashMb = 16;
        int maxPlies = 300;  // then the game is adjudicated a draw
        qint64 graceMs = 1000;  // late answers within this margin do not lose on time
        // Players made by the caller instead of engine processes (in-process players); the
        // client returned is started by the game. Empty: the catalogue's engines.
        std::function<std::unique_ptr<EngineClient>(const QString &participantId, const QString &label)> makeEngine;
        // Time and the watchdog; null: the wall clock and a timer of this thread.
        ClockSource *clock = nullptr;
    };
    HeadlessEngineGamePlayer(Options options, const ParticipantCatalogue &catalogue, EngineHost *host,
                             BoundedLogQueue *logQueue = nullptr, TournamentDebugLog *transcript = nullptr,
                             QObject *parent = nullptr);
    ~HeadlessEngineGamePlayer() override;

    void play(const TournamentState &state, PairingRef ref, Done done) override;
    void abort() override;

    // The moves of the last game (UCI text), for tests.
    QStringList lastMoves() const { return m_moves; }
    // The mover's clock after each of those moves (increment added), in ms.
    QList<qint64> lastClocks() const { return m_clocks; }

private:
    std::unique_ptr<EngineClient> _makeEngine(const QString &participantId, const QString &label);
    void _finish(const QString &result, const QString &termination);
    void _teardown();

    Options m_options;
    const ParticipantCatalogue &m_catalogue;
    EngineHost *m_host;
    BoundedLogQueue *m_logQueue;
    TournamentDebugLog *m_transcript;
    // The players outlive their engines (declared first, destroyed last).
    EngineClientPlayer m_whitePlayer, m_blackPlayer;
    std::unique_ptr<EngineClient> m_white, m_black;
    std::unique_ptr<GameRunner> m_runner;
    QStringList m_moves;
    QList<qint64> m_clocks;
    Done m_done;
    bool m_active = false;
};
