#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "calendar/mirel.h"
#include "calendar/names.h"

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
