// Static evaluation of a position, from the side to move's point of view.
#pragma once

#include "board/position.h"

namespace zel {

struct EvalTables;

// Tables built once at start-up that the evaluation reads: the king-and-pawn
// bitbase, the king-danger table and the pawn-structure tables. Call after the
// bitboards are initialised. Also installs the pawn and material prefetch hooks.
void init_eval();

// Term-by-term breakdown of one evaluation, each a (mg, eg) pair from White's point
// of view, for tests and diagnostics.
struct EvalTrace {
    bool specialised = false;  // an endgame evaluation answered alone
    PackedScore material = 0;  // piece-square sum (piece values included)
    PackedScore imbalance = 0;
    PackedScore pawns = 0;  // after the strength and personality factors
    PackedScore pieces[COLOR_NB] = {};
    PackedScore mobility = 0;  // after the personality weight
    PackedScore king[COLOR_NB] = {};
    PackedScore threats[COLOR_NB] = {};  // hanging pieces weighted by the personality
    PackedScore passed = 0;
    PackedScore space = 0;  // or the unstoppable passers without pieces
    int spaceDifference = 0;  // White's minus Black's weighted space count, before the factors
    Value initiative = 0;     // added to the endgame half
    int initiativeRaw = 0;    // before the strength and personality factors
    int phase = 0;
    int scaleFactor = 0;
    Value noise = 0;
    Value result = 0;
};

// What the evaluation takes from the option table and the active personality: the
// "ZEL Tavrel Elo" value with its strength factor, and the personality's weights.
// Both change only between searches, so a search reads them once when it starts.
struct EvalSettings {
    int elo = 2900;
    double e = 1.0;  // strength_factor(elo)
    double pawnStructure = 1.0, space = 1.0, mobility = 1.0, initiative = 1.0, hangingFear = 1.0;

    // Worked out from the values above by eval_settings(), so that an evaluation
    // applies them without floating-point work: the pawn-structure and space factors,
    // the hanging-piece threat, and whether the initiative is taken as it is.
    int pawnMg = 200, pawnEg = 190, spaceFactor = 65;
    PackedScore hanging = make_score(70, 40);
    bool plainInitiative = true;
};

// The settings of a strength level with the active personality's weights.
EvalSettings eval_settings(int elo);
// The settings in force now ("ZEL Tavrel Elo" as set; 2900 without an option table).
EvalSettings current_eval_settings();

// The settings in force now with an explicit set of tables (the search's threads carry
// their own: search/thread.h evaluates a position on its thread's). Fills `trace` when given.
Value evaluate(const Position& pos, EvalTables& tables, EvalTrace* trace = nullptr);

// The same with explicit tables and settings: what the search calls, with the
// settings it read when it started.
Value evaluate(const Position& pos, EvalTables& tables, const EvalSettings& settings, EvalTrace* trace = nullptr);

// The calling thread's own spare set of tables, for positions that no search thread owns.
EvalTables& fallback_tables();
// Warms the cache line of a pawn or material table entry.
void prefetch_eval_entry(const void* addr);

// The strength factor of a "ZEL Tavrel Elo" value: 1.0 at 2900 and above, 0.1 at
// 500 and below, growing quadratically in between.
double strength_factor(int elo);

// The deterministic per-position noise added below 2900 Elo (0 above).
Value strength_noise(ZobristKey key, int elo);

}  // namespace zel
