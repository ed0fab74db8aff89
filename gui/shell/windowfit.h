#pragma once
// The main window on the screen: its place and size inside the screen's free area with the
// window manager's frame counted, and the widths of the side columns beside the board,
// which give way before the board does. Arithmetic only (tested headless).

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

namespace windowfit {

// The frame assumed while the window manager has not told its own (before the window is
// first shown): a title bar and thin borders, rather too much than too little.
QMargins assumedFrame();

// The inner geometry (without the frame) for a window of inner geometry `inner` with frame
// `frame` on a screen whose free area is `available`: no larger than the free area minus
// the frame, moved inside it with its frame. `minimum` is the wanted smallest inner size;
// the result's own minimum is that, cut to what the screen allows (see minimumFor).
QRect fit(const QRect &available, const QRect &inner, const QMargins &frame);
QSize minimumFor(const QRect &available, const QMargins &frame, const QSize &minimum);

struct Column {
    int minimum = 0;    // never narrower
    int preferred = 0;  // the width it has when there is room
};

// Widths of the side columns in a row `total` pixels wide (spacing already taken off)
// beside a board column that wants `boardWanted` pixels (for a square board of the row's
// height): with room, every side column has its preferred width; short of room the side
// columns shrink first (each in proportion to what it can give) down to their minimums,
// and only then does the board column get less than it wants.
QList<int> sideWidths(int total, int boardWanted, const QList<Column> &sides);

}  // namespace windowfit
