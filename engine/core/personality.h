// The active personality: a named playing character's strength, evaluation
// weights, time use, contempt and book. One process-wide record, written only on
// the protocol thread between searches and read without locks by the search.
#pragma once

#include <string>

namespace zel {

struct Personality {
    // INFO
    std::string Name = "Default";
    std::string Author = "ZEL Team";
    std::string Description = "Default personality";
    std::string Description_IT = "Personalit\u00e0 predefinita";
    std::string Version = "1.0";
    int Elo = 2900;
    // PIECE_VALUES
    double ZEL_PawnStrengthMg = 1.0, ZEL_KnightStrengthMg = 1.0, ZEL_BishopStrengthMg = 1.0,
           ZEL_RookStrengthMg = 1.0, ZEL_QueenStrengthMg = 1.0;
    double ZEL_PawnStrengthEg = 1.0, ZEL_KnightStrengthEg = 1.0, ZEL_BishopStrengthEg = 1.0,
           ZEL_RookStrengthEg = 1.0, ZEL_QueenStrengthEg = 1.0;
    // POSITIONAL
    double ZEL_PawnStructureWeight = 1.0, ZEL_PassedPawnsWeight = 1.0, ZEL_SpaceWeight = 1.0,
           ZEL_KingSafetyWeight = 1.0, ZEL_MobilityWeight = 1.0, ZEL_InitiativeWeight = 1.0, ZEL_HangingFear = 1.0;
    // TACTICAL
    double ZEL_SacrificeTendency = 1.0, ZEL_AttackAggression = 1.0, ZEL_DefenseSolidity = 1.0,
           ZEL_MaterialGrab = 1.0, ZEL_BlunderResistance = 1.0;
    // STRATEGIC
    double ZEL_CenterControl = 1.0, ZEL_FlankPlay = 1.0, ZEL_OpenFilePreference = 1.0, ZEL_OutpostPreference = 1.0,
           ZEL_BishopPairBonus = 1.0, ZEL_Rook7thRank = 1.0;
    // PSYCHOLOGICAL
    double ZEL_DrawAvoidance = 0.5, ZEL_RiskTolerance = 1.0, ZEL_TimePressure = 1.0, ZEL_OptimismBias = 1.0;
    // BOOK
    bool BookEnabled = true;
    std::string BookFile;
    int BookDepth = 20;
    int BookVariety = 50;
    // TIME and PSYCHOLOGICAL integers
    int ThinkingPace = 35;
    int WillToWin = 0;
    int MinimumReflection = 0;
};

// The active personality (defaults until one is applied).
extern Personality g_personality;
// Set once a personality has been applied; never cleared.
extern bool g_personalityApplied;

}  // namespace zel
