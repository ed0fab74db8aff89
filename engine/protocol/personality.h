// Personality files: reading, applying, name resolution, strength levels and the
// option handler. The record itself and the active one are core/personality.h.
#pragma once

#include <string>
#include <string_view>

#include "core/level_calibration.h"

#include "core/personality.h"

namespace zel {

class EngineOption;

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

// The strength level for `elo` with the calibration file beside the personalities,
// read once (without the file: the level named nearest to `elo`).
int snap_elo(int elo);

// Resets, reads and applies the named personality; false when its file could not
// be read (the active personality then stays).
bool load_personality(const std::string& name);

// Handler of the options "Personality" and "Personality File". Returns the path
// it loaded, or empty when it loaded nothing.
std::string personality_option_changed(const EngineOption& option);

}  // namespace zel
