/*
 * Forwards every paint, mouse, key, resize and leave event of the Qt-side window to its TMirel,
 * which hands them on to the current view. Painting goes into a buffer that covers the whole
 * window.
 */
#include "calendar/mirel_window.h"

#include "calendar/mirel.h"

// Starts at 600 by 600 and takes its owner's brush when the parent is a TWindow.
TMirelWindow::TMirelWindow(TMirel* oMirel, QWidget* parent) : TControl(parent), oMirel_(oMirel) {
    setGeometry(0, 0, 600, 600);
    if (auto* owner = dynamic_cast<TWindow*>(parent)) SetBrush(owner->oBrush());
}

// A TWindow parent takes it as its client; any other parent only lends its current rectangle.
void TMirelWindow::BecomeClient() {
    if (auto* owner = dynamic_cast<TWindow*>(parentWidget()))
        owner->SetClient(this);
    else if (parentWidget())
        setGeometry(parentWidget()->rect());
    show();
    raise();
}

int TMirelWindow::Paint() {
    TDC& dc = BeginBuffer();
    oMirel_->Paint(dc);
    EndBuffer();
    return 0;
}

int TMirelWindow::EraseBkGnd(TDC&) {
    return 0;  // the paint covers the whole window
}

void TMirelWindow::LButtonDown(int r, int c, int k) {
    oMirel_->LButtonDown(r, c, k);
}

void TMirelWindow::LButtonUp(int r, int c, int k) {
    oMirel_->LButtonUp(r, c, k);
}

void TMirelWindow::RButtonUp(int r, int c, int k) {
    oMirel_->RButtonUp(r, c, k);
}

void TMirelWindow::LDblClick(int r, int c, int k) {
    oMirel_->LDblClick(r, c, k);
}

void TMirelWindow::MouseMove(int r, int c, int k) {
    oMirel_->MouseMove(r, c, k);
}

void TMirelWindow::MouseWheel(int nKeys, int nDelta, int x, int y) {
    oMirel_->MouseWheel(nKeys, nDelta, x, y);
}

// The control rescrolls its view before the base class handles the new size.
void TMirelWindow::Resize(int nSizeType, int w, int h) {
    oMirel_->Resize(nSizeType, w, h);
    TControl::Resize(nSizeType, w, h);
}

void TMirelWindow::KeyDown(int nKey, int nFlags) {
    oMirel_->KeyDown(nKey, nFlags);
}

std::string TMirelWindow::ToolTip(int nRow, int nCol) {
    return oMirel_->ToolTip(nRow, nCol);
}

void TMirelWindow::leaveEvent(QEvent* event) {
    oMirel_->MouseLeave();
    TControl::leaveEvent(event);
}
