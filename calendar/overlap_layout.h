#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "calendar/fit.h"
#include "calendar/geometry.h"

// The overlap layout of one day of the day and week grid, apart from any
// window: times turned into y by the view, boxes, flags and "+N" marks out.

// Layout flags of an item (TCalInfo::nFlags).
enum TOverlapFlag : int {
    kGroupLeader = 0,  // first item of a group of overlapping items
    kStacked = 4,      // starts below the item before it, in that item's sub-column
    kSideBySide = 8,   // overlaps the item before it: a sub-column of its own to the right
};

// The running bottom of the current group while a day is laid out; none
// before the group's second item.
struct TGroupRun {
    std::optional<double> nBottom;
};

struct TOverlapPlace {
    TBox aBox;
    int nFlags = kGroupLeader;
};

// Places an item that starts at y nTop and is nHeight high (its one-row
// minimum applied) after the item placed before it (aPrev), in a day column
// nColumnWidth wide whose items start at x nX.
TOverlapPlace PlaceAfter(TGroupRun& run, const TBox& aPrev, double nTop, double nHeight, double nX,
                         double nColumnWidth);

// One timed item of a day, in layout order: slots in time order, the items of
// a slot by start time.
struct TDayItem {
    int nSlot = 0;       // slot key HHMM
    double nTop = 0;     // y of its start
    double nHeight = 0;  // box height
};

// Vertical layout and groups of a day: the first item leads, each later one
// is placed after the one before it. The first item's column is widened by
// nFirstExtra (the remainder of the week's last column).
std::vector<TOverlapPlace> GroupDay(const std::vector<TDayItem>& aItems, double nX,
                                    double nColumnWidth, double nFirstExtra);

// An item of a laid-out day as the spreading sees it.
struct TSpreadItem {
    int nSlot = 0;
    int nFlags = kGroupLeader;
    TBox aBox;
};

// The sub-columns of the group that the item at nLeader leads: one more than
// the side-by-side items after it, up to and including the slot that holds
// the next leader. Slots are walked in time order up to midnight.
int CountColumns(const std::vector<TSpreadItem>& aItems, size_t nLeader);

// A "+N" mark: the items of a crowded group without room of their own.
struct TOverlapMark {
    TBox aBox;
    std::vector<size_t> aItems;  // indexes into the day's items
};

struct TSpreadDay {
    std::vector<TBox> aBoxes;   // every item's box, left and right spread
    std::vector<bool> aSpread;  // placed by a group's walk (items past midnight are not)
    std::vector<bool> aFolded;  // drawn only through a mark
    std::vector<TOverlapMark> aMarks;
};

// Spreads every group of a day over its column nColumnWidth wide that starts
// at x nX: equal sub-columns, as many as stay readable (FitColumns), and a
// mark, one row high at most, for the rest. Tops and bottoms stay.
TSpreadDay SpreadDay(const std::vector<TSpreadItem>& aItems, double nX, double nColumnWidth,
                     double nRowHeight);
