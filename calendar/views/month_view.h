#pragma once

#include "calendar/mirel.h"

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

    // The month view's cell: {top, left, width, height} of week row nRow, column nCol.
    TBox GetCoorFromPos(int nRow, int nCol) const override;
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

    // Switched off in the month view.
    int CheckChildren(const TCalInfoRef&) override { return 0; }
    std::string GetStrInterval(int) const override { return {}; }
    THit HitTest(int, int) override { return {}; }
    void MoveCalInfo(double) override {}
    void RButtonUp(int, int, int) override {}
    void MouseWheel(int, int, int, int) override {}
    void SetInterval(std::optional<int>) override {}

    void Paint(TDC& hDC) override;
    void PaintCell(TDC& hDC, int nRow, int nCol, const TBox& aCell);
    void PaintHeader(TDC& hDC);
    void PaintCalInfo(TDC& hDC) override;

    int nInfoHeight = 20;

private:
    void PlaceItems(bool lFirstPlace);
};
