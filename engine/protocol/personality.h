// The active personality: a named playing character's strength, evaluation
// weights, time use, contempt and book. One process-wide record, written only on
// the protocol thread between searches and read without locks by the search.
#pragma once

#include <string>
#include <string_view>

namespace zel {

class EngineOption;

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

// The default personality's file name in the personality folder (datafolders.h: the
// folder "personality/" of the working directory, or the one beside the program).
// Windows builds of the format write the folder "personality\".
inline constexpr const char* DefaultPersonalityFile = "ZEL_26.7_Tavrel.epr";

// Fills a record with the defaults.
void reset_personality(Personality& p);

// Reads the key/value text of a personality file into `p` (keys missing from the
// text keep the record's values). `filePath` only serves to resolve a relative
// BookFile. Never fails: malformed values take the field's default.
void parse_personality(std::string_view text, const std::string& filePath, Personality& p);

// Reads a personality file; false (after an "info string Warning" line) when it
// cannot be opened, leaving `p` untouched.
bool read_personality_file(const std::string& path, Personality& p);

// Makes `p` the active personality: copies its time, contempt, strength and book
// settings into the options, loads its book and prints the load message.
// Protocol thread only, between searches.
void apply_personality(const Personality& p);

// "<personality folder><name>.epr" for a bare name; a name holding a path separator or a
// drive colon is returned unchanged.
std::string resolve_personality_name(const std::string& name);

// The strength level nearest to `elo` (ties go to the lower level).
int snap_elo(int elo);

// Resets, reads and applies the named personality; false when its file could not
// be read (the active personality then stays).
bool load_personality(const std::string& name);

// Handler of the options "Personality" and "Personality File". Returns the path
// it loaded, or empty when it loaded nothing.
std::string personality_option_changed(const EngineOption& option);

}  // namespace zel
