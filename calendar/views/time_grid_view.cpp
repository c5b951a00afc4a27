#include "calendar/views/time_grid_view.h"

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
    SpreadCalInfo();
}
