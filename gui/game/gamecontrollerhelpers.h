/*
 * Inline helpers without state of their own that turn a losing side into a result text, an engine
 * snapshot into a score and a position into a material sum.
 */
#pragma once
// Small helpers the game controller's source files share (scores of engine snapshots,
// results, terminations, material).

#include "base/engineinfo.h"
#include "gameclock.h"
#include "play/gameend.h"
#include "rules/chessboard.h"

#include <QString>

#include <optional>

namespace controller_detail {

inline const QString kHuman = QStringLiteral("__human__");

inline QString resultFor(Side loser)
{
    return loser == Side::White ? QStringLiteral("0-1") : QStringLiteral("1-0");
}

// A mate score gives nothing here and any other score gives nothing in mateDistance, so at most
// one of the two answers for the same snapshot.
inline std::optional<int> centipawns(const AnalysisInfo &info)
{
    const auto score = EngineInfo::fromText(info).score;
    return score && !score->isMate() ? std::optional<int>(score->value) : std::nullopt;
}

inline std::optional<int> mateDistance(const AnalysisInfo &info)
{
    const auto score = EngineInfo::fromText(info).score;
    return score && score->isMate() ? std::optional<int>(score->value) : std::nullopt;
}

inline int materialOf(const zel::Position &pos, zel::Color c, int *pieces)
{
    static const int value[] = {0, 1, 3, 3, 5, 9, 0};
    int sum = 0;
    for (int sq = 0; sq < 64; ++sq) {
        const zel::Piece p = pos.piece_on(zel::Square(sq));
        if (p == zel::NO_PIECE || zel::color_of(p) != c)
            continue;
        const int t = int(zel::type_of(p));
        // Kings add to neither total. Types 5, 4 and 1 give 9 + 5 + 1 = 15 and raise *pieces by 3;
        // it is never reset here, so the caller sets its start value.
        if (t >= 1 && t <= 5) {
            sum += value[t];
            ++*pieces;
        }
    }
    return sum;
}

}  // namespace controller_detail
