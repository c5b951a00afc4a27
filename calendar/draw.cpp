#include "calendar/draw.h"

void POLYLINE(TDC& hDC, const std::vector<QPoint>& aPoints) {
    hDC.Polyline(aPoints);
}

void DRAWBOX(TDC& hDC, const TDrawBox& a, int nExtra) {
    const int top = int(a[0]), left = int(a[1]), bottom = int(a[2]), right = int(a[3]);
    POLYLINE(hDC,
             {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top - nExtra}});
}

void DRAWSPECIALBOX(TDC& hDC, const TDrawBox& a, int nExtra) {
    const int top = int(a[0]), left = int(a[1]), bottom = int(a[2]), right = int(a[3]);
    POLYLINE(hDC, {{left, top},
                   {right, top},
                   {right, bottom},
                   {left + 3, bottom},
                   {left + 3, top + 5},
                   {left, top + 5},
                   {left, top - nExtra}});
}
