// Moving and resizing appointments with the mouse in the day and week views.
#include <algorithm>
#include <cstdlib>

#include "calendar/mirel.h"
#include "calendar/mirel_shared.h"
#include "calendar/mirel_window.h"
#include "toolkit/dc.h"

namespace {
constexpr int kStartDistance = 4;  // pixels the pointer moves before a press becomes a drag
constexpr int kResizeGrip = 5;     // pixels above an item's bottom edge that resize it
// This is the interval of the repeating timer that keeps scrolling while the pointer rests at an
// edge.
constexpr int kAutoScrollMs = 60;
const int kOutlineColor = RGB(235, 137, 0);

// A clock time hhmm becomes minutes since midnight, e.g. 930 gives 9*60+30 = 570. ClockTime
// reverses it: 570 gives 930.
int Minutes(int nTime) {
    return nTime / 100 * 60 + nTime % 100;
}
int ClockTime(int nMinutes) {
    return nMinutes / 60 * 100 + nMinutes % 60;
}
}  // namespace

// The drag state lives on the shared control, so every view sees one drag. A view other than the
// shared control that has captured the mouse also counts as dragging.
bool TMirel::IsDragging() const {
    const TMirel* c = oMirel;
    if (c->oDrag && !c->oDrag->lCancelled) return true;
    return c->oView && c->oView != c && c->oView->lCaptured;
}

void TMirel::CancelDrag() {
    TMirel* c = oMirel;
    if (auto* w = oWindow()) w->KillTimer(kDragScrollTimer);
    // The drag is only marked cancelled, not removed, so DragTo returns false from now on.
    if (c->oDrag) c->oDrag->lCancelled = true;
    if (c->oView && c->oView != c && c->oView->lCaptured) {
        c->oView->lCaptured = false;
        c->oView->ClearRange();
    }
    Refresh();
}

void TMirel::DragEnded() {
    if (auto* w = oWindow()) w->KillTimer(kDragScrollTimer);
    if (oMirel->bDragEnded) oMirel->bDragEnded();
}

// The proposed day, start and end are computed into the drag state; the item itself is not
// changed. It returns false when there is no live drag, the slot length is 0, or the pointer has
// not yet moved far enough.
bool TMirel::DragTo(int nRow, int nCol, bool lScroll) {
    TMirel* c = oMirel;
    if (!c->oDrag || c->oDrag->lCancelled || nInterval <= 0) return false;
    TItemDrag& d = *c->oDrag;
    if (!d.lMoving) {
        // A press at (100,50) stays a click at (103,52), but at (104,50) the drag starts. Once
        // started, lMoving stays set.
        if (std::abs(nRow - d.nRowDown) < kStartDistance &&
            std::abs(nCol - d.nColDown) < kStartDistance)
            return false;
        d.lMoving = true;
    }
    // PaintDragOutline draws nothing while the pointer is outside the control.
    d.lInside = 0 <= nRow && nRow < nHeight() && 0 <= nCol && nCol < nWidth();
    auto* w = oWindow();
    // At the grid's top or bottom edge the grid scrolls, and goes on scrolling
    // while the pointer rests there.
    const int edge = nRowHeight / 2;
    // The edge zone is half a row, so with 20-pixel rows it is the first 10 pixels below
    // nTopMargin.
    const bool atTop = nRow < nTopMargin + edge;
    const bool atBottom = nRow > nHeight() - nBottomMargin - edge;
    if (lScroll && d.lInside && (atTop || atBottom)) {
        VScrollSkip(atTop ? -nRowHeight : nRowHeight);
        // The timer is started only once. Its callback replays DragTo with the saved position,
        // which scrolls another row each tick.
        if (w && !w->lTimer(kDragScrollTimer))
            w->SetTimer(kDragScrollTimer, kAutoScrollMs, [this, nRow, nCol] {
                if (!IsDragging()) return;
                DragTo(nRow, nCol);
                Refresh();
            });
    } else if (w) {
        w->KillTimer(kDragScrollTimer);
    }

    const TCalInfo& item = *d.oItem;
    const int gridStart = nStartHour * 60;
    const int gridEnd = std::min(24 * 60, gridStart + nRowCount * nInterval);
    const int start = Minutes(item.nStart);
    const int end = Minutes(item.nEnd);
    // This is the item's first row, counting from 1.
    const int itemRow = ClampRow((start - gridStart) / nInterval + 1);
    const int row = RowAtY(nRow);
    if (d.lResize) {
        // The end snaps to the end of the row under the pointer, one slot at least.
        const int endRow = std::clamp(row, itemRow, std::max(itemRow, nRowCount));
        int newEnd = std::min(gridStart + endRow * nInterval, gridEnd);
        // When the start lies at or after the grid's end, the end becomes one slot past the start,
        // but no later than midnight.
        if (newEnd <= start) newEnd = std::min(start + nInterval, 24 * 60);
        d.dDay = item.dStart;
        d.nStart = item.nStart;
        d.nEnd = ClockTime(newEnd);
        return true;
    }
    // A move keeps the length and snaps the start to a slot; the day is the
    // column under the pointer.
    const int length = std::max(0, end - start);
    // The start moves by the rows passed since the press. With itemRow 3, a press on row 4 and the
    // pointer on row 6, the clamped row is 5 and newStart is 480+4*30 = 600.
    int newStart = gridStart + (ClampRow(itemRow + row - d.nPressRow) - 1) * nInterval;
    // An item that would run past midnight starts at the last slot that fits. For a 120-minute
    // item, (1440-120-480)/30 = 28, so the start is 1320 (2200).
    if (newStart + length > 24 * 60)
        newStart = gridStart + std::max(0, (24 * 60 - length - gridStart) / nInterval) * nInterval;
    const double cw = std::max(1.0, ColumnWidth());
    // The column is clamped to 1..nDays, so a pointer outside the grid still picks a day.
    const int col =
        std::clamp(int((nCol - nLeftLabelWidth - nLeftMargin) / cw) + 1, 1, std::max(1, nDays));
    d.dDay = GetFirstDateWeek() + col - 1;
    d.nStart = ClockTime(newStart);
    d.nEnd = ClockTime(std::min(newStart + length, 24 * 60));
    return true;
}

void TMirel::PaintDragOutline(TDC& hDC) {
    const TMirel* c = oMirel;
    // Only the view that owns the drag draws the outline.
    if (!c->oDrag || c->oView != this) return;
    const TItemDrag& d = *c->oDrag;
    if (!d.lMoving || d.lCancelled || !d.lInside) return;
    const int col = (d.dDay - GetFirstDateWeek()) + 1;
    if (col < 1 || col > nDays) return;
    const TBox cell = GetCoorFromPos(1, col);
    const double gridTop = nTopMargin;
    const double gridBottom = nTopMargin - nVirtualTop + GridHeight();
    // The outline is clipped to the grid as it lies on the screen. A box 2 pixels tall or less is
    // drawn one row tall.
    const int top = int(std::max(gridTop, GetCoorFromTime(d.nStart, d.dDay)[0]));
    int bottom = int(std::min(gridBottom, GetCoorFromTime(d.nEnd, d.dDay)[0]));
    if (bottom <= top + 2) bottom = top + nRowHeight;
    const int left = int(cell.left) + 1;
    const int right = int(cell.right) - 1;
    hDC.FrameBox(top, left, bottom, right, kOutlineColor);
    hDC.FrameBox(top + 1, left + 1, bottom - 1, right - 1, kOutlineColor);
    // Only leading spaces are removed.
    auto trim = [](std::string s) { return s.erase(0, s.find_first_not_of(' ')); };
    const std::string times =
        trim(ConvertTime(d.nStart, c->lAmPm)) + " - " + trim(ConvertTime(d.nEnd, c->lAmPm));
    const TFontRef oldFont = hDC.SelectFont(oFont);
    const int oldColor = hDC.SetTextColor(nClrText);
    hDC.DrawTextTransparent(times,
                            TRect{top + 2, left + 4, std::min(bottom, top + nRowHeight), right},
                            DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    hDC.SetTextColor(oldColor);
    hDC.SelectFont(oldFont);
}
