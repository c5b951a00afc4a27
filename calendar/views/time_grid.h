#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "calendar/mirel.h"
#include "calendar/names.h"
#include "toolkit/dc.h"

// Painting helpers of the day and the week view.

// The highlighted cells: while a drag is in progress the rows between the
// anchor and the pointer in the anchor's column (kept as the selection),
// otherwise the selection as it stands.
inline const std::vector<TCell>& SelectedCells(TMirel& v) {
    v.FollowDrag();
    return v.aSelectedRow;
}

// "Month DD, YYYY" with the year right-aligned in five places.
inline std::string LongDate(const Date& d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %02u, %5d", MonthName(d).c_str(), d.day(), d.year());
    return buf;
}

// At the right of a day's name cell: how many of its appointments lie outside
// the grid's hours (drawn in its first or last row), framed so that it is
// seen. Where the cell is too narrow for the words, the number alone.
inline void PaintOutsideCount(TDC& hDC, const TMirel& v, Date d, const TRect& cell) {
    std::string text = v.OutsideText(d);
    if (text.empty()) return;
    const int room = (cell.right - cell.left) / 2 - 4;
    if (hDC.GetTextWidth(text) > room) {
        const auto [before, after] = v.OutsideHours(d);
        text = "+" + std::to_string(before + after);
        if (hDC.GetTextWidth(text) > room) return;
    }
    const int right = cell.right - 3;
    const int left = right - hDC.GetTextWidth(text) - 6;
    hDC.FillRect(TRect{cell.top + 3, left, cell.bottom - 3, right}, RGB(255, 255, 255));
    hDC.FrameBox(cell.top + 3, left, cell.bottom - 3, right, v.nColorGridToday);
    hDC.DrawTextTransparent(text, TRect{cell.top, left, cell.bottom, right},
                            DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}
