#include "calendar/overlap_layout.h"

#include <algorithm>
#include <cmath>

namespace {
// Slot keys are clock times: the walk through a day's slots ends at midnight.
constexpr int kMidnight = 2400;

// The first index of the slot after the one that holds index i.
size_t NextSlot(const std::vector<TSpreadItem>& aItems, size_t i) {
    const int slot = aItems[i].nSlot;
    while (i < aItems.size() && aItems[i].nSlot == slot) ++i;
    return i;
}
}  // namespace

TOverlapPlace PlaceAfter(TGroupRun& run, const TBox& aPrev, double nTop, double nHeight, double nX,
                         double nColumnWidth) {
    const double w = nColumnWidth;
    // A bottom of 0 is a real place once the grid is scrolled: "none" is kept apart.
    if (!run.nBottom) run.nBottom = aPrev.bottom;
    double& B = *run.nBottom;
    TOverlapPlace place;
    if (nTop < B) {
        if (nTop < aPrev.bottom) {
            // A box of no width would divide by zero; it counts as one pixel.
            const double prevWidth = std::max(1.0, aPrev.right - aPrev.left);
            const double k = std::trunc(w / prevWidth) + 1;
            place = {LaidOutBox(nTop, nX + (w / k) * (k - 1), w / k, nHeight), kSideBySide};
        } else {
            place = {LaidOutBox(nTop, aPrev.left + 1, aPrev.right - aPrev.left, nHeight), kStacked};
        }
        B = std::max(B, place.aBox.bottom);
    } else {
        place = {LaidOutBox(nTop, nX, w, nHeight), kGroupLeader};
        B = place.aBox.bottom;
    }
    return place;
}

std::vector<TOverlapPlace> GroupDay(const std::vector<TDayItem>& aItems, double nX,
                                    double nColumnWidth, double nFirstExtra) {
    std::vector<TOverlapPlace> places;
    places.reserve(aItems.size());
    TGroupRun run;
    for (const TDayItem& item : aItems) {
        if (places.empty())
            places.push_back({LaidOutBox(item.nTop, nX, nColumnWidth + nFirstExtra, item.nHeight),
                              kGroupLeader});
        else
            places.push_back(
                PlaceAfter(run, places.back().aBox, item.nTop, item.nHeight, nX, nColumnWidth));
    }
    return places;
}

int CountColumns(const std::vector<TSpreadItem>& aItems, size_t nLeader) {
    int n = 1;
    // The leader's own slot after its first entry, then the later slots.
    size_t slotStart = nLeader;
    while (slotStart > 0 && aItems[slotStart - 1].nSlot == aItems[nLeader].nSlot) --slotStart;
    bool goOn = true;
    for (size_t i = slotStart + 1, first = slotStart; goOn && first < aItems.size();) {
        const size_t end = NextSlot(aItems, first);
        for (; i < end; ++i) {
            if (aItems[i].nFlags & kSideBySide)
                ++n;
            else if (aItems[i].nFlags == kGroupLeader)
                goOn = false;
        }
        first = i = end;
        if (first < aItems.size() && aItems[first].nSlot >= kMidnight) break;
    }
    return n;
}

TSpreadDay SpreadDay(const std::vector<TSpreadItem>& aItems, double nX, double nColumnWidth,
                     double nRowHeight) {
    TSpreadDay day;
    for (const TSpreadItem& item : aItems) day.aBoxes.push_back(item.aBox);
    day.aSpread.assign(aItems.size(), false);
    day.aFolded.assign(aItems.size(), false);
    const double cw = nColumnWidth;
    for (size_t li = 0; li < aItems.size(); ++li) {
        if (aItems[li].nFlags != kGroupLeader) continue;
        // A crowded group shows the boxes that are still readable and a "+N"
        // mark for the rest.
        const TColumnFit fit = FitColumns(CountColumns(aItems, li), cw);
        const double w = fit.nWidth;
        TBox& leader = day.aBoxes[li];
        leader.left = nX - 1;
        leader.right = nX - 1 + w;
        day.aSpread[li] = true;
        double prevLeft = leader.left;
        double prevRight = leader.right;
        int prevColumn = 0;
        std::vector<size_t> folded;
        // The items after the next leader are placed again, and last, by that
        // leader's own walk: the walk stops there.
        for (size_t i = li + 1; i < aItems.size(); ++i) {
            if (aItems[i].nSlot != aItems[li].nSlot && aItems[i].nSlot >= kMidnight) break;
            TBox& e = day.aBoxes[i];
            if (aItems[i].nFlags & kSideBySide) {
                e.left = prevRight;
                e.right = prevRight + w;
                ++prevColumn;
            } else if (aItems[i].nFlags & kStacked) {
                e.left = prevLeft;
                e.right = prevLeft + w;
            } else {
                break;
            }
            day.aSpread[i] = true;
            day.aFolded[i] = prevColumn >= fit.nShown;
            if (day.aFolded[i]) folded.push_back(i);
            prevLeft = e.left;
            prevRight = e.right;
        }
        if (!folded.empty()) {
            const double top = leader.top;
            day.aMarks.push_back({{top, nX - 1 + fit.nShown * w,
                                   top + std::min(nRowHeight, leader.bottom - top), nX - 2 + cw},
                                  std::move(folded)});
        }
    }
    return day;
}
