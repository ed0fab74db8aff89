/*
 * Decides whether an engine's talk message is shown and under which name: the sending client is
 * matched against the session's current clients, and the controller turns that role into a name.
 */
#include "enginetalk.h"

#include "gamecontroller.h"
#include "gamesession.h"

namespace enginetalk {

std::optional<QString> speaker(const GameSession &session, const GameController &game, const EngineClient *sender,
                               const EngineClient *ownAnalysis, const QString &ownIdentity)
{
    if (!session.settings().talk_enabled || !sender || sender == ownAnalysis)
        return std::nullopt;
    const QString own = sender->engine_id_name().isEmpty() ? ownIdentity : sender->engine_id_name();
    // Clients are matched by address, so one that has left the session counts as Other.
    const auto client = sender == session.playing()  ? GameController::TalkClient::Primary
                        : sender == session.second() ? GameController::TalkClient::Second
                                                     : GameController::TalkClient::Other;
    return game.talk_speaker(client, own);
}

}  // namespace enginetalk
