#pragma once

#include <QRect>

// A rectangle in client pixels, in the order the drawing calls take it:
// {top, left, bottom, right}. Fills exclude the bottom row and the right column.
struct TRect {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    // The pixels a fill covers.
    QRect toQRect() const { return QRect(left, top, right - left, bottom - top); }

    bool operator==(const TRect&) const = default;
};
