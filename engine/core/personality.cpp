/*
 * Defines the shared personality record, which holds its defaults until one is applied.
 */
#include "personality.h"

namespace zel {

Personality g_personality;
bool g_personalityApplied = false;

}  // namespace zel
