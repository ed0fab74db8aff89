/*
 * Works out, in plain integer arithmetic with no stored state, where a framed window fits in a
 * screen area and how a row's width is shared out. The two size functions take the frame off the
 * area first and never return less than 1 pixel. sideWidths is independent of them and works on
 * column widths alone.
 */
#include "windowfit.h"

#include <algorithm>

namespace windowfit {

QMargins assumedFrame()
{
    return {8, 32, 8, 8};
}

QSize minimumFor(const QRect &available, const QMargins &frame, const QSize &minimum)
{
    const int w = available.width() - frame.left() - frame.right();
    const int h = available.height() - frame.top() - frame.bottom();
    return {std::max(1, std::min(minimum.width(), w)), std::max(1, std::min(minimum.height(), h))};
}

QRect fit(const QRect &available, const QRect &inner, const QMargins &frame)
{
    const int roomW = std::max(1, available.width() - frame.left() - frame.right());
    const int roomH = std::max(1, available.height() - frame.top() - frame.bottom());
    const int w = std::clamp(inner.width(), 1, roomW);
    const int h = std::clamp(inner.height(), 1, roomH);
    const int minX = available.left() + frame.left();
    const int minY = available.top() + frame.top();
    // Computed from left plus width because QRect::right() is one less than that sum. With left 0,
    // width 1920, borders of 8 and w 800, maxX is 1112.
    const int maxX = available.left() + available.width() - frame.right() - w;
    const int maxY = available.top() + available.height() - frame.bottom() - h;
    // std::clamp needs its low bound not above its high one. If the frame leaves no room, maxX
    // drops below minX and the top left position wins.
    return {std::clamp(inner.x(), minX, std::max(minX, maxX)), std::clamp(inner.y(), minY, std::max(minY, maxY)), w, h};
}

QList<int> sideWidths(int total, int boardWanted, const QList<Column> &sides)
{
    QList<int> widths;
    int preferred = 0, give = 0;
    for (const Column &c : sides) {
        const int pref = std::max(c.minimum, c.preferred);
        widths << pref;
        preferred += pref;
        give += pref - c.minimum;
    }
    const int shortBy = boardWanted - (total - preferred);
    if (shortBy <= 0 || give == 0)
        return widths;
    if (shortBy >= give) {
        for (int i = 0; i < sides.size(); ++i)
            widths[i] = sides[i].minimum;
        return widths;
    }
    // Each side column gives its share of the shortfall (what it can give / all that can
    // be given); the rounding remainder goes to the first ones.
    int left = shortBy;
    for (int i = 0; i < sides.size(); ++i) {
        const int can = widths[i] - sides[i].minimum;
        // Short by 100 with 200 and 100 to give, the parts round down to 66 and 33; the loop below
        // takes the last pixel from the first column. The product is 64-bit so that it cannot
        // overflow an int.
        const int part = int(qint64(shortBy) * can / give);
        widths[i] -= part;
        left -= part;
    }
    for (int i = 0; i < sides.size() && left > 0; ++i) {
        const int more = std::min(left, widths[i] - sides[i].minimum);
        widths[i] -= more;
        left -= more;
    }
    return widths;
}

}  // namespace windowfit
