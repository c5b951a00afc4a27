/*
 * Implements the seven-day time-grid view: stepping the selected day by whole weeks, keeping the
 * day and month views' dates in step, and painting the grid, header strip and title. StepWeek
 * moves dDateSelected and recomputes dStart and dEnd from the first date of its week. StepView
 * builds on it: it moves the month view, calls the caller's bOnNext or bOnPrev, then makes the
 * week view current again through the control. Paint works in layers: background and selection
 * under the grid lines, then appointments, the now line and the drag outline, then the fixed top
 * area, header and band over them, and arrows and title last.
 */
#include "calendar/views/week_view.h"

#include "calendar/views/day_view.h"
#include "calendar/views/month_view.h"
#include "calendar/views/time_grid.h"
#include "toolkit/dc.h"

TWeekView::TWeekView(TMirel* oMirel) : TTimeGridView(oMirel, 7) {}

bool TWeekView::IsKindOf(std::string_view c) const {
    return c == "TWEEKVIEW" || TMirel::IsKindOf(c);
}

Date TWeekView::GoNextWeek() {
    return StepWeek(7);
}

Date TWeekView::GoPrevWeek() {
    return StepWeek(-7);
}

// An empty selected day stays empty, since adding days to the empty date keeps it empty.
Date TWeekView::StepWeek(int nDays) {
    dDateSelected = dDateSelected + nDays;
    dStart = GetFirstDateWeek(dDateSelected);
    // The shown week is seven days, from the first date of the week through six days later.
    dEnd = dStart + 6;
    return dDateSelected;
}

void TWeekView::StepView(int nDirection, TMirel* oCaller) {
    // Any direction that is not positive, zero included, goes a week back.
    const Date d = nDirection > 0 ? GoNextWeek() : GoPrevWeek();
    oMirel->oMonthView->SetDate(d);
    const auto& callback = nDirection > 0 ? oCaller->bOnNext : oCaller->bOnPrev;
    if (callback) callback(oCaller, d);
    oMirel->SetWeekView();
}

void TWeekView::MakeCurrent() {
    oMirel->SetWeekView();
}

// An absent date empties the selected day here and in the day view. The month view receives the
// optional as it came, so it keeps the month it shows.
void TWeekView::SetDate(std::optional<Date> d) {
    dDateSelected = d.value_or(Date());
    oMirel->oDayView->dDateSelected = dDateSelected;
    oMirel->oMonthView->SetDate(d);
}

// --------------------------------------------------------------- painting

namespace {

// Three forms: a span across a year gives two LongDate texts; across a month only, the first month
// and day, then the last date in full; within one month, one month name, both days and the year.
std::string WeekTitle(const Date& first, const Date& last) {
    char buf[96];
    if (first.month() != last.month() && first.year() != last.year()) {
        return LongDate(first) + " - " + LongDate(last);
    }
    if (first.month() != last.month()) {
        std::snprintf(buf, sizeof buf, "%s %02u - ", MonthName(first).c_str(), first.day());
        return buf + LongDate(last);
    }
    std::snprintf(buf, sizeof buf, "%s %02u - %02u, %5d", MonthName(first).c_str(), first.day(),
                  last.day(), last.year());
    return buf;
}

}  // namespace

void TWeekView::Paint(TDC& hDC) {
    const int gh = int(GridHeight());
    const int gw = int(GridWidth());
    // Integer division leaves up to nDays - 1 pixels at the right edge; PaintHeader gives them to
    // the last column.
    const int cw = gw / nDays;
    const int top = nTopMargin - nVirtualTop;
    const int left = nLeftMargin + nLeftLabelWidth;
    const int bottom = gh + nTopMargin - nVirtualTop;
    const int right = gw + left;

    FillClient(hDC);
    hDC.FrameBox(top, left, bottom, right, nColorGrid);
    hDC.GradientFill(top + 1, left + 1, bottom - 1, right, aGradCellNormal);
    // Whole cells, under the lines.
    for (const TCell& cell : SelectedCells(*this)) {
        const TBox r = GetCoorFromPos(cell[0], cell[1]);
        hDC.GradientFill(int(r.top), int(r.left), int(r.bottom) + 1, int(r.right),
                         aGradCellSelected);
    }
    const TFontRef oldFont = hDC.SelectFont(oFont);
    const int oldColor = hDC.SetTextColor(nClrText);
    PaintHorzLinesWithLeftLabels(hDC);
    // Six inner lines separate the seven columns; the frame drawn above supplies the outer edges.
    for (int i = 1; i < 7; ++i)
        Line(hDC, nTopMargin - nDNameHeight, left + i * cw, gh + nTopMargin, left + i * cw,
             nColorGrid);
    PaintCalInfo(hDC);
    PaintNowLine(hDC);
    PaintDragOutline(hDC);
    // The top area is filled after the items, so any grid part scrolled up into it is covered
    // before the header and band are drawn.
    hDC.GradientFill(0, 0, nTopMargin, right + 1, aGradCellNormal);
    hDC.FrameBox(BandTop() - nDNameHeight, left, BandTop(), right, nColorGrid);
    for (int i = 1; i < 7; ++i)
        Line(hDC, BandTop() - nDNameHeight, left + i * cw, BandTop(), left + i * cw, nColorGrid);
    PaintHeader(hDC);
    PaintBand(hDC);
    hDC.SetTextColor(oldColor);
    hDC.SelectFont(oldFont);
    PaintArrows(hDC);
    PaintTitle(hDC, WeekTitle(GetFirstDateWeek(), GetLastDateWeek()));
}

void TWeekView::PaintHeader(TDC& hDC) {
    const Date first = GetFirstDateWeek();
    const Date today = Now().dDay;
    const int gw = int(GridWidth());
    const int cw = gw / 7;
    // With a grid width of 705, cw is 100 and rem is 5, so the last header cell ends 104 pixels
    // after its left edge.
    const int rem = gw % 7;
    const int top = BandTop() - nDNameHeight;
    const int bottom = BandTop();
    const int flags = DT_SINGLELINE | DT_CENTER | DT_VCENTER;
    for (int i = 0; i < 7; ++i) {
        const Date d = first + i;
        const int left = i * cw + nLeftMargin + nLeftLabelWidth + 1;
        const int right = left + cw - 1 + (i == 6 ? rem : 0);
        hDC.GradientFill(std::max(1, top + 1), left, bottom - 1, right,
                         d == today ? aGradHeaderCelDay : aGradHeaderCel);
        std::string name = WeekdayName(d);
        // Names are shortened in cells under 100 pixels wide and left out at 60 pixels or less;
        // the day number is always drawn.
        if (cw - 1 < 100) name = Short(name);
        const int oldColor = hDC.SetTextColor(nClrText);
        if (cw - 1 > 60) hDC.DrawTextTransparent(name, TRect{top, left, bottom, right}, flags);
        const TFontRef oldFont = hDC.SelectFont(oFontHeader);
        char number[8];
        std::snprintf(number, sizeof number, "%2u", d.day());
        // The rectangle is only as wide as the number in the header font, so centring keeps the
        // number at the cell's left edge.
        hDC.DrawTextTransparent(
            number, TRect{top, left, bottom, left + hDC.GetTextWidth(number, oFontHeader)}, flags);
        hDC.SelectFont(oldFont);
        PaintOutsideCount(hDC, *this, d, TRect{top, left, bottom, right});
        // The selected day's frame starts one pixel left of the fill, so that it covers the column
        // line.
        if (d == dDateSelected) hDC.FrameBox(top, left - 1, bottom, right, nColorGridToday);
        hDC.SetTextColor(oldColor);
    }
}
