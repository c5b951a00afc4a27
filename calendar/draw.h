#pragma once

#include <vector>

#include "calendar/geometry.h"
#include "toolkit/dc.h"

// Connected segments through the points {x, y} with the current pen; inside
// an open path they become part of the path.
void POLYLINE(TDC& hDC, const std::vector<QPoint>& aPoints);
// The box's outline, closed back to its top-left corner (nExtra above it).
void DRAWBOX(TDC& hDC, const TBox& aRect, int nExtra = 0);
// The box with its left edge set in by 3 pixels below a 3 x 5 tab at the top left.
void DRAWSPECIALBOX(TDC& hDC, const TBox& aRect, int nExtra = 0);
