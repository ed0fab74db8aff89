#pragma once
// The search of a game list: each field narrows the games, empty fields do not.
// Texts match from their start, ignoring the case of ASCII letters ("carl" finds
// "Carlsen, Magnus"); a date bound is a prefix too ("2000" to "2005" takes every game of
// those six years).

#include <QString>
#include <QVariantList>

namespace gamedb {

struct GameFilter {
    QString player;            // White or Black
    QString event;
    QString dateFrom, dateTo;  // PGN dates "YYYY.MM.DD" or their starts
    QString result;            // "1-0", "0-1", "1/2-1/2", "*"
    QString eco;               // "B" , "B2", "B22"
    int minRating = 0, maxRating = 0;  // both players' ratings within (0: no bound)
    int minPlies = 0, maxPlies = 0;    // 0: no bound

    bool isEmpty() const;
    bool operator==(const GameFilter &) const = default;
};

// The SQL condition over the games table (empty when the filter is empty), its values in
// *values in order.
QString whereClause(const GameFilter &filter, QVariantList *values);

}  // namespace gamedb
