#pragma once
// Whose words an engine's talk message is, on the main board, without a widget.

#include <QString>

#include <optional>

class EngineClient;
class GameController;
class GameSession;

namespace enginetalk {
// The name the talk panel shows an engine's message under, or nothing when the message is
// not shown: talk is switched off, the sender is unknown, or it is the own analysis engine
// (ownAnalysis). An engine speaks as the participant it plays (GameController::talk_speaker);
// ownIdentity names the own engine when the sender reports no name.
std::optional<QString> speaker(const GameSession &session, const GameController &game, const EngineClient *sender,
                               const EngineClient *ownAnalysis, const QString &ownIdentity);
}  // namespace enginetalk
