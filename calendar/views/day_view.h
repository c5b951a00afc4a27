#pragma once

#include "calendar/views/time_grid_view.h"

// One day as a column of time slots. A view of the control, not a window.
class TDayView : public TTimeGridView {
public:
    explicit TDayView(TMirel* oMirel);

    bool IsKindOf(std::string_view cClass) const override;

    Date GoNextDay();
    Date GoPrevDay();
    // Sets the day and keeps the month and week views in step.
    void SetDate(std::optional<Date> dDate) override;

    void Paint(TDC& hDC) override;
    void PaintHeader(TDC& hDC);

protected:
    // A day on / back: bOnNext / bOnPrev, then the day view again.
    void StepView(int nDirection, TMirel* oCaller) override;
    void MakeCurrent() override;
};
