// Engine talk: a greeting at the start of a game and comments after a search,
// in English or Italian, drawn without repetition. Which lines were used is
// remembered across runs (and across engine processes) in "zelconf.zel".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"
#include "search/think_hooks.h"

namespace zel {


// The lines to print (without the "info string " prefix); empty when Talk is off.
// Main search thread, after the final principal variation.
std::vector<std::string> talk_after_search(const TalkRequest& request);

// Forgets the per-game state ("ucinewgame"): the next search greets again.
void talk_new_game();

// One line of `group` in the chosen language, not used before in this round of
// the group; marks it used and rewrites the memory file. Returns its index.
int talk_choose_line(const std::string& group, int count, bool italian);

// A comment for `score` (internal units): a line of the score's band, or a chess
// quotation about three times in ten.
std::string talk_band_comment(Value score, bool mate, bool italian, ZobristKey key);

// The texts of a group as drawn by the talk (band groups with their flavour lines).
const std::vector<std::string>& talk_group_lines(const std::string& group, bool italian);

// Test seams: the memory file's path (default "zelconf.zel") and the random states.
void talk_set_memory_file(const std::string& path);
void talk_seed_random(uint64_t lineSeed, uint64_t decisionSeed);

}  // namespace zel
