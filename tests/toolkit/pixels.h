/*
 * Helpers that read an image back as packed colour ints, so drawing tests can compare pixels, find
 * the bounds of drawn ink and count a colour's occurrences. Each scan visits every pixel, so the
 * cost grows with the image's area.
 */
#pragma once

#include <QImage>
#include <cstdlib>

#include "toolkit/color.h"
#include "toolkit/rect.h"

// Pixel reading for the drawing tests.
inline int px(const QImage& img, int x, int y) {
    return fromQColor(QColor::fromRgb(img.pixel(x, y)));
}

// Colours match when each channel differs by at most tol, 2 by default.
inline bool nearColor(int a, int b, int tol = 2) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= tol &&
           std::abs(GetGValue(a) - GetGValue(b)) <= tol &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tol;
}

// Bounding box of every pixel that differs from the background; empty when none.
inline TRect inkBox(const QImage& img, int background) {
    // Starts inverted, with top at the full height and bottom at 0, so the first differing pixel
    // sets all four edges. Bottom and right are exclusive.
    TRect box{img.height(), img.width(), 0, 0};
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (px(img, x, y) != background) {
                box.top = std::min(box.top, y);
                box.left = std::min(box.left, x);
                box.bottom = std::max(box.bottom, y + 1);
                box.right = std::max(box.right, x + 1);
            }
    // A bottom still at 0 means no pixel differed from the background.
    if (box.bottom == 0) return TRect{};
    return box;
}

inline int countColor(const QImage& img, int color) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += px(img, x, y) == color;
    return n;
}
