#pragma once

#include "calendar/mirel.h"

// Seven days side by side, each a column of time slots. A view of the
// control, not a window.
class TWeekView : public TMirel {
public:
    explicit TWeekView(TMirel* oMirel);

    bool IsKindOf(std::string_view cClass) const override;

    // Sunday-based whatever the first weekday: the first Sunday after
    // dDateSelected / the Sunday a week before the one on or before it.
    Date GoNextWeek();
    Date GoPrevWeek();
    double GridHeight() const override;
    // Sets the selected day here and in the day view, and moves the month view.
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
