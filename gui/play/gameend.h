#pragma once
// How a game ends: one table of end reasons with their termination words and results, and
// the rule sets of the places that play games. The main board ends a game by threefold
// repetition but not by the fifty-move rule (only the seventy-five-move rule ends it
// there); games between engines end by both; a saved game is judged by what could be
// claimed in its last position.

#include "rules/chessboard.h"

#include <QString>

#include <optional>

enum class EndReason {
    Checkmate,
    Stalemate,
    InsufficientMaterial,
    SeventyFiveMoves,
    FivefoldRepetition,
    ThreefoldRepetition,
    FiftyMoves,
    TimeForfeit,
    Resignation,
    Adjudication,
};

enum class EndRules {
    MainBoard,   // threefold ends the game, fifty moves do not
    EngineGame,  // threefold repetition and fifty moves end the game
    Claims,      // what the side to move could claim, a repeating move included
};

struct GameEnd {
    EndReason reason;
    QString result;       // "1-0", "0-1" or "1/2-1/2"
    QString termination;  // "checkmate", "seventyfive moves", ...
};

// The termination word of a reason ("seventyfive moves", "threefold repetition", ...).
QString terminationWord(EndReason reason);
// The end of the game on this board under the rules given; nothing while it goes on.
std::optional<GameEnd> boardEnd(const ChessBoard &board, EndRules rules);
// A game lost by one side for a reason without a board verdict (time, resignation).
GameEnd lossFor(EndReason reason, zel::Color loser);
