/*
 * Works out a new column order from a panel and a target index, and supplies the pixel tests for a
 * drag, all as functions that keep no state.
 */
#include "columnorder.h"

#include <QSet>

#include <cstdlib>

namespace ColumnOrder {

QStringList defaultOrder()
{
    return {QStringLiteral("board"), QStringLiteral("information"), QStringLiteral("controls")};
}

bool isValid(const QStringList &order)
{
    if (order.size() != 3)
        return false;
    // With the size already 3, equal sets also rule out duplicates: a repeated name would leave
    // fewer than three in the set.
    const QSet<QString> names(order.begin(), order.end());
    const QStringList def = defaultOrder();
    return names == QSet<QString>(def.begin(), def.end());
}

QStringList moveTo(const QStringList &order, const QString &panel, int target)
{
    QStringList base = isValid(order) ? order : defaultOrder();
    if (!base.contains(panel))
        return base;
    base.removeAll(panel);
    // The panel is already out of the list, so target is its final index: "board" moved to 2 gives
    // information, controls, board.
    base.insert(qBound(0, target, int(base.size())), panel);
    return base;
}

int nearestColumn(const QList<int> &centres, int x)
{
    int best = 0;
    // On a tie the earlier column wins.
    for (int i = 1; i < centres.size(); ++i)
        if (std::abs(centres[i] - x) < std::abs(centres[best] - x))
            best = i;
    return best;
}

bool isDrag(int dx, int dy)
{
    return !(std::abs(dx) < 10 && std::abs(dy) < 10);
}

}  // namespace ColumnOrder
