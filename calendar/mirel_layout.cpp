// Layout of the items in the day and week views: the vertical place of every
// item, its overlap group (nFlags) and the sub-columns of each group.
#include <algorithm>
#include <cmath>

#include "calendar/fit.h"
#include "calendar/mirel.h"

void TMirel::BuildDates() {
    const double gw = GridWidth();
    const double w = ColumnWidth();
    const double q = std::fmod(gw, nDays) - 1;
    const Date dLast = GetLastDateWeek();

    hDays = {};
    std::vector<TCalInfoRef> wholeDays;
    for (const auto& [id, item] : oMirel->hCalInfo) {
        if (dStart <= item->dStart && item->dStart <= dEnd) {
            item->lCreated = false;
            item->lFolded = false;
            // Whole days go to the band above the grid, out of the overlap groups.
            if (IsAllDay(*item))
                wholeDays.push_back(item);
            else
                hDays[DayKey(item->dStart)][GetSlotKey(item->nStart)].push_back(item);
        }
    }
    // The band takes its room above the grid before the items are placed.
    aBand = LayoutBand(wholeDays, GetFirstDateWeek(), nDays);
    const int band = BandHeightFor(BandLanes(aBand));
    if (band != nBandHeight) {
        nTopMargin += band - nBandHeight;
        nBandHeight = band;
        CheckScroll();
    }
    // One sort per slot once it is full. Equal starts go by their row, so that
    // a reload, which hands out new identifiers, keeps their order.
    for (auto& [day, daySlots] : hDays)
        for (auto& [slot, items] : daySlots)
            std::stable_sort(
                items.begin(), items.end(), [](const TCalInfoRef& a, const TCalInfoRef& b) {
                    return std::pair(a->nStart, a->nIdx) < std::pair(b->nStart, b->nIdx);
                });

    for (auto& [day, daySlots] : hDays) {
        TCalInfoRef prev;
        for (auto& [slot, items] : daySlots) {
            for (const auto& item : items) {
                if (!prev) {
                    const TPoint s = GetCoorFromTime(item->nStart, item->dStart);
                    const auto [top, height] = ItemSpan(*item);
                    item->BuildDates(top, s[1], w + (item->dStart == dLast ? q : 0), height);
                    item->nFlags = 0;
                    VerifyPos();
                } else {
                    VerifyPos(item, prev);
                }
                prev = item;
            }
        }
    }
    Resize(0, nWidth(), nHeight());
}

std::pair<double, double> TMirel::ItemSpan(const TCalInfo& oItem) const {
    const double gridTop = nTopMargin - nVirtualTop;
    const double gridBottom = gridTop + GridHeight();
    double top = GetCoorFromTime(oItem.nStart, oItem.dStart)[0];
    double bottom = GetCoorFromTime(oItem.nEnd, oItem.dStart)[0];
    // Times before or after the grid's hours show in its first or last row.
    if (top >= gridBottom) top = gridBottom - nRowHeight;
    top = std::max(top, gridTop);
    bottom = std::min(bottom, gridBottom);
    return {top, std::max(double(nRowHeight), bottom - top) + 1};
}

std::pair<int, int> TMirel::OutsideHours(Date d) const {
    const int first = nStartHour * 100;
    // The grid ends after its end hour, and never past midnight (SetInterval).
    const int end = std::min(nEndHour + 1, 24) * 100;
    std::pair<int, int> n{0, 0};
    for (const auto& [id, item] : oMirel->hCalInfo) {
        if (item->dStart != d || IsAllDay(*item)) continue;
        if (item->nStart < first) ++n.first;
        if (item->nStart >= end) ++n.second;
    }
    return n;
}

std::string TMirel::OutsideText(Date d) const {
    const auto [before, after] = OutsideHours(d);
    std::string text;
    if (before > 0) text = "+" + std::to_string(before) + " earlier";
    if (after > 0) text += (text.empty() ? "+" : ", +") + std::to_string(after) + " later";
    return text;
}

void TMirel::VerifyPos() {
    nGroupBottom_.reset();
}

void TMirel::VerifyPos(const TCalInfoRef& oItem, const TCalInfoRef& oPrev) {
    const double w = ColumnWidth();
    // A bottom of 0 is a real place once the grid is scrolled: "none" is kept apart.
    if (!nGroupBottom_) nGroupBottom_ = oPrev->nBottom();
    double& B = *nGroupBottom_;
    const double x = GetCoorFromTime(oItem->nStart, oItem->dStart)[1];
    const auto [top, h] = ItemSpan(*oItem);
    if (top < B) {
        if (top < oPrev->nBottom()) {
            // A box of no width would divide by zero; it counts as one pixel.
            const double prevWidth = std::max(1.0, oPrev->nRight() - oPrev->nLeft());
            const double k = std::trunc(w / prevWidth) + 1;
            oItem->BuildDates(top, x + (w / k) * (k - 1), w / k, h);
            oItem->nFlags = 8;
        } else {
            oItem->BuildDates(top, oPrev->nLeft() + 1, oPrev->nRight() - oPrev->nLeft(), h);
            oItem->nFlags = 4;
        }
        B = std::max(B, oItem->nBottom());
    } else {
        oItem->BuildDates(top, x, w, h);
        B = oItem->nBottom();
        oItem->nFlags = 0;
    }
}

int TMirel::CheckChildren(const TCalInfoRef& oItem) {
    int n = 1;
    int t = oItem->nStart;
    size_t first = 1;  // the leader is the first entry of its slot
    bool goOn = true;
    auto day = hDays.find(DayKey(oItem->dStart));
    if (day == hDays.end()) return n;
    while (goOn) {
        auto slot = day->second.find(GetSlotKey(t));
        if (slot != day->second.end()) {
            const auto& items = slot->second;
            for (size_t i = first; i < items.size(); ++i) {
                if (items[i]->nFlags & 8)
                    ++n;
                else if (items[i]->nFlags == 0)
                    goOn = false;
            }
        }
        t = NextInterval(t);
        first = 0;
        goOn = goOn && t > 0;
    }
    return n;
}

void TMirel::SpreadCalInfo() {
    const double cw = ColumnWidth();
    std::erase_if(aMore, [](const TMoreMark& m) { return !m.lBand; });
    for (auto& [day, daySlots] : hDays) {
        for (auto& [slot, items] : daySlots) {
            for (const auto& leader : items) {
                if (leader->nFlags != 0) continue;
                // A crowded group shows the boxes that are still readable and
                // a "+N" mark for the rest.
                const TColumnFit fit = FitColumns(CheckChildren(leader), cw);
                const double w = fit.nWidth;
                const double x = GetCoorFromTime(leader->nStart, leader->dStart)[1];
                leader->Move({}, TLeft(x - 1), TRight(x - 1 + w));
                leader->lFolded = false;
                double prevLeft = leader->nLeft();
                double prevRight = leader->nRight();
                int prevColumn = 0;
                std::vector<TCalInfoRef> folded;
                // The walk could go on to midnight, but the items after the
                // next leader are placed again, and last, by that leader's
                // own walk; stopping there gives the same boxes.
                bool past = false;  // the leader itself has been passed
                for (int t = leader->nStart;;) {
                    auto s = daySlots.find(GetSlotKey(t));
                    bool nextLeader = false;
                    if (s != daySlots.end()) {
                        for (const auto& e : s->second) {
                            if (!past) {
                                if (e == leader) past = true;
                                continue;
                            }
                            if (e->nFlags & 8) {
                                e->Move({}, TLeft(prevRight), TRight(prevRight + w));
                                ++prevColumn;
                            } else if (e->nFlags & 4) {
                                e->Move({}, TLeft(prevLeft), TRight(prevLeft + w));
                            } else {
                                nextLeader = true;
                                break;
                            }
                            e->lFolded = prevColumn >= fit.nShown;
                            if (e->lFolded) folded.push_back(e);
                            prevLeft = e->nLeft();
                            prevRight = e->nRight();
                        }
                    }
                    past = true;
                    if (nextLeader) break;
                    t = NextInterval(t);
                    if (t <= 0) break;
                }
                if (!folded.empty()) {
                    const double top = leader->nTop();
                    aMore.push_back(
                        {{top, x - 1 + fit.nShown * w,
                          top + std::min(double(nRowHeight), leader->nBottom() - top), x - 2 + cw},
                         std::move(folded),
                         false});
                }
            }
        }
    }
}
