#pragma once
// What an engine reports about its search, typed: depth, selective depth, the score
// (centipawns or moves to mate, with its bound), nodes, speed and the principal variation.
// The UCI and WinBoard parsers build it; AnalysisInfo is its text form, kept where
// snapshots are stored, merged and written (saved games, PGN comments, the client's
// merged snapshot).

#include <QMap>
#include <QString>

#include <optional>

using AnalysisInfo = QMap<QString, QString>;

struct EngineScore {
    enum class Kind { Centipawns, Mate };
    enum class Bound { Exact, Lower, Upper };
    Kind kind = Kind::Centipawns;
    int value = 0;  // centipawns, or moves to mate (negative: mated), the side to move's view
    Bound bound = Bound::Exact;

    bool isMate() const { return kind == Kind::Mate; }
    // The same score from the other side's view.
    EngineScore negated() const { return {kind, -value, bound}; }
    // White's view of a score given from the side to move's view.
    EngineScore forWhite(bool whiteToMove) const { return whiteToMove ? *this : negated(); }
    // One number for ordering and graphs: centipawns, or +/-(mateBase - distance * 100)
    // with the distance capped at 999.
    int ordered(int mateBase) const;
    bool operator==(const EngineScore &o) const = default;
};

struct EngineInfo {
    std::optional<int> depth, seldepth;
    std::optional<EngineScore> score;
    std::optional<qint64> nodes, nps;
    std::optional<int> multipv;     // the line's number in a MultiPV search
    std::optional<qint64> tbhits;   // tablebase hits
    QString pv;

    // Reads the text form; fields that do not read are left out.
    static EngineInfo fromText(const AnalysisInfo &info);
    // The text form: depth, seldepth, score_type ("cp"/"mate"), score_val, score_bound
    // ("lower"/"upper"/""), nodes, nps, multipv, tbhits, pv; only the fields present.
    AnalysisInfo text() const;
    bool operator==(const EngineInfo &o) const = default;
};
