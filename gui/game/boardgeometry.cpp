/*
 * Maps canvas points to squares, picks the largest whole-pixel square size that fits an area, and
 * derives animation steps from a speed name, all without stored state.
 */
#include "boardgeometry.h"

#include <algorithm>
#include <cmath>

std::optional<int> BoardGeometry::squareAtPoint(QPoint p, int tolerance) const
{
    const int size = 8 * square;
    int x = p.x() - margin, y = p.y() - margin;
    if (x < -tolerance || y < -tolerance || x >= size + tolerance || y >= size + tolerance)
        return std::nullopt;
    // With 60 px squares and a 24 px margin, canvas x 510 gives 486; a tolerance of 10 accepts it
    // and the clamp makes it 479, column 7 instead of 8.
    x = std::clamp(x, 0, size - 1);
    y = std::clamp(y, 0, size - 1);
    return squareAt(x / square, y / square);
}

std::optional<BoardGeometry> fitBoard(int areaWidth, int areaHeight, const BoardGeometry &current)
{
    const int limit = std::min(areaWidth - 30, areaHeight - 14);
    if (limit < 200)
        return std::nullopt;
    int square = limit / 8;
    // The margin depends on the square, so the size is searched downwards: a limit of 600 starts
    // at 75 and ends at 66 with margin 33, 594 px in total.
    auto marginFor = [](int sq) { return std::max(20, sq / 2); };
    while (square >= 20 && 8 * square + 2 * marginFor(square) > limit)
        --square;
    if (square < 20)
        return std::nullopt;
    BoardGeometry g = current;
    g.square = square;
    g.margin = marginFor(square);
    if (g.square == current.square && g.margin == current.margin && g.total() == current.total())
        return std::nullopt;
    return g;
}

AnimationTiming animationTiming(const QString &speed)
{
    int duration = 130;
    if (speed == QLatin1String("Very Slow"))
        duration = 700;
    else if (speed == QLatin1String("Slow"))
        duration = 420;
    else if (speed == QLatin1String("Medium"))
        duration = 250;
    else if (speed == QLatin1String("Very Fast"))
        duration = 70;
    else if (speed == QLatin1String("Immediate"))
        duration = 0;
    AnimationTiming t;
    t.duration = duration;
    // The floor of 4 steps also keeps the next division defined at duration 0; "Very Slow" gives
    // 20 steps of 35 ms.
    t.steps = std::max(4, std::min(20, duration / 18));
    t.interval = std::max(8, duration / t.steps);
    return t;
}
