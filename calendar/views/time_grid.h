#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "calendar/mirel.h"
#include "calendar/names.h"

// What the day and the week view have in common: one time grid with one or
// seven day columns.

// Settings both time-grid views give themselves over the control's.
inline void SetTimeGridDefaults(TMirel& v, int nDays) {
    v.nLeftLabelWidth = 50;
    v.nLeftMargin = 0;
    v.nRowHeight = 24;
    v.nDNameHeight = 25;
    v.lAmPm = false;
    v.aGradCellSelected = SolidGradient(RGB(0, 0, 100));
    v.dDateSelected = Date();
    v.nVirtualTop = 0;
    v.nDays = nDays;
    v.lCaptured = false;
    v.nRowDown = v.nColDown = v.nAtRow = v.nAtCol = 0;
    v.aSelectedRow.clear();
}

// The wheel scrolls 40 pixels per message, and only while the bar is shown.
inline void TimeGridWheel(TMirel& v, int nDelta) {
    if (!v.lSBVisible) return;
    v.VScrollSkip(nDelta < 0 ? 40 : -40);
}

// The highlighted cells: while a drag is in progress the rows between the
// anchor and the pointer in the anchor's column (kept as the selection),
// otherwise the selection as it stands.
inline const std::vector<TCell>& SelectedCells(TMirel& v) {
    if (v.lCaptured) {
        v.aSelectedRow.clear();
        const int from = std::min(v.nAtRow, v.nRowDown);
        const int to = std::max(v.nAtRow, v.nRowDown);
        for (int r = from; r <= to; ++r) v.aSelectedRow.push_back({r, v.nColDown});
    }
    return v.aSelectedRow;
}

// "Month DD, YYYY" with the year right-aligned in five places.
inline std::string LongDate(const Date& d) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %02u, %5d", MonthName(d).c_str(), d.day(), d.year());
    return buf;
}
