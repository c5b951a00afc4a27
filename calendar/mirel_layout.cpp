// Layout of the items in the day and week views: the vertical place of every
// item, its overlap group (nFlags) and the sub-columns of each group.
#include <algorithm>
#include <cmath>

#include "calendar/mirel.h"
#include "calendar/overlap_layout.h"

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

    // Each day: its vertical places and groups; the view then spreads them.
    VerifyPos();
    for (auto& [day, daySlots] : hDays) {
        std::vector<TCalInfoRef> items;
        std::vector<TDayItem> spans;
        for (auto& [slot, slotItems] : daySlots) {
            for (const auto& item : slotItems) {
                const auto [top, height] = ItemSpan(*item);
                items.push_back(item);
                spans.push_back({slot, top, height});
            }
        }
        if (items.empty()) continue;
        const Date d = items.front()->dStart;
        const double x = GetCoorFromTime(items.front()->nStart, d)[1];
        const std::vector<TOverlapPlace> places = GroupDay(spans, x, w, d == dLast ? q : 0);
        for (size_t i = 0; i < items.size(); ++i) {
            items[i]->Place(places[i].aBox);
            items[i]->nFlags = places[i].nFlags;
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
    TGroupRun run{nGroupBottom_};
    const double x = GetCoorFromTime(oItem->nStart, oItem->dStart)[1];
    const auto [top, h] = ItemSpan(*oItem);
    const TOverlapPlace place = PlaceAfter(run, oPrev->aCoords, top, h, x, ColumnWidth());
    oItem->Place(place.aBox);
    oItem->nFlags = place.nFlags;
    nGroupBottom_ = run.nBottom;
}

namespace {
// A laid-out day of the index as the spreading sees it, in walk order.
std::vector<TCalInfoRef> DayItems(const TSlotMap& daySlots, std::vector<TSpreadItem>* spread) {
    std::vector<TCalInfoRef> items;
    for (const auto& [slot, slotItems] : daySlots) {
        for (const auto& item : slotItems) {
            items.push_back(item);
            if (spread) spread->push_back({slot, item->nFlags, item->aCoords});
        }
    }
    return items;
}
}  // namespace

int TMirel::CheckChildren(const TCalInfoRef& oItem) {
    auto day = hDays.find(DayKey(oItem->dStart));
    if (day == hDays.end()) return 1;
    std::vector<TSpreadItem> spread;
    const std::vector<TCalInfoRef> items = DayItems(day->second, &spread);
    const auto at = std::find(items.begin(), items.end(), oItem);
    if (at == items.end()) return 1;
    return CountColumns(spread, size_t(at - items.begin()));
}

void TMirel::SpreadCalInfo() {
    const double cw = ColumnWidth();
    std::erase_if(aMore, [](const TMoreMark& m) { return !m.lBand; });
    for (auto& [day, daySlots] : hDays) {
        std::vector<TSpreadItem> spread;
        const std::vector<TCalInfoRef> items = DayItems(daySlots, &spread);
        if (items.empty()) continue;
        const double x = GetCoorFromTime(items.front()->nStart, items.front()->dStart)[1];
        const TSpreadDay placed = SpreadDay(spread, x, cw, nRowHeight);
        for (size_t i = 0; i < items.size(); ++i) {
            if (!placed.aSpread[i]) continue;
            const TBox& b = placed.aBoxes[i];
            items[i]->Move({}, TLeft(b.left), TRight(b.right));
            items[i]->lFolded = placed.aFolded[i];
        }
        for (const TOverlapMark& mark : placed.aMarks) {
            TMoreMark m{mark.aBox, {}, false};
            for (size_t i : mark.aItems) m.aItems.push_back(items[i]);
            aMore.push_back(std::move(m));
        }
    }
}
