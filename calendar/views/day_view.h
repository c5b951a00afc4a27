#pragma once

#include "calendar/mirel.h"

// One day as a column of time slots. A view of the control, not a window.
class TDayView : public TMirel {
public:
    explicit TDayView(TMirel* oMirel);

    bool IsKindOf(std::string_view cClass) const override;

    Date GoNextDay();
    Date GoPrevDay();
    double GridHeight() const override;
    // Sets the day and keeps the month and week views in step.
    void SetDate(std::optional<Date> dDate) override;

    void LButtonDown(int nRow, int nCol, int nKeyFlags) override;
    void LButtonUp(int nRow, int nCol, int nKeyFlags) override;
    void MouseMove(int nRow, int nCol, int nKeyFlags) override;
    void LDblClick(int, int, int) override {}
    void MouseWheel(int nKeys, int nDelta, int nXPos, int nYPos) override;
    void Resize(int nSizeType, int nWidth, int nHeight) override;

    void Paint(TDC& hDC) override;
    void PaintHeader(TDC& hDC);
};
