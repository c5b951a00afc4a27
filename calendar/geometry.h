#pragma once

#include <compare>
#include <iosfwd>

// The two forms of a rectangle in the calendar, kept apart by type: the grid,
// the items and the hit tests work with edges; the month view's cells with a
// corner and a size. Client pixels; fractions are cut off when drawn.

// A rectangle by its edges: {top, left, bottom, right}.
struct TBox {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;

    auto operator<=>(const TBox&) const = default;
    // Strictly inside: the edges themselves do not count.
    bool HoldsStrictly(double nRow, double nCol) const {
        return top < nRow && nRow < bottom && left < nCol && nCol < right;
    }
    // Inside or on an edge.
    bool Holds(double nRow, double nCol) const {
        return top <= nRow && nRow <= bottom && left <= nCol && nCol <= right;
    }
};

// A rectangle by its top-left corner and its size: {top, left, width, height}.
struct TCellRect {
    double top = 0;
    double left = 0;
    double width = 0;
    double height = 0;

    auto operator<=>(const TCellRect&) const = default;
    double Bottom() const { return top + height; }
    double Right() const { return left + width; }
};

// The box of an item laid out at (nTop, nLeft) with that size: it starts one
// pixel left of nLeft, and a negative width gives no width.
inline TBox LaidOutBox(double nTop, double nLeft, double nWidth, double nHeight) {
    return {nTop, nLeft - 1, nTop + nHeight - 1,
            (nLeft + nWidth > nLeft ? nLeft + nWidth : nLeft) - 1};
}

// One edge given on its own (TCalInfo::Move takes top, left, right, bottom in
// that order): each edge is its own type, so that a right edge passed where
// the bottom belongs does not compile.
struct TTop {
    explicit constexpr TTop(double n) : nValue(n) {}
    double nValue;
};
struct TLeft {
    explicit constexpr TLeft(double n) : nValue(n) {}
    double nValue;
};
struct TRight {
    explicit constexpr TRight(double n) : nValue(n) {}
    double nValue;
};
struct TBottom {
    explicit constexpr TBottom(double n) : nValue(n) {}
    double nValue;
};

std::ostream& operator<<(std::ostream& os, const TBox& b);
std::ostream& operator<<(std::ostream& os, const TCellRect& r);
