// Window events of the control, and the mouse handling that the day and week
// views share: range selection, item selection, header clicks and arrows.
#include <algorithm>

#include "calendar/mirel.h"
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
    if (oCalInfo) oCalInfo->lSelected = false;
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
    if (oView && oView != this) oView->LDblClick(nRow, nCol, nKeyFlags);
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
    if (!oView || oView == this) return;
    TMirel* v = oView;
    if (v == oMonthView) {
        v->RButtonUp(nRow, nCol, nKeyFlags);
        return;
    }
    if (!v->bRSelected) return;
    Date dFrom, dTo;
    int tStart = 0, tEnd = 0;
    if (v->nRowDown > 0 && !oCalInfoSelected) {
        dFrom = v->GetFirstDateWeek() + v->nColDown - 1;
        dTo = v->GetFirstDateWeek() + v->nAtCol - 1;
        if (!v->aSelectedRow.empty()) {
            tStart = v->GetTimeFromRow(v->aSelectedRow.front()[0]);
            tEnd = v->GetTimeFromRow(v->aSelectedRow.back()[0] + 1);
        }
    } else if (oCalInfoSelected && oCalInfo == oCalInfoSelected) {
        // An item that has left the store (deleted, reloaded) is never offered.
        auto it = hCalInfo.find(oCalInfoSelected->nID);
        if (it == hCalInfo.end() || it->second != oCalInfoSelected) return;
        dFrom = oCalInfoSelected->dStart;
        dTo = oCalInfoSelected->dEnd;
        tStart = oCalInfoSelected->nStart;
        tEnd = oCalInfoSelected->nEnd;
    } else {
        return;
    }
    v->bRSelected(nRow, nCol, v, dFrom, dTo, tStart, tEnd);
    Refresh();
}

// ------------------------------------------------ day and week views

void TMirel::LButtonDownView(int nRow, int nCol, int) {
    nBtnPushed = lOverPrev ? 1 : lOverNext ? 2 : 0;
    aSelectedRow.clear();
    if (nBtnPushed != 0) return;
    const THit hit = HitTest(nRow, nCol);
    if (hit.nKind == 3) {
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
        }
    } else if (hit.nKind == 1) {
        nColDown = hit.nValue;
    }
}

void TMirel::MouseMoveView(int nRow, int nCol, int) {
    CheckOverPrev(nRow, nCol);
    const THit hit = HitTest(nRow, nCol);
    // The selection follows the pointer itself, not the next paint: a release
    // before that paint keeps the range the user dragged.
    FollowDrag();
    if (hit.nKind == 3 && lCaptured) Refresh();
}

void TMirel::FollowDrag() {
    if (!lCaptured) return;
    aSelectedRow.clear();
    const int from = std::min(nAtRow, nRowDown);
    const int to = std::max(nAtRow, nRowDown);
    for (int r = from; r <= to; ++r) aSelectedRow.push_back({r, nColDown});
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
    if (lCaptured) {
        HitTest(nRow, nCol);
        FollowDrag();  // the release point ends the range
    }
    lCaptured = false;
    if (b == nBtnPushed && b != 0) {
        if (b == 1)
            GoPrev();
        else
            GoNext();
        Refresh();
        return;
    }
    const int c0 = nColDown;
    const THit hit = HitTest(nRow, nCol);
    int tStart, tEnd;
    if (nRowDown > nAtRow) {
        tStart = GetTimeFromRow(nAtRow);
        tEnd = GetTimeFromRow(nRowDown + 1);
    } else {
        tStart = GetTimeFromRow(nRowDown);
        tEnd = GetTimeFromRow(nAtRow + 1);
    }
    if (hit.nKind == 3) {
        if (bSelected)
            bSelected(nRow, nCol, this, GetFirstDateWeek() + c0 - 1,
                      GetFirstDateWeek() + nAtCol - 1, tStart, tEnd);
    } else if (hit.nKind == 1) {
        aSelectedRow.clear();
        for (int r = 1; r <= nRowCount; ++r) aSelectedRow.push_back({r, nColDown});
        Refresh();
    }
    Refresh();
}
