#pragma once

#include <vector>

#include "calendar/cal_info.h"
#include "core/program_date.h"

// Whole-day appointments (0:00 to 24:00: imported all-day events and the
// middle days of long ones) are drawn in a band above the day and week
// grid, apart from the timed ones, so that they take no room in a day's
// overlap groups.
bool IsAllDay(const TCalInfo& oItem);

// One bar of the band: the whole-day rows of consecutive days with the same
// subject, one row per day in day order.
struct TBandBar {
    std::vector<TCalInfoRef> aItems;
    int nFirst = 0;  // day column of the first row, from 0
    int nSpan = 1;   // days it covers
    int nLane = 0;   // line of the band, from 0
};

// The bars of the whole-day rows among aItems for the nDays days from
// dFirst (rows of other days and timed rows are left out), each on the
// first lane where it meets no other bar. Longer bars go first, so that
// runs keep one line. Ties go by subject and row, so a reload keeps the order.
std::vector<TBandBar> LayoutBand(const std::vector<TCalInfoRef>& aItems, Date dFirst, int nDays);

// Lanes the bars use: 0 without bars.
int BandLanes(const std::vector<TBandBar>& aBars);

// A line of the band, its box and the gap under it, and the lines shown at
// most: with more lanes the last line holds each day's "+N" instead.
constexpr int kBandLine = 20;
constexpr int kBandLinesShown = 3;

// Height of the band for that many lanes: 0 without any.
int BandHeightFor(int nLanes);
