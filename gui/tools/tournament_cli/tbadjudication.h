#pragma once
// Tablebase adjudication for zel-tournament: a position with few enough pieces is looked
// up in the Syzygy WDL tables through the engine's own reader (engine/tablebases), and a
// decided or drawn position ends the game with that result.

#include "competitions/enginegame.h"

#include <optional>

class ChessBoard;

// Registers the tables of the ';'-separated folders; the number found.
int initTournamentTablebases(const QString &paths);
// Pieces of the largest table found (0 without tables).
int tournamentTablebasePieces();

// The result a position's tables give: "1-0", "0-1" or "1/2-1/2" with a detail
// ("tablebase win", "tablebase draw", "tablebase draw (fifty-move rule)"); nothing when
// the position has more than maxPieces pieces (0: the largest table), castling rights,
// or no table answers. Any thread.
std::optional<EngineGame::Adjudication> tablebaseAdjudication(const ChessBoard &board, int maxPieces);
