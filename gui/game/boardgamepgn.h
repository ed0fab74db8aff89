#pragma once
// The main board's game as PGN: the moves played (from a Chess960 or set-up start), the
// result and termination it is written with (an official end of a game that goes on
// informally first, then the headers, the game's own end, the board), the headers from
// the plates and the clock, and the clock and engine comments of the moves.

#include "persistence/pgnexport.h"
#include "persistence/pgngame.h"

#include <QDate>
#include <QPair>

#include <functional>
#include <optional>

class EcoTable;
class GameController;

namespace boardpgn {

// The moves played on the board as a game (Variant/SetUp/FEN when it did not start from
// the standard position; Result and Termination once it is finished).
PgnGame movesPlayed(const GameController &game);

// The result and termination header that game (the moves played or a loaded game) is
// written with.
QPair<QString, QString> endState(const GameController &controller, const PgnGame &game);

struct ExportOptions {
    bool loaded = false;  // a loaded game (its own headers and comments) rather than the moves played
    std::optional<QPair<QString, QString>> eventAndRound;  // a tournament game's Event and Round
    QDate date;
    QMap<int, pgn::LiveAnalysisRecord> liveAnalysis;        // live-analysis records of the moves played
    std::function<void(PgnGame &)> annotate;                // review records, last
};
// The PGN text of game as the save window shows it: names and ratings from the plates
// (their king marks left out), the end state, the time control, and for the moves played
// the "[%clk]" and engine comments.
QString exportText(GameController &controller, PgnGame game, const ExportOptions &options);

// The opening of a game from the standard start, "" when unknown or set up.
QString openingOf(const EcoTable *table, const PgnGame &game);

}  // namespace boardpgn
