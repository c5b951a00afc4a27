// Window events of the control, and the mouse handling that the day and week
// views share: range selection, item selection, header clicks and arrows.
#include <algorithm>
#include <utility>

#include "calendar/mirel.h"
#include "calendar/mirel_shared.h"
#include "calendar/mirel_window.h"
#include "calendar/views/month_view.h"

// ------------------------------------------------------- on the control

void TMirel::Resize(int nSizeType, int w, int h) {
    if (!oView || oView == this) return;
    const int oldTop = oView->nVirtualTop;
    oView->CheckScroll();
    // A taller window may lower the offset: the items go with the grid.
    if (oView->nVirtualTop != oldTop) oView->MoveCalInfo(oView->nVirtualTop - oldTop);
    oView->Resize(nSizeType, w, h);
}

void TMirel::LButtonDown(int nRow, int nCol, int nKeyFlags) {
    if (!oView || oView == this) return;
    // The mark of the item last under the pointer goes; the selected item
    // keeps its mark until it is unselected, so mark and selection agree.
    if (oCalInfo && oCalInfo != oCalInfoSelected) oCalInfo->lSelected = false;
    shared_->oPressView = oView;
    oView->LButtonDown(nRow, nCol, nKeyFlags);
    Refresh();
    SetFocus();
}

void TMirel::LButtonUp(int nRow, int nCol, int nKeyFlags) {
    if (oView && oView != this) oView->LButtonUp(nRow, nCol, nKeyFlags);
}

void TMirel::MouseMove(int nRow, int nCol, int nKeyFlags) {
    if (oView && oView != this) oView->MouseMove(nRow, nCol, nKeyFlags);
}

void TMirel::LDblClick(int nRow, int nCol, int nKeyFlags) {
    if (!oView || oView == this) return;
    // The first click may have switched views ("+N", a week label): the
    // second is then a plain press on the view now shown.
    if (shared_->oPressView != oView) {
        LButtonDown(nRow, nCol, nKeyFlags);
        return;
    }
    oView->LDblClick(nRow, nCol, nKeyFlags);
    Refresh();
}

void TMirel::MouseWheel(int nKeys, int nDelta, int nXPos, int nYPos) {
    if (oView && oView != this) oView->MouseWheel(nKeys, nDelta, nXPos, nYPos);
}

void TMirel::MouseLeave() {
    if (!oView || oView == this || (!oView->lOverPrev && !oView->lOverNext)) return;
    oView->lOverPrev = oView->lOverNext = false;
    Refresh();
}

void TMirel::RButtonUp(int nRow, int nCol, int nKeyFlags) {
    // On the control: the current view's; a view of its own has nothing here.
    if (IsControl() && oView && oView != this) oView->RButtonUp(nRow, nCol, nKeyFlags);
}

// ------------------------------------------------ day and week views

void TMirel::LButtonDownView(int nRow, int nCol, int) {
    nBtnPushed = lOverPrev ? 1 : lOverNext ? 2 : 0;
    aRangeBeforePress = std::exchange(aSelectedRow, {});
    if (nBtnPushed != 0) return;
    if (const TMoreMark* more = MoreAt(nRow, nCol)) {
        // A copy: what is chosen may reload the items, and the marks with them.
        const TMoreMark mark = *more;
        ListMore(mark, nRow, nCol);
        return;
    }
    const THit hit = HitTest(nRow, nCol);
    if (hit.nKind == kHitGrid) {
        if (auto* w = oWindow()) w->SetCapture();
        if (!oMirel->oCalInfo) {
            nRowDown = nAtRow;
            nColDown = nAtCol;
            lCaptured = true;
            nLastRow = nAtRow;
            aSelectedRow = {{nRowDown, nColDown}};
            oMirel->UnSelectCalInfo();
        } else {
            oMirel->SelectCalInfo();
            if (bOnMove) {
                // Held and moved, the appointment follows the pointer; its
                // bottom edge changes only its end.
                const TCalInfoRef& item = oMirel->oCalInfo;
                TItemDrag d;
                d.oItem = item;
                d.oView = this;
                d.lResize = item->nBottom() - nRow <= 5 && item->nBottom() - item->nTop() > 10;
                d.nRowDown = nRow;
                d.nColDown = nCol;
                d.nPressRow = RowAtY(nRow);
                d.dDay = item->dStart;
                d.nStart = item->nStart;
                d.nEnd = item->nEnd;
                oMirel->oDrag = d;
            }
        }
    } else if (hit.nKind == kHitDayNames) {
        nColDown = hit.nValue;
        oMirel->UnSelectCalInfo();  // the day is about to be selected instead
    } else if (hit.nKind == kHitBand) {
        // The band: a whole-day appointment is selected, a press beside the
        // bars selects none. Whole days are not dragged.
        if (oMirel->oCalInfo)
            oMirel->SelectCalInfo();
        else
            oMirel->UnSelectCalInfo();
    }
}

void TMirel::MouseMoveView(int nRow, int nCol, int) {
    if (oMirel->oDrag) {
        if (DragTo(nRow, nCol)) Refresh();
        return;
    }
    CheckOverPrev(nRow, nCol);
    const THit hit = HitTest(nRow, nCol);
    // Past any edge of the grid the range stops at the grid's first or last row.
    if (lCaptured) nAtRow = RowAtY(nRow);
    // The selection follows the pointer itself, not the next paint: a release
    // before that paint keeps the range the user dragged.
    FollowDrag();
    if (hit.nKind == kHitGrid && lCaptured) Refresh();
}

void TMirel::FollowDrag() {
    if (!lCaptured) return;
    aSelectedRow.clear();
    const int from = ClampRow(std::min(nAtRow, nRowDown));
    const int to = ClampRow(std::max(nAtRow, nRowDown));
    for (int r = from; r <= to; ++r) aSelectedRow.push_back({r, nColDown});
}

void TMirel::ClearRange() {
    aSelectedRow.clear();
    nRowDown = 0;
    nColDown = 0;
}

bool TMirel::RangeUnder(const THit& hit) const {
    if (aSelectedRow.empty()) return false;
    const int col = aSelectedRow.front()[1];
    if (hit.nKind == kHitGrid) {
        const TCell at{nAtRow, nAtCol};
        return std::find(aSelectedRow.begin(), aSelectedRow.end(), at) != aSelectedRow.end();
    }
    // A day's name stands for the day when the whole day is selected.
    return hit.nKind == kHitDayNames && hit.nValue == col && aSelectedRow.front()[0] == 1 &&
           aSelectedRow.back()[0] == nRowCount;
}

void TMirel::CheckOverPrev(int nRow, int nCol) {
    const bool band = 15 < nRow && nRow < 37;
    if (band && 15 < nCol && nCol < 37) {
        lOverPrev = true;
        lOverNext = false;
    } else if (band && 40 < nCol && nCol < 62) {
        lOverNext = true;
        lOverPrev = false;
    } else {
        lOverPrev = lOverNext = false;
    }
    Refresh();
}

void TMirel::LButtonUpView(int nRow, int nCol, int) {
    const int b = lOverPrev ? 1 : lOverNext ? 2 : 0;
    if (auto* w = oWindow()) w->ReleaseCapture();
    if (oMirel->oDrag) {
        DragTo(nRow, nCol, false);
        const TItemDrag d = *oMirel->oDrag;
        oMirel->oDrag.reset();
        if (d.lMoving || d.lCancelled) {
            const TCalInfoRef& item = d.oItem;
            const bool changed =
                d.dDay != item->dStart || d.nStart != item->nStart || d.nEnd != item->nEnd;
            // Released outside the window, or where it was: nothing changes.
            if (d.lMoving && !d.lCancelled && d.lInside && changed && bOnMove &&
                bOnMove(this, item, d.dDay, d.nStart, d.nEnd)) {
                item->dStart = item->dEnd = d.dDay;
                item->nStart = d.nStart;
                item->nEnd = d.nEnd;
            }
            // Saved or not, the boxes show the items as they are now.
            if (oMirel->oView == this) BuildDates();
            Refresh();
            DragEnded();
            return;
        }
        // Never moved: the usual click on an appointment.
    }
    const bool rangeDrag = lCaptured;
    if (lCaptured) {
        HitTest(nRow, nCol);
        nAtRow = RowAtY(nRow);
        FollowDrag();  // the release point ends the range
    }
    lCaptured = false;
    if (b == nBtnPushed && b != 0) {
        if (b == 1)
            GoPrev();
        else
            GoNext();
        Refresh();
        if (rangeDrag) DragEnded();
        return;
    }
    const THit hit = HitTest(nRow, nCol);
    // Without an anchor (an item was pressed) the day is the one under the pointer.
    const int c0 = nColDown > 0 ? nColDown : nAtCol;
    // The upper row's start to the lower row's end, inside the grid.
    const int tStart = GetTimeFromRow(ClampRow(std::min(nRowDown, nAtRow)));
    const int tEnd = GetTimeFromRow(ClampRow(std::max(nRowDown, nAtRow)) + 1);
    if (hit.nKind == kHitGrid) {
        if (bSelected)
            bSelected(nRow, nCol, this, GetFirstDateWeek() + c0 - 1,
                      GetFirstDateWeek() + nAtCol - 1, tStart, tEnd);
    } else if (hit.nKind == kHitDayNames) {
        aSelectedRow.clear();
        for (int r = 1; r <= nRowCount; ++r) aSelectedRow.push_back({r, nColDown});
        Refresh();
    }
    Refresh();
    if (rangeDrag) DragEnded();
}
