/*
 * Shows a month as a grid of five or six week rows of seven days, beginning on the weekday given
 * by MIREL_SETFIRSTDATE. SetDate works out the first and last grid days, the selected cell and
 * today's cell. BuildDates then groups the window's appointments by day, and PlaceItems lays them
 * out as boxes inside their cells, counting those with no room for a "+N" link. The press, move
 * and release handlers share aDateSelected, nBtnPushed, aMorePressed_ and the drag record in
 * oMirel->oDrag. Paint draws the grid, labels, cells, header and boxes in that order.
 */
#include "calendar/views/month_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "calendar/mirel_window.h"
#include "calendar/month_layout.h"
#include "calendar/names.h"
#include "calendar/views/day_view.h"
#include "calendar/views/week_view.h"
#include "toolkit/control.h"
#include "toolkit/dc.h"

namespace {
constexpr int WHEEL_DELTA_MONTH = WHEEL_DELTA;
constexpr int kFirstWorkingHour = 8;
constexpr int kStartDistance = 4;  // pixels the pointer moves before a press becomes a drag
const int kDropColor = RGB(235, 137, 0);
}  // namespace

// Gives the times of a new appointment as HHMM values: 8:00 to 9:00, or on today the next full
// hour, held between 8 and 23. At nTime 1435 it gives 1500 to 1600; at 2330 the hour 24 is held at
// 23, giving 2300 to 2400.
std::pair<int, int> NewAppointmentTimes(Date dDay, const TNow& now) {
    int hour = kFirstWorkingHour;
    if (dDay == now.dDay) hour = std::clamp(now.nTime / 100 + 1, kFirstWorkingHour, 23);
    return {hour * 100, (hour + 1) * 100};
}

TMonthView::TMonthView(TMirel* oMirel) : TMirel(oMirel) {
    nInfoHeight = 20;
    nDays = 7;
    SetDate(oMirel->dDate);
    nStartHour = 0;
    nEndHour = 24;
    nVirtualTop = 0;
}

bool TMonthView::IsKindOf(std::string_view c) const {
    return c == "TMONTHVIEW" || TMirel::IsKindOf(c);
}

// An empty or unset date leaves the view as it is.
void TMonthView::SetDate(std::optional<Date> d) {
    if (!d || d->isEmpty()) return;
    dDate = *d;
    const int f = MIREL_SETFIRSTDATE() + 1;
    const Date first = Date::fromYmd(dDate.year(), dDate.month(), 1);
    // Steps back from the 1st to the nearest earlier day of weekday f, so column 1 is always that
    // weekday. With the 1st on weekday 3 and f equal to 1, (3 - 1 + 7) % 7 goes back 2 days.
    dStart = first - (first.weekday() - f + 7) % 7;
    dEnd = dStart + 34;
    nWks = 5;
    // Five weeks end at dStart + 34; if the day after that is still in the month, a sixth row is
    // added. A 31-day month whose 1st falls in column 7 needs 6 + 31 = 37 cells, so it gets six
    // rows.
    if ((dEnd + 1).month() == dDate.month() && (dEnd + 1).year() == dDate.year()) {
        dEnd += 7;
        nWks = 6;
    }
    // The selection keeps the day passed in, because it is set before dDate may be replaced by
    // today below.
    dDateSelected = dDate;
    const Date today = Now().dDay;
    // Within today's month, dDate becomes today and its cell is kept for the today frame; in any
    // other month aTodayPos is {0, 0}, which matches no cell.
    if (dDate.month() == today.month() && dDate.year() == today.year()) {
        dDate = today;
        aTodayPos = GetPosFromDate(today);
    } else {
        aTodayPos = {0, 0};
    }
    aDateSelected = GetPosFromDate(dDateSelected);
    SetLabels();
    // The week and day views get the same dDate, but this is skipped while the week view does not
    // exist yet.
    if (oMirel->oWeekView) {
        oMirel->oWeekView->dDate = dDate;
        oMirel->oDayView->dDate = dDate;
    }
}

namespace {
std::string ShortMonthDay(Date d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s %2u", Short(MonthName(d)).c_str(), d.day());
    return buf;
}
}  // namespace

// Builds one label per week row, such as "Jan 29 - Feb  4" when the week crosses a month, or
// otherwise "Feb  5 - 11".
void TMonthView::SetLabels() {
    aLabelText.clear();
    for (int r = 1; r <= nWks; ++r) {
        const Date a = dStart + 7 * (r - 1);
        const Date b = a + 6;
        if (a.month() != b.month()) {
            aLabelText.push_back(ShortMonthDay(a) + " - " + ShortMonthDay(b));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "%2u", b.day());
            aLabelText.push_back(ShortMonthDay(a) + " - " + buf);
        }
    }
}

// Whole pixels only; GetCoorFromPos gives the remainder of the division to the last column, and
// does the same for rows.
double TMonthView::CellWidth() const {
    return std::trunc(GridWidth() / 7);
}

double TMonthView::RowHeight() const {
    // max(1, nWks) keeps an unset week count from dividing by zero.
    return std::trunc((GridHeight() - nTopMargin) / std::max(1, nWks));
}

// Gives the box of the cell at a 1-based row and column. The last column takes the width left over
// by the truncated CellWidth, and the last row takes the leftover height: with a grid 705 wide,
// cells are 100 and column 7 is 99 + 5 = 104 wide. A cell is never lower than the day-name strip.
TCellRect TMonthView::GetCoorFromPos(int nRow, int nCol) const {
    const double gw = GridWidth();
    const double cw = CellWidth();
    const double body = GridHeight() - nTopMargin;
    const double rh = RowHeight();
    const double top = nTopMargin + 1 + rh * (nRow - 1);
    const double left = nLeftLabelWidth + cw * (nCol - 1) + 3;
    const double width = cw - 1 + (nCol == 7 ? std::fmod(gw, 7) : 0);
    const double height =
        std::max(rh - 2, double(nDNameHeight)) + (nRow == nWks ? std::fmod(body, nWks) : 0);
    return {top, left, width, height};
}

// Here nRow and nCol are pixel y and x. Points in the top margin or the label area give 0 for that
// coordinate, and points past the grid are held to the last row or to column 7.
TCell TMonthView::GetPosition(int nRow, int nCol) const {
    const int left = nLeftMargin + nLeftLabelWidth;
    const int col =
        nCol <= left ? 0
                     : std::min(int(std::trunc((nCol - left) / std::max(1.0, CellWidth()))) + 1, 7);
    const int row =
        nRow <= nTopMargin
            ? 0
            : std::min(int(std::trunc((nRow - nTopMargin) / std::max(1.0, RowHeight()))) + 1, nWks);
    return {row, col};
}

// Day n of the grid, counting from 0 at dStart, lies at row n / 7 + 1 and column n % 7 + 1, so n
// equal to 9 gives row 2, column 3. Days outside the grid give {0, 0}.
TCell TMonthView::GetPosFromDate(Date d) const {
    if (d.isEmpty() || d < dStart || d > dEnd) return {0, 0};
    const int n = d - dStart;
    return {n / 7 + 1, n % 7 + 1};
}

// There is no range check: a row or column of 0 gives a day before the cell's own, so row 1,
// column 0 is dStart - 1.
Date TMonthView::GetDateFromPos(int nWeekRow, int nColumn) const {
    return dStart + (nWeekRow - 1) * 7 + nColumn - 1;
}

// Always gives the 1st of the next month; December steps to January of the next year.
Date TMonthView::GoNextMonth() const {
    int y = dDate.year();
    unsigned m = dDate.month() + 1;
    if (m > 12) {
        m = 1;
        ++y;
    }
    return Date::fromYmd(y, m, 1);
}

// Keeps the day of the month, cut to the earlier month's length: from March 31 it counts down from
// 31 until February has that day. January's month 0 becomes December of the year before, and if no
// day is valid the empty Date() is returned.
Date TMonthView::GoPrevMonth() const {
    int y = dDate.year();
    unsigned m = dDate.month() - 1;
    if (m < 1) {
        m = 12;
        --y;
    }
    for (unsigned d = dDate.day(); d >= 1; --d) {
        const Date r = Date::fromYmd(y, m, d);
        if (r) return r;
    }
    return Date();
}

// -------------------------------------------------------------- layout

void TMonthView::BuildDates() {
    // Only appointments that start inside the grid's days are kept, and all of them go into slot 0
    // of their day.
    hDays = {};
    for (const auto& [id, item] : oMirel->hCalInfo)
        if (dStart <= item->dStart && item->dStart <= dEnd)
            hDays[DayKey(item->dStart)][0].push_back(item);
    // The sort is stable by start time, so items with equal starts keep the order in which
    // hCalInfo gave them.
    for (auto& [day, daySlots] : hDays)
        for (auto& [slot, items] : daySlots)
            std::stable_sort(
                items.begin(), items.end(),
                [](const TCalInfoRef& a, const TCalInfoRef& b) { return a->nStart < b->nStart; });
    PlaceItems(true);
}

// On a resize the boxes already built are moved, not built again.
void TMonthView::Resize(int, int, int) {
    PlaceItems(false);
}

bool TMonthView::Compact() const {
    return IsCompactCell(CellWidth(), RowHeight());
}

void TMonthView::PlaceItems(bool lFirstPlace) {
    // With lFirstPlace each item's box is built; otherwise the existing boxes are moved and shown
    // or hidden again. Hidden counts start afresh on each call, add up over a day's slots, and
    // lines are taken as 13 pixels high when there is no font.
    hHidden_.clear();
    // Boxes of nInfoHeight one under the other; small cells take lines of
    // the font's height instead, so that they still list a few subjects.
    const TCellLines lines =
        CellLines(Compact(), oFont ? oFont->LineHeight() : 13, nDNameHeight, nInfoHeight);
    for (auto& [day, daySlots] : hDays) {
        for (auto& [slot, items] : daySlots) {
            if (items.empty()) continue;
            // All items of a slot share one day, so the first item's start gives the cell.
            const TCell pos = GetPosFromDate(items.front()->dStart);
            const TCellPlaces places =
                PlaceInCell(GetCoorFromPos(pos[0], pos[1]), items.size(), lines);
            if (places.nHidden > 0) hHidden_[day] += places.nHidden;
            for (size_t i = 0; i < items.size(); ++i) {
                TCalInfo& item = *items[i];
                const TCellRect& r = places.aPlaces[i];
                if (lFirstPlace)
                    item.BuildDates(r.top, r.left, r.width, r.height);
                else
                    item.Move(TTop(r.top), TLeft(r.left), TRight(r.Right()), TBottom(r.Bottom()));
                // Items that PlaceInCell has no room for are hidden, and a re-place shows again
                // those that fit now, for example after the view grows.
                if (!places.aShown[i])
                    item.Hide();
                else if (!lFirstPlace && !item.lVisible)
                    item.Show();
                if (!lFirstPlace) Refresh();
            }
        }
    }
}

int TMonthView::HiddenCount(Date d) const {
    auto it = hHidden_.find(DayKey(d));
    return it == hHidden_.end() ? 0 : it->second;
}

// Gives the day number, with the short month name in front on every 1st and on the grid's first
// cell when that cell falls in the month before, such as "Jan 29", " 5" or "Feb  1".
std::string TMonthView::CellLabel(int nWeekRow, int nColumn) const {
    const Date d = GetDateFromPos(nWeekRow, nColumn);
    const bool outside = d.month() != dDate.month() || d.year() != dDate.year();
    char text[32];
    if ((nWeekRow == 1 && nColumn == 1 && outside) || d.day() == 1)
        std::snprintf(text, sizeof text, "%s %2u", Short(MonthName(d)).c_str(), d.day());
    else
        std::snprintf(text, sizeof text, "%2u", d.day());
    return text;
}

// The room for the "+N" text is the cell width less the day label and a 12-pixel margin, and
// MoreLabel measures text with the header font. With no hidden items or no header font, it gets
// neither room nor a measure.
std::string TMonthView::MoreText(int nWeekRow, int nColumn) const {
    const int hidden = HiddenCount(GetDateFromPos(nWeekRow, nColumn));
    if (hidden == 0 || !oFontHeader) return MoreLabel(hidden, 0, {});
    const TCellRect cell = GetCoorFromPos(nWeekRow, nColumn);
    const int room = int(cell.width) - oFontHeader->TextWidth(CellLabel(nWeekRow, nColumn)) - 12;
    return MoreLabel(hidden, room, [&](const std::string& s) { return oFontHeader->TextWidth(s); });
}

// The width is the text width plus 4 pixels, or 0 when there is no text or no header font.
TBox TMonthView::MoreBox(int nWeekRow, int nColumn) const {
    const std::string text = MoreText(nWeekRow, nColumn);
    const double width = oFontHeader && !text.empty() ? oFontHeader->TextWidth(text) + 4 : 0;
    return MoreLabelBox(GetCoorFromPos(nWeekRow, nColumn), width, nDNameHeight);
}

// Here nRow and nCol are pixels. Returns the first visible item of that day, in slot and start
// order, whose box holds the point strictly; it returns null outside the cells and on days without
// items.
TCalInfoRef TMonthView::ItemAt(int nRow, int nCol) const {
    const TCell p = GetPosition(nRow, nCol);
    if (p[0] == 0 || p[1] == 0) return nullptr;
    auto day = hDays.find(DayKey(GetDateFromPos(p[0], p[1])));
    if (day == hDays.end()) return nullptr;
    for (const auto& [slot, items] : day->second)
        for (const auto& item : items)
            if (item->lVisible && item->aCoords.HoldsStrictly(nRow, nCol)) return item;
    return nullptr;
}

// Moves only the today frame, for example when the date has changed, and leaves the dates and the
// selection as they are.
void TMonthView::FollowToday() {
    const Date today = Now().dDay;
    aTodayPos = dDate.month() == today.month() && dDate.year() == today.year()
                    ? GetPosFromDate(today)
                    : TCell{0, 0};
}

void TMonthView::StepMonth(int nDirection, bool lKeepDay) {
    Date d = nDirection < 0 ? GoPrevMonth() : GoNextMonth();
    if (lKeepDay && d) {
        // The selected day of the month stays, cut to the month's length (31 -> 30).
        const Date first = Date::fromYmd(d.year(), d.month(), 1);
        // With no selected day the count starts from 1, so d stays on the 1st.
        for (unsigned day = dDateSelected ? dDateSelected.day() : 1; day >= 1; --day) {
            const Date r = Date::fromYmd(first.year(), first.month(), day);
            if (r) {
                d = r;
                break;
            }
        }
    }
    // SetDate sets dDateSelected to d again. The callbacks run after the grid has moved but before
    // BuildDates rebuilds the boxes for the new days.
    dDateSelected = d;
    SetDate(d);
    if (nDirection < 0 && bOnPrev) bOnPrev(this, d);
    if (nDirection > 0 && bOnNext) bOnNext(this, d);
    BuildDates();
    Refresh();
}

// A positive delta goes back a month and a negative one goes forward. A delta of two and a half
// notches steps two months and keeps half a notch for the next turn the same way.
void TMonthView::MouseWheel(int, int nDelta, int, int) {
    // A turn the other way starts afresh; small deltas add up to a notch.
    if ((nDelta > 0 && nWheelRest_ < 0) || (nDelta < 0 && nWheelRest_ > 0)) nWheelRest_ = 0;
    nWheelRest_ += nDelta;
    while (nWheelRest_ >= WHEEL_DELTA_MONTH) {
        nWheelRest_ -= WHEEL_DELTA_MONTH;
        StepMonth(-1);
    }
    while (nWheelRest_ <= -WHEEL_DELTA_MONTH) {
        nWheelRest_ += WHEEL_DELTA_MONTH;
        StepMonth(1);
    }
}

// Nothing happens without a bRSelected handler. On a box, that appointment is selected and passed
// on with its own days and times.
void TMonthView::RButtonUp(int nRow, int nCol, int) {
    const TCalInfoRef item = ItemAt(nRow, nCol);
    if (!bRSelected) return;
    if (!item) {
        // Beside the boxes of a day: a new appointment on that day, from 8:00.
        const TCell cell = GetPosition(nRow, nCol);
        // Outside the day cells, such as the labels or margins, nothing happens.
        if (cell[0] <= 0 || cell[1] <= 0) return;
        const Date d = GetDateFromPos(cell[0], cell[1]);
        const auto [from, to] = NewAppointmentTimes(d, Now());
        // The selection is cleared and repainted before the handler runs, and painted again after
        // it.
        oMirel->UnSelectCalInfo();
        Refresh();
        bRSelected(nRow, nCol, this, d, d, from, to);
        Refresh();
        return;
    }
    oMirel->oCalInfo = item;
    oMirel->SelectCalInfo();
    Refresh();
    bRSelected(nRow, nCol, this, item->dStart, item->dEnd, item->nStart, item->nEnd);
    Refresh();
}

void TMonthView::MakeCurrent() {
    oMirel->SetMonthView();
}

// Opening a range in the month view shows the day view, and it always reports success.
bool TMonthView::OpenRange() {
    oMirel->SetDayView();
    return true;
}

// Left and right step one day and up steps a week back; any other key steps a week forward.
void TMonthView::MoveSelection(int nKey) {
    const int step = nKey == VK_LEFT ? -1 : nKey == VK_RIGHT ? 1 : nKey == VK_UP ? -7 : 7;
    const Date d = dDateSelected + step;
    const bool sameMonth = d.month() == dDate.month() && d.year() == dDate.year();
    SetDate(d);
    if (sameMonth) {
        // Still this month: only the selected cell moves.
        if (bSelected) bSelected(0, 0, this, d, d, 0, 0);
        return;
    }
    // When the step leaves the month, SetDate has already moved the grid and the month view is
    // made current again.
    oMirel->SetMonthView();
}

// The month grid has no scrolling: the bar is cleared and marked hidden.
void TMonthView::CheckScroll() {
    SetScrollBar(0, 0, 0, 0);
    lSBVisible = false;
}

// --------------------------------------------------------------- mouse

void TMonthView::MouseMove(int nRow, int nCol, int) {
    // While this view owns a drag, moves only steer the drag.
    if (oMirel->oDrag && oMirel->oDrag->oView == this) {
        DragToCell(nRow, nCol);
        return;
    }
    const TCell p = GetPosition(nRow, nCol);
    nAtRow = p[0];
    nAtCol = p[1];
    // Over the week labels only the week row is noted, and nothing is repainted.
    if (p[0] > 0 && p[1] == 0) {
        nWeek = p[0];
        return;
    }
    nWeek = 0;
    CheckOverPrev(nRow, nCol);
    Refresh();
}

// Here nRow and nCol are pixels. A press outside the day cells still looks up a day, but that
// day's boxes are not under the pointer.
void TMonthView::LButtonDown(int nRow, int nCol, int) {
    aDateSelected = GetPosition(nRow, nCol);
    // Records which arrow was pressed (1 for previous, 2 for next, 0 for none); LButtonUp steps
    // only when the release is on the same one.
    nBtnPushed = lOverPrev ? 1 : lOverNext ? 2 : 0;
    aMorePressed_ = {0, 0};
    // A press on a day's "+N" text is remembered so that the release can open that day.
    if (aDateSelected[0] > 0 && aDateSelected[1] > 0 &&
        HiddenCount(GetDateFromPos(aDateSelected[0], aDateSelected[1])) > 0 &&
        MoreBox(aDateSelected[0], aDateSelected[1]).Holds(nRow, nCol))
        aMorePressed_ = aDateSelected;
    auto day = hDays.find(DayKey(GetDateFromPos(aDateSelected[0], aDateSelected[1])));
    bool onBox = false;
    // Where boxes overlap, every one holding the point is marked selected and the last one becomes
    // oCalInfo. A hit on a hidden box neither selects nor clears the selection.
    if (day != hDays.end()) {
        for (auto& [slot, items] : day->second) {
            for (const auto& item : items) {
                if (item->aCoords.HoldsStrictly(nRow, nCol)) {
                    item->lSelected = true;
                    oMirel->oCalInfo = item;
                    onBox = true;
                }
            }
        }
    }
    // The box pressed is the selected appointment (Enter, Delete); a press
    // beside the boxes selects none.
    if (onBox && oMirel->oCalInfo->lVisible) {
        oMirel->SelectCalInfo();
        // A drag starts only when a bOnMove handler exists. The record holds the pressed point and
        // the item's day and times, and the capture keeps moves and the release coming to this
        // window.
        if (bOnMove) {
            // Held and moved, it goes to the day under the pointer, at its times.
            const TCalInfoRef& item = oMirel->oCalInfo;
            TItemDrag d;
            d.oItem = item;
            d.oView = this;
            d.nRowDown = nRow;
            d.nColDown = nCol;
            d.dDay = item->dStart;
            d.nStart = item->nStart;
            d.nEnd = item->nEnd;
            oMirel->oDrag = d;
            if (auto* w = oWindow()) w->SetCapture();
        }
    } else if (!onBox) {
        oMirel->UnSelectCalInfo();
    }
}

// Moves shorter than kStartDistance pixels along both axes are ignored, so a click does not become
// a move. Once moving, dDay follows the cell under the pointer; leaving the cells clears lInside
// but keeps the last dDay.
void TMonthView::DragToCell(int nRow, int nCol) {
    TItemDrag& d = *oMirel->oDrag;
    if (d.lCancelled) return;
    if (!d.lMoving) {
        if (std::abs(nRow - d.nRowDown) < kStartDistance &&
            std::abs(nCol - d.nColDown) < kStartDistance)
            return;
        d.lMoving = true;
    }
    // Only the day cells take it: over the labels, the title or outside the
    // window the release changes nothing.
    const int left = nLeftMargin + nLeftLabelWidth;
    const TCell p = GetPosition(nRow, nCol);
    // nWidth() and nHeight() keep the point inside the view as well as inside the grid.
    d.lInside = p[0] > 0 && p[1] > 0 && nCol < left + GridWidth() && nRow < GridHeight() &&
                nCol < nWidth() && nRow < nHeight();
    if (d.lInside) d.dDay = GetDateFromPos(p[0], p[1]);
    Refresh();
}

// Draws a two-pixel frame in kDropColor just inside the target cell. This happens only while this
// view's drag is moving, is not cancelled and is over a cell of the grid.
void TMonthView::PaintDragCell(TDC& hDC) {
    if (!oMirel->oDrag || oMirel->oDrag->oView != this) return;
    const TItemDrag& d = *oMirel->oDrag;
    if (!d.lMoving || d.lCancelled || !d.lInside) return;
    const TCell p = GetPosFromDate(d.dDay);
    if (p[0] == 0) return;
    const TCellRect cell = GetCoorFromPos(p[0], p[1]);
    const int top = int(cell.top), left = int(cell.left);
    const int bottom = int(cell.Bottom()) - 1, right = int(cell.Right()) - 1;
    hDC.FrameBox(top, left, bottom, right, kDropColor);
    hDC.FrameBox(top + 1, left + 1, bottom - 1, right - 1, kDropColor);
}

// For a drag of this view, the capture is released and the last position applied before the record
// is copied and cleared, so the handlers below see no drag in progress.
void TMonthView::LButtonUp(int nRow, int nCol, int) {
    if (oMirel->oDrag && oMirel->oDrag->oView == this) {
        if (auto* w = oWindow()) w->ReleaseCapture();
        DragToCell(nRow, nCol);
        const TItemDrag d = *oMirel->oDrag;
        oMirel->oDrag.reset();
        if (d.lMoving || d.lCancelled) {
            // The day is written only when a move ended inside a cell on another day and bOnMove
            // accepts it; the start and end then both become that day.
            const TCalInfoRef& item = d.oItem;
            // The same write as a drag in the day and week views: the day
            // changes, the times stay. Outside the cells nothing changes.
            if (d.lMoving && !d.lCancelled && d.lInside && d.dDay != item->dStart && bOnMove &&
                bOnMove(this, item, d.dDay, item->nStart, item->nEnd))
                item->dStart = item->dEnd = d.dDay;
            // The boxes are rebuilt only if the month view is still the one shown.
            if (oMirel->oView == this) BuildDates();
            Refresh();
            DragEnded();
            return;
        }
        // Never moved: the usual click on an appointment.
    }
    const int b = lOverPrev ? 1 : lOverNext ? 2 : 0;
    // The "+N" press is cleared on every release. It counts only when the release is in the same
    // cell and inside the "+N" text.
    const TCell more = std::exchange(aMorePressed_, TCell{0, 0});
    if (more[0] > 0 && GetPosition(nRow, nCol) == more &&
        MoreBox(more[0], more[1]).Holds(nRow, nCol)) {
        // "+N": the day with all its appointments.
        dDateSelected = GetDateFromPos(more[0], more[1]);
        if (bSelected) bSelected(nRow, nCol, this, dDateSelected, dDateSelected, 0, 0);
        oMirel->SetDayView(dDateSelected);
        return;
    }
    // A plain click in a day cell, away from the arrows, selects that day.
    if (aDateSelected[0] > 0 && aDateSelected[1] > 0 && b == 0) {
        dDateSelected = GetDateFromPos(aDateSelected[0], aDateSelected[1]);
        if (bSelected) bSelected(nRow, nCol, this, dDateSelected, dDateSelected, 0, 0);
    } else if (nWeek > 0 && lLeftLabel) {
        // On a week label aDateSelected has column 0, whose date is the day before the row's first
        // day, so adding 1 gives that first day; for row 2 this is dStart + 6 + 1 = dStart + 7.
        const Date d = GetDateFromPos(aDateSelected[0], aDateSelected[1]) + 1;
        const int week = nWeek;
        dDateSelected = d;
        if (oMirel->oWeekView) {
            oMirel->SetWeekView(d);
            // The week view, now current, gets the same selected day.
            oMirel->oView->dDateSelected = d;
        }
        if (bSelectedWeek) bSelectedWeek(this, week, d);
    } else if (b == nBtnPushed && b != 0) {
        // A release on the arrow that was pressed steps a month.
        StepMonth(b == 1 ? -1 : 1);
    }
}

// Without a bOnOpen handler, both the appointment branch and the new-appointment branch are
// skipped and the day view opens.
void TMonthView::LDblClick(int nRow, int nCol, int nKeyFlags) {
    // On an arrow the second click of a double click is one more press on it,
    // so its release steps again; only elsewhere does it open the day.
    CheckOverPrev(nRow, nCol);
    if (lOverPrev || lOverNext) {
        LButtonDown(nRow, nCol, nKeyFlags);
        return;
    }
    // On an appointment's box: that appointment.
    if (const TCalInfoRef item = ItemAt(nRow, nCol); item && bOnOpen) {
        oMirel->oCalInfo = item;
        oMirel->SelectCalInfo();
        bOnOpen(nRow, nCol, this, item->dStart, item->dEnd, item->nStart, item->nEnd);
        return;
    }
    // Beside the boxes of a day: a new appointment on it. The day's strip
    // (its number) opens the day.
    const TCell p = GetPosition(nRow, nCol);
    // This applies only below the day's number strip; a double click on the strip itself, or
    // outside the cells, falls through to the day view.
    if (p[0] > 0 && p[1] > 0 && bOnOpen && nRow >= GetCoorFromPos(p[0], p[1]).top + nDNameHeight) {
        const Date d = GetDateFromPos(p[0], p[1]);
        const auto [from, to] = NewAppointmentTimes(d, Now());
        oMirel->UnSelectCalInfo();
        Refresh();
        bOnOpen(nRow, nCol, this, d, d, from, to);
        return;
    }
    oMirel->SetDayView();
}

// ------------------------------------------------------------ painting

void TMonthView::Paint(TDC& hDC) {
    const int gw = int(GridWidth());
    const int gh = int(GridHeight());
    const int cw = int(CellWidth());
    const int rh = int(RowHeight());
    const int left = nLeftMargin + nLeftLabelWidth;

    FillClient(hDC);
    hDC.FrameBox(nTopMargin, left, gh, gw + left, nColorGrid);
    // The vertical lines start nDNameHeight above the grid, so they also divide the weekday names.
    for (int i = 1; i < 7; ++i)
        Line(hDC, nTopMargin - nDNameHeight, left + i * cw, gh, left + i * cw, nColorGrid);
    // Draws a line at the foot of the first row's day-number strip.
    Line(hDC, nTopMargin + nDNameHeight, left, nTopMargin + nDNameHeight, gw + left, nColorGrid);
    for (int i = 1; i < nWks; ++i)
        Line(hDC, nTopMargin + i * rh, left, nTopMargin + i * rh, gw + left, nColorGrid);

    if (lLeftLabel) {
        const TFontRef oldFont = hDC.SelectFont(oFontLabel);
        // Only rows that have a label text are drawn, so a label list shorter than nWks leaves
        // some rows bare.
        for (int r = 1; r <= nWks && r <= int(aLabelText.size()); ++r) {
            const TCellRect cell = GetCoorFromPos(r, 1);
            const int top = int(cell.top) + nDNameHeight;
            const int bottom = int(cell.Bottom());
            const int l = nLeftMargin;
            const int rr = nLeftMargin + nLeftLabelWidth;
            hDC.GradientFill(top, l, bottom, rr, aGradCellSelected);
            hDC.FrameBox(top, l, bottom, rr, nColorGrid);
            const std::string& text = aLabelText[r - 1];
            const int tw = hDC.GetTextWidth(text, oFontLabel);
            const int th = hDC.GetTextHeight();
            // The text stays inside the label's frame; a label too short for it
            // shows its beginning, read upwards from the label's foot.
            hDC.SetClipRect(TRect{top + 1, l + 1, bottom - 1, rr - 1});
            const int flags = DT_SINGLELINE | DT_CENTER | DT_NOCLIP;
            if (tw <= bottom - top - 4)
                hDC.DrawTextTransparent(text, TRect{top, l, bottom + tw + th, rr + tw - th},
                                        flags | DT_VCENTER);
            else
                hDC.DrawTextTransparent(text, TRect{bottom - 3, l, bottom + th, rr + tw - th},
                                        flags | DT_TOP);
            hDC.RemoveClip();
        }
        hDC.SelectFont(oldFont);
    }
    // Cells after the labels: today's frame reaches over the label's edge.
    for (int r = 1; r <= nWks; ++r)
        for (int c = 1; c <= 7; ++c) PaintCell(hDC, r, c, GetCoorFromPos(r, c));
    PaintHeader(hDC);
    PaintArrows(hDC);
    char title[64];
    // The title is the full month name followed by the year, padded to five places.
    std::snprintf(title, sizeof title, "%s %5d", MonthName(dDate).c_str(), dDate.year());
    PaintTitle(hDC, title);
    // The boxes and the drop frame come last, over the cells.
    PaintCalInfo(hDC);
    PaintDragCell(hDC);
}

// The number strip is one pixel short of nDNameHeight, and the body below it is filled by the rule
// that follows.
void TMonthView::PaintCell(TDC& hDC, int nRow, int nCol, const TCellRect& a) {
    const int top = int(a.top), left = int(a.left), width = int(a.width), height = int(a.height);
    const TRect body{top + nDNameHeight, left, top + height, left + width};
    const TRect strip{top, left, top + nDNameHeight - 1, left + width};
    const Date d = GetDateFromPos(nRow, nCol);
    const TCell here{nRow, nCol};

    // The selected cell wins, then days outside dDate's month; every other day gets the normal
    // gradient.
    const TGradient& fill = here == aDateSelected ? aGradCellSelected
                            : d.month() != dDate.month() || d.year() != dDate.year()
                                ? aGradDifMonth
                                : aGradCellNormal;
    hDC.GradientFill(body.top, body.left, body.bottom, body.right, fill);
    // Today's frame starts one pixel above and to the left of the strip, over the cell's edge.
    if (here == aTodayPos) {
        hDC.FrameBox(strip.top - 1, strip.left - 1, body.bottom, body.right, nColorGridToday);
        hDC.GradientFill(strip.top, strip.left, strip.bottom, strip.right, aGradHeaderCelDay);
    } else {
        hDC.GradientFill(strip.top, strip.left, strip.bottom, strip.right, aGradHeaderCel);
    }
    const TFontRef oldFont = hDC.SelectFont(oFontHeader);
    hDC.DrawTextTransparent(CellLabel(nRow, nCol), strip, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    // The "+N" text is drawn right-aligned in its box only when MoreText is not empty.
    if (const std::string moreText = MoreText(nRow, nCol); !moreText.empty()) {
        const TBox more = MoreBox(nRow, nCol);
        hDC.DrawTextTransparent(
            moreText, TRect{int(more.top), int(more.left), int(more.bottom), int(more.right)},
            DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
    hDC.SelectFont(oldFont);
}

// The weekday names come from the week of dDate, with day i of that week over column i + 1. With a
// cell width under 100 pixels, a name is cut to three letters.
void TMonthView::PaintHeader(TDC& hDC) {
    const Date first = GetFirstDateWeek(dDate);
    for (int i = 0; i < 7; ++i) {
        const TCellRect cell = GetCoorFromPos(1, i + 1);
        const int left = int(cell.left);
        const int width = int(cell.width);
        std::string name = WeekdayName(first + i);
        if (width < 100) name = Short(name);
        const int oldColor = hDC.SetTextColor(nClrText);
        hDC.DrawTextTransparent(name,
                                TRect{nTopMargin - nDNameHeight, left, nTopMargin, left + width},
                                DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        hDC.SetTextColor(oldColor);
    }
}

// Only items with lCreated set are painted.
void TMonthView::PaintCalInfo(TDC& hDC) {
    for (auto& [day, daySlots] : hDays)
        for (auto& [slot, items] : daySlots)
            for (auto& item : items)
                if (item->lCreated) item->Paint(hDC);
}
