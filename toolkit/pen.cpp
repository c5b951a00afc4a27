/*
 * Builds a Qt pen from a numbered style, a width of at least 1 and a colour; unknown style numbers
 * draw solid lines.
 */
#include "toolkit/pen.h"

#include <algorithm>

#include "toolkit/color.h"

namespace {
Qt::PenStyle qtStyle(int nStyle) {
    switch (nStyle) {
        case PS_DASH:
            return Qt::DashLine;
        case PS_DOT:
            return Qt::DotLine;
        case PS_DASHDOT:
            return Qt::DashDotLine;
        case PS_DASHDOTDOT:
            return Qt::DashDotDotLine;
        case PS_NULL:
            return Qt::NoPen;
        default:
            return Qt::SolidLine;
    }
}
}  // namespace

// e.g. a width of 0 becomes 1 with flat caps, while a width of 3 gets square caps.
TPen::TPen(int nStyle, int nWidth, int nColor)
    : nStyle_(nStyle), nWidth_(std::max(1, nWidth)), nColor_(nColor) {
    // Thin lines stop short of their end pixel; wide ones cover their corners.
    pen_ = QPen(QBrush(toQColor(nColor)), nWidth_, qtStyle(nStyle),
                nWidth_ > 1 ? Qt::SquareCap : Qt::FlatCap, Qt::MiterJoin);
}
