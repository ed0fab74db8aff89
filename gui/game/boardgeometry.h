#pragma once
// Where the board's squares are on its canvas and how big the board may be: the pure
// arithmetic behind drawing, hit-testing and fitting the board to its area, and the
// animation timing by speed name. No widgets, so it is tested headless.

#include <QPoint>
#include <QPointF>
#include <QString>

#include <optional>

struct BoardGeometry {
    int square = 60;  // square edge in pixels
    int margin = 24;  // room around the 8x8 area for the coordinates
    bool flipped = false;

    int total() const { return 8 * square + 2 * margin; }
    // Screen column and row (0 at the top-left) of a square (a1 = 0).
    int column(int sq) const { return flipped ? 7 - (sq & 7) : (sq & 7); }
    int row(int sq) const { return flipped ? (sq >> 3) : 7 - (sq >> 3); }
    QPoint topLeft(int sq) const { return {margin + column(sq) * square, margin + row(sq) * square}; }
    QPointF centre(int sq) const
    {
        const QPoint p = topLeft(sq);
        return {p.x() + square / 2.0, p.y() + square / 2.0};
    }
    // The square shown at screen column c and row r.
    int squareAt(int c, int r) const { return flipped ? r * 8 + (7 - c) : (7 - r) * 8 + c; }
    // The square under a canvas point, or nothing off the 8x8 area. A tolerance of n
    // pixels accepts points up to n pixels beyond the edge and pulls them inside (drops).
    std::optional<int> squareAtPoint(QPoint p, int tolerance = 0) const;
};

// Fitting the board to an area of w x h pixels (the evaluation bar and the frame take
// 30 and 14 of them): the new geometry, or nothing when the area is too small or the
// size would not change.
std::optional<BoardGeometry> fitBoard(int areaWidth, int areaHeight, const BoardGeometry &current);

// Animation timing for a speed name ("Very Slow" ... "Immediate"; others count as "Fast").
struct AnimationTiming {
    int duration = 130;  // ms; 0 means no animation
    int steps = 7;
    int interval = 18;   // ms between steps
};
AnimationTiming animationTiming(const QString &speed);
