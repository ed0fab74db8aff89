/*
 * Picks an event's pool by splitting the catalogue with one distance test: rated entries at
 * distance 0 go in first, and only when they are too few is the rest sorted by distance to top it
 * up.
 */
#include "fieldchoice.h"

#include <algorithm>
#include <limits>

int distanceFromRange(int rating, int low, int high)
{
    if (rating < low)
        return low - rating;
    if (rating > high)
        return rating - high;
    return 0;
}

FieldChoice chooseField(const QList<RatedEntry> &catalogue, int low, int high, int needed)
{
    FieldChoice f;
    // A negative request counts as 0, so the pool is then just whoever lies in range.
    f.needed = std::max(0, needed);
    QList<RatedEntry> pool;
    for (const RatedEntry &e : catalogue)
        if (e.rating > 0 && distanceFromRange(e.rating, low, high) == 0)
            pool.append(e);
    f.inRange = int(pool.size());
    if (f.inRange < f.needed) {
        QList<RatedEntry> outside;
        for (const RatedEntry &e : catalogue)
            if (!(e.rating > 0 && distanceFromRange(e.rating, low, high) == 0))
                outside.append(e);
        // Unknown ratings come last; the sort is stable, so ties keep the catalogue's order.
        auto distance = [low, high](const RatedEntry &e) {
            // For a range of 1500 to 1700, ratings 1450 and 1760 give 50 and 60, so 1450 is taken
            // first.
            return e.rating > 0 ? distanceFromRange(e.rating, low, high) : std::numeric_limits<int>::max();
        };
        std::stable_sort(outside.begin(), outside.end(),
                         [&](const RatedEntry &a, const RatedEntry &b) { return distance(a) < distance(b); });
        for (int i = 0; i < outside.size() && pool.size() < f.needed; ++i)
            pool.append(outside[i]);
    }
    for (const RatedEntry &e : pool) {
        f.ids << e.id;
        // Unknown ratings keep their id in the pool but must not pull the lowest down to 0, which
        // here marks "not set yet".
        if (e.rating > 0) {
            f.lowest = f.lowest == 0 ? e.rating : std::min(f.lowest, e.rating);
            f.highest = std::max(f.highest, e.rating);
        }
    }
    return f;
}
