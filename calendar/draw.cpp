/*
 * Outlines for appointment boxes, drawn as a single polyline each so that inside an open path they
 * join it; the edges are cut to whole pixels first.
 */
#include "calendar/draw.h"

void POLYLINE(TDC& hDC, const std::vector<QPoint>& aPoints) {
    hDC.Polyline(aPoints);
}

void DRAWBOX(TDC& hDC, const TBox& a, int nExtra) {
    const int top = int(a.top), left = int(a.left), bottom = int(a.bottom), right = int(a.right);
    // The last point lies nExtra above the first corner, so with nExtra 0 the outline closes
    // exactly on itself.
    POLYLINE(hDC,
             {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top - nExtra}});
}

void DRAWSPECIALBOX(TDC& hDC, const TBox& a, int nExtra) {
    const int top = int(a.top), left = int(a.left), bottom = int(a.bottom), right = int(a.right);
    POLYLINE(hDC, {{left, top},
                   {right, top},
                   {right, bottom},
                   {left + 3, bottom},
                   {left + 3, top + 5},
                   {left, top + 5},
                   {left, top - nExtra}});
}
