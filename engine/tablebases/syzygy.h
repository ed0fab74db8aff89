// Syzygy endgame tablebases: win/draw/loss and distance-to-zero probes, the ranking
// and filtering of root moves, and the small rules the search applies to them.
//
// Tables are registered by init() (protocol thread, while no search runs), mapped on
// first use and kept until the next init(). Probes may run on every search thread.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"
#include "core/root_move.h"

namespace zel::Tablebases {

// Number of pieces of the largest table found (0 when none).
extern int MaxCardinality;

// Frees every table, then registers the tables found in the ';'-separated folders and
// writes "info string Found N tablebases.". "" and "<empty>" leave no tables and
// write nothing. Returns the number of tables registered.
int init(const std::string& paths);

// -2..2 (loss, blessed loss, draw, cursed win, win) for the side to move, captures
// and en passant resolved; success false when a table is missing or bad.
int probe_wdl(Position& pos, bool& success);

// Plies to the next capture or pawn move, signed for the side to move, 100 more in
// magnitude when the fifty-move rule spoils the result; 0 for a draw.
int probe_dtz(Position& pos, bool& success);

// Rank the root moves with the DTZ (or WDL) tables, keep the preferred ones and set
// the tablebase score (also stored in every kept move's tbScore); false when the
// tables cannot answer, and then the root moves are left as they were.
bool root_probe(Position& pos, RootMoves& rootMoves, Value& score);
bool root_probe_wdl(Position& pos, RootMoves& rootMoves, Value& score);

// Scores the root probes give, exposed for the search and for tests.
Value dtz_root_score(int dtz, int rule50);
Value wdl_root_score(int wdl);

// Probe settings for one search, read by the main thread when the search starts.
struct SearchSettings {
    int cardinality = 0;  // largest piece count probed in the tree; 0: no probing
    int probeDepth = 1;
    bool useRule50 = true;
};
// Applies the tables actually found: a limit above the largest table becomes that
// size and the probe depth 0.
SearchSettings search_settings(int probeLimit, int probeDepth, bool useRule50);

// Whether a node of the tree is probed: pieces on the board, remaining depth and the
// position's fifty-move counter.
bool probe_in_tree(const SearchSettings& s, int pieceCount, Depth depth, int rule50);

// Value of a WDL result found in the tree at distance `ply` from the root.
Value tree_value(int wdl, int ply, bool useRule50);

// Diagnostics: tables registered, and tables currently mapped (WDL plus cached DTZ).
int tables_found();
int tables_mapped();

// Every table name tried by init(), in its order (for tests and tools).
std::vector<std::string> candidate_table_names();

}  // namespace zel::Tablebases
