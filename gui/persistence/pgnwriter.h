#pragma once
// Writing games as PGN in the export format: the seven-tag roster first (with "?"
// defaults), the other tags in their order, a blank line, then the movetext with move
// numbers, NAGs, comments and variations, wrapped so that every line stays under 80
// characters (a single word longer than that keeps its own line), ending in the result.

#include "pgngame.h"

#include <QString>

namespace pgn {
// One game, ending with a newline.
QString writeGame(const PgnGame &game);
// Only the movetext (no tags), wrapped; used by the move list and tests.
QString writeMovetext(const PgnGame &game);
// Tag value with backslashes and quotes escaped and line breaks removed.
QString escapeTagValue(const QString &value);
}  // namespace pgn
