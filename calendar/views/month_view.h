#pragma once

#include "calendar/mirel.h"

// Times of a new appointment made on dDay in the month view: the next whole
// working hour (8:00 to 17:00 starts) when dDay is today, 8:00 otherwise;
// one hour long.
std::pair<int, int> NewAppointmentTimes(Date dDay, const TNow& now);

// A month as five or six week rows of seven day cells. A view of the control,
// not a window. Its layout index keeps one list per day, under slot key 0 of
// hDays.
class TMonthView : public TMirel {
public:
    explicit TMonthView(TMirel* oMirel);

    bool IsKindOf(std::string_view cClass) const override;

    // Shows the month of dDate; an empty date keeps the month shown.
    void SetDate(std::optional<Date> dDate) override;
    void SetLabels();
    void BuildDates() override;
    void Resize(int nSizeType, int nWidth, int nHeight) override;

    // The month view's cell of week row nRow, column nCol: by corner and size.
    TCellRect GetCoorFromPos(int nRow, int nCol) const;
    // {week row, column} under the pointer (y, x); 0 outside the day cells.
    TCell GetPosition(int nRow, int nCol) const;
    TCell GetPosFromDate(Date dDate) const;
    Date GetDateFromPos(int nWeekRow, int nColumn) const;
    Date GoNextMonth() const;
    Date GoPrevMonth() const;
    double CellWidth() const;  // INT(GridWidth / 7)
    double RowHeight() const;  // INT((GridHeight - nTopMargin) / nWks)

    void LButtonDown(int nRow, int nCol, int nKeyFlags) override;
    void LButtonUp(int nRow, int nCol, int nKeyFlags) override;
    void MouseMove(int nRow, int nCol, int nKeyFlags) override;
    void LDblClick(int nRow, int nCol, int nKeyFlags) override;
    void CheckScroll() override;
    // Moves today's frame to today's cell (after midnight).
    void FollowToday();
    // One month back (-1) or on (+1), as the arrows do; with lKeepDay (Page Up,
    // Page Down) the selected day of the month stays, cut to the month's length.
    void StepMonth(int nDirection, bool lKeepDay = false);
    // Boxes of the day that do not fit its cell, and where its "+N more" is
    // drawn ({top, left, bottom, right}, at the right of the day's strip;
    // "+N" alone where the strip is too narrow for the words).
    int HiddenCount(Date dDay) const;
    TBox MoreBox(int nWeekRow, int nColumn) const;
    std::string MoreText(int nWeekRow, int nColumn) const;
    // Small cells list their appointments as lines of subjects rather than
    // boxes with times.
    bool Compact() const;
    TCalInfoRef ItemAt(int nRow, int nCol) const override;
    // A notch of the wheel is a month: away from the user the month before.
    void MouseWheel(int nKeys, int nDelta, int nXPos, int nYPos) override;
    // On an appointment's box: bRSelected with its day and times, after
    // selecting it; elsewhere in a day's cell: bRSelected with that day and
    // the times of NewAppointmentTimes, nothing selected (a new appointment);
    // outside the cells nothing.
    void RButtonUp(int nRow, int nCol, int nKeyFlags) override;

    // Switched off in the month view.
    int CheckChildren(const TCalInfoRef&) override { return 0; }
    std::string GetStrInterval(int) const override { return {}; }
    THit HitTest(int, int) override { return {}; }
    void MoveCalInfo(double) override {}
    void SetInterval(std::optional<int>) override {}

    void Paint(TDC& hDC) override;
    void PaintCell(TDC& hDC, int nRow, int nCol, const TCellRect& aCell);
    void PaintHeader(TDC& hDC);
    void PaintCalInfo(TDC& hDC) override;

    int nInfoHeight = 20;

protected:
    // No scroll bar while it is current; its boxes are laid out once the
    // owner has loaded the items.
    void Entering() override { CheckScroll(); }
    void Entered() override { BuildDates(); }
    void MakeCurrent() override;
    // A month back or on, keeping the day of the month.
    void PageKey(int nDirection) override { StepMonth(nDirection, true); }
    // Enter on a day opens it, as a double click does.
    bool OpenRange() override;
    // The selected day moves; across the month's end the month follows.
    void MoveSelection(int nKey) override;
    void NewDay() override { FollowToday(); }

private:
    void PlaceItems(bool lFirstPlace);
    // The text of a day's strip: the day, with its month on the 1st and in
    // the grid's first cell when it lies in another month.
    std::string CellLabel(int nWeekRow, int nColumn) const;
    // An appointment held with the button: the day under the pointer.
    void DragToCell(int nRow, int nCol);
    void PaintDragCell(TDC& hDC);
    std::map<int, int> hHidden_;  // day key -> boxes that do not fit
    TCell aMorePressed_{0, 0};    // the cell whose "+N" the button went down on
    int nWheelRest_ = 0;
};
