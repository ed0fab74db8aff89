// Syzygy endgame tablebases: win/draw/loss and distance-to-zero probes.
#pragma once

#include <string>

#include "board/position.h"
#include "search/root_move.h"

namespace zel::Tablebases {

// Number of pieces of the largest table found (0 when none).
extern int MaxCardinality;

// Frees every table, then registers the tables found in the ';'-separated folders.
void init(const std::string& paths);

// -2..2 (loss, blessed loss, draw, cursed win, win); success false when a table is missing or bad.
int probe_wdl(Position& pos, bool& success);
int probe_dtz(Position& pos, bool& success);

// Rank the root moves with the DTZ (or WDL) tables, keep the preferred ones and set
// their tablebase score; false when the tables cannot answer.
bool root_probe(Position& pos, RootMoves& rootMoves, Value& score);
bool root_probe_wdl(Position& pos, RootMoves& rootMoves, Value& score);

}  // namespace zel::Tablebases
