#pragma once
// Tournament games between computer participants played on the main board by the game
// controller: both engines are created for the pairing (White on the playing client,
// Black on the second client), the controller runs the match with its clocks and rules,
// and the result it hands to the tournaments comes back as the pairing's result.

#include "competitions/tournamentflow.h"

#include "engines/engineclient.h"

#include <memory>

class GameController;
class GameSession;

class ControllerGamePlayer : public TournamentGamePlayer {
public:
    // Makes a started client for a participant ("White"/"Black" label), or null on failure.
    using EngineFactory = std::function<std::unique_ptr<EngineClient>(const QString &participantId, const QString &label)>;

    // baseMs/incrementMs: the clocks of every game (0: the event's minutes and increment).
    ControllerGamePlayer(GameController &controller, GameSession &session, EngineFactory factory,
                         qint64 baseMs = 0, qint64 incrementMs = 0);
    ~ControllerGamePlayer() override;

    void play(const TournamentState &state, PairingRef ref, Done done) override;
    void abort() override;

private:
    void _restoreHook();

    GameController &m_controller;
    GameSession &m_session;
    EngineFactory m_factory;
    qint64 m_baseMs, m_incMs;
    int m_listener = 0;  // of the controller's tournament results, while a game runs
    bool m_hooked = false;
    quint64 m_timer = 0;
};
