#pragma once
// The rows of the opponent picker: every participant (personalities and registered
// engines) filtered by kind, text and rating range, in the order the picker shows them.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

struct OpponentRow {
    QString id;  // personality stem, or "ext:" + registry id
    QString name;
    std::optional<int> rating;
    QString country;
    QString author;
    QString protocol;  // engines only
    bool isEngine() const { return id.startsWith(QLatin1String("ext:")); }
};

enum class OpponentKind { All, Personalities, Engines };

// The six rating ranges "500-1000", "1001-1500", "1500-2000", "2001-2500", "2501-3000", "> 3000".
constexpr int OpponentRangeCount = 6;
QString opponentRangeLabel(int index);
// Whether rating falls in range index (inclusive bounds; the last is 3001 and above).
bool ratingInRange(int rating, int index);
// The same, with ratings below the lowest range counted in it.
bool ratingInRangeOrBelow(int rating, int index);

// Rows that pass kind, text (name, identifier or rating; case-insensitive) and the ticked
// ranges (a missing rating always passes), sorted by rating ascending (missing last),
// then by name ignoring case.
std::vector<OpponentRow> filterOpponents(const std::vector<OpponentRow> &rows, const QString &text,
                                         OpponentKind kind, const std::array<bool, OpponentRangeCount> &ranges);
