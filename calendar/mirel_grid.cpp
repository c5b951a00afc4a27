// Geometry of the time grid, hit testing and vertical scrolling.
#include <algorithm>
#include <cmath>

#include "calendar/mirel.h"
#include "calendar/mirel_shared.h"
#include "toolkit/control.h"

// The grid's width is what remains after the margins, the label column, 2 pixels, and the scroll
// bar when it shows.
double TMirel::GridWidth() const {
    return nWidth() - nRightMargin - 2 - (nLeftMargin + nLeftLabelWidth) -
           (lSBVisible ? SystemScrollBarWidth() : 0);
}

double TMirel::GridHeight() const {
    return nHeight() - nBottomMargin - 2;
}

double TMirel::ColumnWidth() const {
    // The width is truncated: a 703-pixel grid over 7 days gives 100, and GetCoorFromPos hands the
    // remaining 3 pixels to the last column.
    return std::trunc(GridWidth() / nDays);
}

// Rows and columns count from 1. The box is in screen pixels with the scroll applied, its top
// never below 0, and the last column is widened by the remainder q.
TBox TMirel::GetCoorFromPos(int nRow, int nCol) const {
    const double gw = GridWidth();
    const double w = ColumnWidth();
    const double q = std::fmod(gw, nDays);
    const double top =
        std::max(0.0, double((nRow - 1) * nRowHeight + nTopMargin - nVirtualTop + 1));
    const double left = (nCol - 1) * w + nLeftMargin + nLeftLabelWidth + 1;
    const double bottom = top + nRowHeight - 1;
    const double right = left + w + (nCol == nDays ? q : 0) - 1;
    return {top, left, bottom, right};
}

// nTime is hhmm. With nStartHour 8 and nTime 930, diff is 130, so h is 1 and m is 30. With
// 30-minute slots and 20-pixel rows, y is 40+20, plus nTopMargin minus nVirtualTop.
TPoint TMirel::GetCoorFromTime(int nTime, Date d) const {
    const int diff = nTime - nStartHour * 100;
    const int h = diff / 100;
    const int m = diff - 100 * h;
    const int slot = nInterval > 0 ? nInterval : 60;  // before the first SetInterval
    const double y = double(h) * (60.0 / slot) * nRowHeight + double(nRowHeight) * m / slot +
                     nTopMargin - nVirtualTop;
    const double x = (d - GetFirstDateWeek()) * ColumnWidth() + nLeftMargin + nLeftLabelWidth + 1;
    return {y, x};
}

// The zones are tried in order: day names, band, grid, labels. As side effects the hit sets
// nAtRow, nAtCol and the shared oCalInfo. A grid hit carries the cell's box only when no item lies
// under the point.
THit TMirel::HitTest(int nRow, int nCol) {
    const double w = std::max(1.0, ColumnWidth());  // a window too narrow for its columns
    // Left of the grid (the corner above the labels) counts as the first day:
    // a column outside the week is never given.
    const int j = std::clamp(int(std::trunc((nCol - nLeftLabelWidth - nLeftMargin) / w)) + 1, 1,
                             std::max(1, nDays));
    // The row is not clamped here; the labels return it unclamped.
    const int r = int(std::trunc(double(nRow + nVirtualTop - nTopMargin) / nRowHeight)) + 1;
    if (BandTop() - nDNameHeight < nRow && nRow < BandTop()) return {kHitDayNames, j, {}};
    // The whole-day band: its bars are items too.
    if (nBandHeight > 0 && BandTop() <= nRow && nRow <= nTopMargin &&
        nCol > nLeftLabelWidth + nLeftMargin) {
        nAtCol = j;
        // When no bar lies under the point, this clears the selection candidate to null.
        oMirel->oCalInfo = BandItemAt(nRow, nCol);
        return {kHitBand, j, {}};
    }
    // The grid as it lies on the screen, scrolled: below its last row there
    // are no rows to hit.
    if (nRow > nTopMargin && nCol > nLeftLabelWidth + nLeftMargin &&
        nRow < GridHeight() + nTopMargin - nVirtualTop) {
        nAtRow = ClampRow(r);
        nAtCol = j;
        oMirel->oCalInfo = GetInfoFromCoors(nRow, nCol, GetFirstDateWeek() + j - 1);
        if (oMirel->oCalInfo) return {kHitGrid, 0, {}};
        return {kHitGrid, 0, GetCoorFromPos(nAtRow, j)};
    }
    // A column exactly on the labels' edge matches no zone and gives an empty hit.
    if (nCol < nLeftLabelWidth + nLeftMargin) {
        nAtRow = ClampRow(r);
        return {kHitLabels, r, {}};
    }
    return {};
}

// This is the same lookup as HitTest, but without its side effects; band bars are checked before
// the grid.
TCalInfoRef TMirel::ItemAt(int nRow, int nCol) const {
    if (const TCalInfoRef item = BandItemAt(nRow, nCol)) return item;
    if (!(nRow > nTopMargin && nCol > nLeftLabelWidth + nLeftMargin &&
          nRow < GridHeight() + nTopMargin - nVirtualTop))
        return nullptr;
    const double w = std::max(1.0, ColumnWidth());
    const int j = std::clamp(int(std::trunc((nCol - nLeftLabelWidth - nLeftMargin) / w)) + 1, 1,
                             std::max(1, nDays));
    return GetInfoFromCoors(nRow, nCol, GetFirstDateWeek() + j - 1);
}

int TMirel::ClampRow(int nRow) const {
    // With nRowCount below 1 the result is still 1, because max is applied last.
    return std::max(1, std::min(nRow, nRowCount));
}

int TMirel::RowAtY(int nRow) const {
    // Floor keeps points above the grid at row 0 or less, which then clamps to 1. With no scroll,
    // 20-pixel rows and y = nTopMargin+45, floor(2.25)+1 gives row 3.
    return ClampRow(int(std::floor(double(nRow + nVirtualTop - nTopMargin) / nRowHeight)) + 1);
}

TCalInfoRef TMirel::GetInfoFromCoors(double nRow, double nCol, Date d) const {
    // Only the items of day d can match, so only that day is walked; a match
    // in a later slot wins over one in an earlier slot.
    auto day = hDays.find(DayKey(d));
    if (day == hDays.end()) return nullptr;
    TCalInfoRef found;
    // The slots are walked in map order. The break leaves only the inner loop, so a later slot's
    // match replaces an earlier one.
    for (const auto& [slot, items] : day->second) {
        for (const auto& item : items) {
            if (item->dStart == d && !item->lFolded && item->aCoords.HoldsStrictly(nRow, nCol)) {
                found = item;
                break;
            }
        }
    }
    return found;
}

// ---------------------------------------------------------------- scrolling

void TMirel::CheckScroll() {
    // An inactive view leaves the scroll state as it is.
    if (!lActive) return;
    const double h = GridHeight() + nTopMargin;
    const int wh = nHeight();
    if (h > wh) {
        nVirtualHeight = int(h);
        // The top is pulled back so the last page stays full after a resize.
        if (nVirtualHeight - nVirtualTop < wh) nVirtualTop = nVirtualHeight - wh;
        SetScrollBar(0, int(h) - 1, wh, nVirtualTop);
        lSBVisible = true;
    } else {
        nVirtualTop = 0;
        nVirtualHeight = wh;
        SetScrollBar(0, 0, 0, 0);
        lSBVisible = false;
    }
    // The focus stays where the user put it: the control takes it when clicked.
}

void TMirel::SetScroll() {
    auto& bar = oMirel->shared_->oVScroll;
    if (!bar) return;
    // The bar is shared, so the view that last calls this receives its events.
    bar->bGoUp = [this] { VScrollSkip(-nRowHeight); };
    bar->bGoDown = [this] { VScrollSkip(nRowHeight); };
    bar->bPageUp = [this] { VScrollSkip(-ScrollPageStep()); };
    bar->bPageDown = [this] { VScrollSkip(ScrollPageStep()); };
    bar->bPos = [this](int nPos) { VScrollSetPos(nPos); };
    bar->bTrack = [this](int nPos) { VScrollSetPos(nPos); };
}

void TMirel::VScrollSkip(int nDelta) {
    const int m = nVirtualHeight - nHeight();
    // At either end, a push further in that direction does nothing.
    if ((nVirtualTop == 0 && nDelta < 0) || (nVirtualTop == m && nDelta > 0)) return;
    const int old = nVirtualTop;
    nVirtualTop = std::clamp(old + nDelta, 0, std::max(0, m));
    if (auto& bar = oMirel->shared_->oVScroll) bar->SetPos(nVirtualTop);
    Refresh();
    // Boxes shift by the distance actually scrolled. From top 10, a skip of -20 clamps to 0 and
    // moves the boxes by -10.
    MoveCalInfo(nVirtualTop - old);
}

// nPos is not clamped here; ScrollToMorning and ShowRow clamp before calling.
void TMirel::VScrollSetPos(int nPos) {
    const int d = nPos - nVirtualTop;
    nVirtualTop = nPos;
    if (auto& bar = oMirel->shared_->oVScroll) bar->SetPos(nPos);
    Refresh();
    MoveCalInfo(d);
}

void TMirel::MoveCalInfo(double nDelta) {
    for (auto& [day, daySlots] : hDays)
        for (auto& [slot, items] : daySlots)
            for (auto& item : items)
                item->Move(TTop(item->nTop() - nDelta), {}, {}, TBottom(item->nBottom() - nDelta));
    for (TMoreMark& m : aMore) {
        // Band marks stay put; only the grid's marks scroll with the items.
        if (m.lBand) continue;
        m.aBox.top -= nDelta;
        m.aBox.bottom -= nDelta;
    }
}

void TMirel::SetScrollBar(int nMin, int nMax, int nPage, int nPos) {
    auto& bar = oMirel->shared_->oVScroll;
    if (!bar) return;
    bar->SetScrollRange(nMin, nMax);
    bar->SetPage(nPage);
    bar->SetPos(nPos);
}

int TMirel::ScrollPageStep() const {
    auto& bar = oMirel->shared_->oVScroll;
    // Without a bar the page step is 0, so a page skip moves nothing.
    return bar ? bar->nPage() : 0;
}
