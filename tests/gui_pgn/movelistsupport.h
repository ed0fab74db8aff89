#pragma once
// Helpers shared by the move list and browser tests: one game read from PGN text, and the
// text of a move list's segments joined.
#include "persistence/pgnbrowser.h"
#include "persistence/pgnreader.h"

#include <QtGlobal>

#include <vector>

inline PgnGame readOne(const QByteArray &text)
{
    PgnReadResult r = pgn::readCollection(text);
    if (r.games.size() != 1)
        qFatal("expected one game");
    return std::move(r.games.front());
}

inline QString joined(const std::vector<MoveListSegment> &segments)
{
    QString s;
    for (const auto &seg : segments)
        s += seg.text;
    return s;
}
