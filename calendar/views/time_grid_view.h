#pragma once

#include "calendar/mirel.h"

// What the day and the week view share: one time grid of one or seven day
// columns, its height, and the mouse, wheel and size handling of the
// control's time-grid operations. Views of the control, not windows.
class TTimeGridView : public TMirel {
public:
    double GridHeight() const override;

    void LButtonDown(int nRow, int nCol, int nKeyFlags) override;
    void LButtonUp(int nRow, int nCol, int nKeyFlags) override;
    void MouseMove(int nRow, int nCol, int nKeyFlags) override;
    // The request for a context menu: about the appointment under the
    // pointer, the selected range there, or a new whole day in the band.
    void RButtonUp(int nRow, int nCol, int nKeyFlags) override;
    // On an appointment: bOnOpen for it; on an empty slot: bOnOpen for a new
    // appointment on the selected range under the pointer, or on that slot.
    void LDblClick(int nRow, int nCol, int nKeyFlags) override;
    // In proportion to the delta, one notch (WHEEL_DELTA) being 40 pixels,
    // and only while the bar shows. Small deltas add up: none is lost.
    void MouseWheel(int nKeys, int nDelta, int nXPos, int nYPos) override;
    // Spreads overlapping items over their day column; the sizes are not read.
    void Resize(int nSizeType, int nWidth, int nHeight) override;

protected:
    // Copies the control's settings, then gives the view its own.
    TTimeGridView(TMirel* oMirel, int nDays);

private:
    int nWheelRest_ = 0;  // wheel turn not yet scrolled, in pixels x WHEEL_DELTA
};
