#include "calendar/views/time_grid_view.h"

#include <algorithm>

#include "toolkit/control.h"

namespace {
constexpr int kPixelsPerNotch = 40;
}

TTimeGridView::TTimeGridView(TMirel* oMirel, int nDays) : TMirel(oMirel) {
    nLeftLabelWidth = 50;
    nLeftMargin = 0;
    nRowHeight = 24;
    nDNameHeight = 25;
    lAmPm = false;
    aGradCellSelected = SolidGradient(RGB(0, 0, 100));
    dDateSelected = Date();
    nVirtualTop = 0;
    this->nDays = nDays;
    lCaptured = false;
    nRowDown = nColDown = nAtRow = nAtCol = 0;
    aSelectedRow.clear();
}

double TTimeGridView::GridHeight() const {
    return nRowCount * nRowHeight;
}

void TTimeGridView::LButtonDown(int nRow, int nCol, int nKeyFlags) {
    LButtonDownView(nRow, nCol, nKeyFlags);
}

void TTimeGridView::LButtonUp(int nRow, int nCol, int nKeyFlags) {
    LButtonUpView(nRow, nCol, nKeyFlags);
}

void TTimeGridView::LDblClick(int nRow, int nCol, int) {
    const THit hit = HitTest(nRow, nCol);
    if (hit.nKind == kHitBand && bOnOpen) {
        // The band: the whole-day appointment, or a new one for the day.
        if (const TCalInfoRef item = oMirel->oCalInfo) {
            oMirel->SelectCalInfo();
            Refresh();
            bOnOpen(nRow, nCol, this, item->dStart, item->dEnd, item->nStart, item->nEnd);
            return;
        }
        oMirel->UnSelectCalInfo();
        ClearRange();
        const Date d = GetFirstDateWeek() + hit.nValue - 1;
        Refresh();
        bOnOpen(nRow, nCol, this, d, d, 0, 2400);
        return;
    }
    if (hit.nKind != kHitGrid || !bOnOpen) return;
    if (const TCalInfoRef item = oMirel->oCalInfo) {
        oMirel->SelectCalInfo();
        Refresh();
        bOnOpen(nRow, nCol, this, item->dStart, item->dEnd, item->nStart, item->nEnd);
        return;
    }
    oMirel->UnSelectCalInfo();
    // The first click made its slot the selection; a range selected before
    // that click, under the pointer, is what the double click opens.
    const TCell at{nAtRow, nAtCol};
    if (std::find(aRangeBeforePress.begin(), aRangeBeforePress.end(), at) !=
        aRangeBeforePress.end())
        aSelectedRow = aRangeBeforePress;
    else if (!RangeUnder(hit))
        aSelectedRow = {at};
    const Date d = GetFirstDateWeek() + aSelectedRow.front()[1] - 1;
    const int tStart = GetTimeFromRow(aSelectedRow.front()[0]);
    const int tEnd = GetTimeFromRow(aSelectedRow.back()[0] + 1);
    Refresh();
    bOnOpen(nRow, nCol, this, d, d, tStart, tEnd);
}

void TTimeGridView::RButtonUp(int nRow, int nCol, int) {
    TMirel* c = oMirel;
    TMirel* v = this;
    if (!v->bRSelected) return;
    // What lies under the pointer now decides. Without a selected item there
    // or a selected range there, the request carries no dates and no times:
    // the owner then offers nothing about an appointment.
    const THit hit = v->HitTest(nRow, nCol);
    Date dFrom, dTo;
    int tStart = 0, tEnd = 0;
    // An appointment under the pointer that is not selected becomes the
    // selection, so that the menu is about it.
    const bool onItem = hit.nKind == kHitGrid || hit.nKind == kHitBand;
    if (onItem && c->oCalInfo && c->oCalInfo != c->oCalInfoSelected) {
        c->SelectCalInfo();
        v->ClearRange();
    }
    // Beside the bars of the band: a new whole-day appointment on that day.
    if (hit.nKind == kHitBand && !c->oCalInfo) {
        c->UnSelectCalInfo();
        v->ClearRange();
        const Date d = v->GetFirstDateWeek() + hit.nValue - 1;
        v->bRSelected(nRow, nCol, v, d, d, 0, 2400);
        Refresh();
        return;
    }
    if (const TCalInfoRef sel = c->oCalInfoSelected) {
        // An item that has left the store (deleted, reloaded) is never offered.
        auto it = c->hCalInfo.find(sel->nID);
        const bool stored = it != c->hCalInfo.end() && it->second == sel;
        if (stored && onItem && c->oCalInfo == sel) {
            dFrom = sel->dStart;
            dTo = sel->dEnd;
            tStart = sel->nStart;
            tEnd = sel->nEnd;
        }
    } else if (v->RangeUnder(hit)) {
        const int col = v->aSelectedRow.front()[1];
        dFrom = dTo = v->GetFirstDateWeek() + col - 1;
        tStart = v->GetTimeFromRow(v->aSelectedRow.front()[0]);
        tEnd = v->GetTimeFromRow(v->aSelectedRow.back()[0] + 1);
    }
    v->bRSelected(nRow, nCol, v, dFrom, dTo, tStart, tEnd);
    Refresh();
}

void TTimeGridView::MouseMove(int nRow, int nCol, int nKeyFlags) {
    MouseMoveView(nRow, nCol, nKeyFlags);
}

void TTimeGridView::MouseWheel(int, int nDelta, int, int) {
    if (!lSBVisible) return;
    // A turn the other way starts afresh rather than first undoing the rest.
    if ((nDelta > 0 && nWheelRest_ < 0) || (nDelta < 0 && nWheelRest_ > 0)) nWheelRest_ = 0;
    nWheelRest_ += nDelta * kPixelsPerNotch;
    const int pixels = nWheelRest_ / WHEEL_DELTA;
    nWheelRest_ -= pixels * WHEEL_DELTA;
    // Positive turns away from the user: earlier hours.
    if (pixels != 0) VScrollSkip(-pixels);
}

void TTimeGridView::Resize(int, int, int) {
    PlaceBand();
    SpreadCalInfo();
}
