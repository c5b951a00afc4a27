#pragma once

#include "calendar/views/time_grid_view.h"

// Seven days side by side, each a column of time slots. A view of the
// control, not a window.
class TWeekView : public TTimeGridView {
public:
    explicit TWeekView(TMirel* oMirel);

    bool IsKindOf(std::string_view cClass) const override;

    // Move the selected day a week on / back and show its week; return it.
    Date GoNextWeek();
    Date GoPrevWeek();
    // Sets the selected day here and in the day view, and moves the month view.
    void SetDate(std::optional<Date> dDate) override;

    void Paint(TDC& hDC) override;
    void PaintHeader(TDC& hDC);

protected:
    // A week on / back: bOnNext / bOnPrev, then the week view again.
    void StepView(int nDirection, TMirel* oCaller) override;
    void MakeCurrent() override;

private:
    Date StepWeek(int nDays);
};
