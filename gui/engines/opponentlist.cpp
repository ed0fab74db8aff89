/*
 * Narrows the opponent rows by kind, search text and ticked rating ranges, then sorts what is
 * left. The range helpers share one table of bounds, so labels and tests agree, and they answer an
 * index outside it with an empty label or false.
 */
#include "opponentlist.h"

#include <algorithm>

namespace {
// Both bounds are inclusive.
struct Range {
    const char *label;
    int lo, hi;
};
// A rating of 1500 lies in both the second and the third range, so either tick lets it through.
// The last upper bound, 1 << 30, serves as "no limit".
constexpr Range kRanges[OpponentRangeCount] = {{"500-1000", 500, 1000},   {"1001-1500", 1001, 1500},
                                               {"1500-2000", 1500, 2000}, {"2001-2500", 2001, 2500},
                                               {"2501-3000", 2501, 3000}, {"> 3000", 3001, 1 << 30}};
}  // namespace

QString opponentRangeLabel(int index)
{
    return index >= 0 && index < OpponentRangeCount ? QString::fromLatin1(kRanges[index].label) : QString();
}

bool ratingInRange(int rating, int index)
{
    return index >= 0 && index < OpponentRangeCount && rating >= kRanges[index].lo && rating <= kRanges[index].hi;
}

bool ratingInRangeOrBelow(int rating, int index)
{
    return index == 0 ? rating <= kRanges[0].hi : ratingInRange(rating, index);
}

std::vector<OpponentRow> filterOpponents(const std::vector<OpponentRow> &rows, const QString &text,
                                         OpponentKind kind, const std::array<bool, OpponentRangeCount> &ranges)
{
    const QString needle = text.trimmed();
    std::vector<OpponentRow> out;
    for (const OpponentRow &r : rows) {
        if ((kind == OpponentKind::Engines && !r.isEngine()) || (kind == OpponentKind::Personalities && r.isEngine()))
            continue;
        // The rating is searched as digits, so "18" finds both 1800 and 2180.
        if (!needle.isEmpty() && !r.name.contains(needle, Qt::CaseInsensitive)
            && !r.id.contains(needle, Qt::CaseInsensitive)
            && !(r.rating && QString::number(*r.rating).contains(needle)))
            continue;
        // One ticked range that holds the rating is enough.
        if (r.rating) {
            bool ok = false;
            for (int i = 0; i < OpponentRangeCount && !ok; ++i)
                ok = ranges[std::size_t(i)] && ratingInRange(*r.rating, i);
            if (!ok)
                continue;
        }
        out.push_back(r);
    }
    // Rows equal in rating and name keep their input order.
    std::stable_sort(out.begin(), out.end(), [](const OpponentRow &a, const OpponentRow &b) {
        if (a.rating.has_value() != b.rating.has_value())
            return a.rating.has_value();
        if (a.rating && *a.rating != *b.rating)
            return *a.rating < *b.rating;
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return out;
}
