/*
 * Shows one day as a single column of the time grid. GoNextDay and GoPrevDay move dDateSelected,
 * SetDate passes the day on to the month and week views, and StepView adds the caller's callback
 * and brings the day view back. Paint draws the grid, selection, items and overlays first, then
 * the header band over the top margin.
 */
#include "calendar/views/day_view.h"

#include "calendar/views/month_view.h"
#include "calendar/views/time_grid.h"
#include "calendar/views/week_view.h"
#include "toolkit/dc.h"

TDayView::TDayView(TMirel* oMirel) : TTimeGridView(oMirel, 1) {}

bool TDayView::IsKindOf(std::string_view c) const {
    return c == "TDAYVIEW" || TMirel::IsKindOf(c);
}

Date TDayView::GoNextDay() {
    return dDateSelected = dDateSelected + 1;
}

Date TDayView::GoPrevDay() {
    return dDateSelected = dDateSelected - 1;
}

// Any nDirection that is not positive steps back a day. The day is set, and the other views
// follow, before the caller's bOnNext or bOnPrev sees it; the day view is made current last.
void TDayView::StepView(int nDirection, TMirel* oCaller) {
    const Date d = nDirection > 0 ? GoNextDay() : GoPrevDay();
    SetDate(d);
    const auto& callback = nDirection > 0 ? oCaller->bOnNext : oCaller->bOnPrev;
    if (callback) callback(oCaller, d);
    oMirel->SetDayView();
}

void TDayView::MakeCurrent() {
    oMirel->SetDayView();
}

// An empty optional becomes Date() here, while the month view ignores an empty date and keeps its
// own.
void TDayView::SetDate(std::optional<Date> d) {
    dDateSelected = d.value_or(Date());
    oMirel->oMonthView->SetDate(d);
    oMirel->oWeekView->SetDate(d);
}

// --------------------------------------------------------------- painting

void TDayView::Paint(TDC& hDC) {
    const int gh = int(GridHeight());
    const int gw = int(GridWidth());
    // The grid's top moves up by nVirtualTop as the view is scrolled.
    const int top = nTopMargin - nVirtualTop;
    const int left = nLeftMargin + nLeftLabelWidth;
    const int bottom = gh + nTopMargin - nVirtualTop;
    const int right = gw + left;

    FillClient(hDC);
    hDC.FrameBox(top, left, bottom, right, nColorGrid);
    hDC.GradientFill(top + 1, left + 1, bottom - 1, right, aGradCellNormal);
    const TFontRef oldFont = hDC.SelectFont(oFont);
    const int oldColor = hDC.SetTextColor(nClrText);
    PaintHorzLinesWithLeftLabels(hDC);
    // Over the lines, but short of the line under each cell.
    for (const TCell& cell : SelectedCells(*this)) {
        const TBox r = GetCoorFromPos(cell[0], cell[1]);
        hDC.GradientFill(int(r.top), int(r.left), int(r.bottom), int(r.right), aGradCellSelected);
    }
    PaintCalInfo(hDC);
    PaintNowLine(hDC);
    PaintDragOutline(hDC);
    // Filled after the items, so anything scrolled above the grid is covered by the margin.
    hDC.GradientFill(0, 0, nTopMargin, right + 1, aGradCellNormal);
    hDC.FrameBox(BandTop() - nDNameHeight, left, BandTop(), right, nColorGrid);
    PaintHeader(hDC);
    PaintBand(hDC);
    hDC.SetTextColor(oldColor);
    hDC.SelectFont(oldFont);
    PaintArrows(hDC);
    PaintTitle(hDC, LongDate(GetFirstDateWeek()));
}

void TDayView::PaintHeader(TDC& hDC) {
    const Date d = GetFirstDateWeek();
    const int top = BandTop() - nDNameHeight;
    const int left = nLeftMargin + nLeftLabelWidth + 1;
    const int bottom = BandTop();
    const int right = left + int(GridWidth()) - 1;
    // Today's header gets its own gradient, and the fill never starts above y 1.
    hDC.GradientFill(std::max(1, top + 1), left, bottom - 1, right,
                     d == Now().dDay ? aGradHeaderCelDay : aGradHeaderCel);
    std::string name = WeekdayName(d);
    // Under 100 pixels the name is cut to three letters, and at 60 or less it is left out, leaving
    // only the number.
    if (right - left < 100) name = Short(name);
    const int oldColor = hDC.SetTextColor(nClrText);
    const int flags = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
    if (right - left > 60) hDC.DrawTextTransparent(name, TRect{top, left, bottom, right}, flags);
    const TFontRef oldFont = hDC.SelectFont(oFontHeader);
    char number[8];
    std::snprintf(number, sizeof number, "%2u", d.day());
    // The number's box is only as wide as its text, so although it is centred it sits at the
    // header's left edge; %2u pads single digits.
    hDC.DrawTextTransparent(
        number, TRect{top, left, bottom, left + hDC.GetTextWidth(number, oFontHeader)}, flags);
    hDC.SelectFont(oldFont);
    PaintOutsideCount(hDC, *this, d, TRect{top, left, bottom, right});
    hDC.SetTextColor(oldColor);
}
