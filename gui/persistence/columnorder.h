#pragma once
// The order of the main window's three columns ("board", "information", "controls").

#include <QList>
#include <QStringList>

namespace ColumnOrder {
QStringList defaultOrder();
// True for a permutation of exactly the three names.
bool isValid(const QStringList &order);
// Moves panel to column index target (0..2); the others keep their relative order.
QStringList moveTo(const QStringList &order, const QString &panel, int target);
// The column (0..2) whose centre is nearest to x, given the three columns' centres.
int nearestColumn(const QList<int> &centres, int x);
// A release closer than 10 pixels in both directions to the press changes nothing.
bool isDrag(int dx, int dy);
}  // namespace ColumnOrder
