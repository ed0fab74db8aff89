// Endgame knowledge: exact evaluations of material combinations where the general
// evaluation is unreliable, scaling functions that shrink its endgame half when the
// stronger side's winning chances are poor, and the per-thread registry that finds
// them by material key.
#pragma once

#include <map>
#include <string>

#include "board/position.h"

namespace zel {

// Scale factors are in 64ths of the endgame half: 0 draw, 64 normal.
constexpr int SCALE_FACTOR_DRAW = 0;
constexpr int SCALE_FACTOR_ONEPAWN = 48;
constexpr int SCALE_FACTOR_NORMAL = 64;
constexpr int SCALE_FACTOR_NONE = 255;  // "no opinion": the caller uses the default factor

constexpr Value VALUE_KNOWN_WIN = 3500;

// An evaluation for one material combination with a given strong side; the result is
// from the side to move's point of view.
struct EndgameEvaluation {
    Color strongSide;
    Value (*fn)(const Position& pos, Color strongSide);
    Value apply(const Position& pos) const { return fn(pos, strongSide); }
};

// A scaling function; the result is a scale factor for the strong side, or
// SCALE_FACTOR_NONE.
struct EndgameScaling {
    Color strongSide;
    int (*fn)(const Position& pos, Color strongSide);
    int apply(const Position& pos) const { return fn(pos, strongSide); }
};

// Material key of a code such as "KRPKR" with the given colour as the strong side
// (the part before the second 'K').
ZobristKey material_key_of_code(const std::string& code, Color strongSide);

// Per-thread maps from material key to the specialised functions: 8 evaluation codes
// and 8 scaling codes, each registered once per strong colour. Built by the owner's
// constructor, read-only afterwards.
struct EndgameRegistry {
    EndgameRegistry();

    const EndgameEvaluation* probe_evaluation(ZobristKey k) const {
        const auto it = evaluations.find(k);
        return it == evaluations.end() ? nullptr : &it->second;
    }
    const EndgameScaling* probe_scaling(ZobristKey k) const {
        const auto it = scalings.find(k);
        return it == scalings.end() ? nullptr : &it->second;
    }

    std::map<ZobristKey, EndgameEvaluation> evaluations;
    std::map<ZobristKey, EndgameScaling> scalings;
};

// Functions attached without a key, one object per strong colour.
extern const EndgameEvaluation LoneKingEvaluation[COLOR_NB];
extern const EndgameScaling BishopPawnsScaling[COLOR_NB];
extern const EndgameScaling QueenVsRookPawnsScaling[COLOR_NB];
extern const EndgameScaling PawnsVsKingScaling[COLOR_NB];
extern const EndgameScaling OnePawnEachScaling[COLOR_NB];

// King and pawn against king: exact win/draw of every position, built once at start-up.
void kpk_init();
// True when the side with the pawn wins. Squares with that side as White and the pawn
// on files a to d; `stm` is the side to move in that frame.
bool kpk_probe(Square whiteKing, Square pawn, Square blackKing, Color stm);

}  // namespace zel
