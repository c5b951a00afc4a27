// The control's interaction beyond the selection: the current-time line and
// the first scroll, "+N" in month cells, double clicks, keys, the month's
// wheel and right click, tooltips.
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QToolTip>
#include <string>
#include <vector>

#include "cal_fixture.h"

namespace {

// Monday of the week shown in most tests; kWed is the Wednesday two days later.
const Date kMon = Date::fromYmd(2012, 9, 3);
const Date kWed = kMon + 2;
// Colour of the current-time line; kOrange is the colour of the month view's today frame.
const int kNowRed = RGB(220, 40, 40);
const int kOrange = RGB(235, 137, 0);

// Unlike the drag test's helper, this returns the middle of the time's row as well as of its
// column, so clicks land inside the slot.
QPoint At(TMirel* v, Date day, int time) {
    const TPoint p = v->GetCoorFromTime(time, day);
    return QPoint(int(p[1] + v->ColumnWidth() / 2), int(p[0]) + v->nRowHeight / 2);
}

// One call of bOnOpen or bRSelected: the view it came from, the first and last date, and the start
// and end as hhmm.
struct Opened {
    TMirel* view;
    Date first, last;
    int start, end;
    bool operator==(const Opened&) const = default;
};

// ------------------------------------------------------------ current time

TEST(NowLine, SitsAtTheClockTimeInTodaysColumnAndMovesWithTheClock) {
    struct Case {
        const char* what;
        bool week;
        int startHour, minutes;
    };
    // A week from 0:00 with 30-minute rows, and a day from 2:00 with 15-minute rows. Both place
    // the line at the clock's 10:15.
    for (const Case& c : {Case{"week, 30-minute rows", true, 0, 30},
                          Case{"day from 2:00, 15-minute rows", false, 2, 15}}) {
        SCOPED_TRACE(c.what);
        Cal cal{700, 960};
        // FixClock returns a handle to the fixed time. Assigning through it and calling ClockTick
        // moves the control's "now".
        const auto now = cal.FixClock(kWed, 1015);
        if (c.week)
            cal.ShowWeek(kWed, c.startHour, 25, c.minutes);
        else
            cal.ShowDay(kWed, c.startHour, 19, c.minutes);
        TMirel* v = cal.m->oView;
        const int x = At(v, kWed, 0).x();
        const int y = int(v->GetCoorFromTime(1015, kWed)[0]);
        QImage img = cal.Shot();
        EXPECT_EQ(Pixel(img, x, y), kNowRed);
        // A short stroke is also drawn in the label column, 4 pixels left of the grid.
        EXPECT_EQ(Pixel(img, v->nLeftLabelWidth - 4, y), kNowRed);  // the stroke by the labels
        // The line is thin: 5 pixels above it the colour differs.
        EXPECT_NE(Pixel(img, x, y - 5), kNowRed);
        if (c.week) {
            EXPECT_NE(Pixel(img, At(v, kWed + 1, 0).x(), y), kNowRed);  // only today
        }

        *now = {kWed, 1045};
        // The line moves only on ClockTick. After it, the 10:15 position is clear and the line is
        // at 10:45.
        cal.m->ClockTick();
        img = cal.Shot();
        EXPECT_NE(Pixel(img, x, y), kNowRed);
        EXPECT_EQ(Pixel(img, x, int(v->GetCoorFromTime(1045, kWed)[0])), kNowRed);

        *now = {kWed + 7, 1045};  // another week or day: no line
        // The fixed date is a week later, outside the shown week or day, so no line is drawn
        // anywhere in kWed's column.
        cal.m->ClockTick();
        EXPECT_NE(Pixel(cal.Shot(), x, int(v->GetCoorFromTime(1045, kWed)[0])), kNowRed);
    }
}

TEST(NowLine, MidnightMovesTheMonthsTodayFrame) {
    Cal cal;
    const Date eleventh = Date::fromYmd(2012, 9, 11);
    // At 23:59 on Tuesday the 11th, today sits in row 3, column 2. The month grid starts with the
    // week of 27 August, so 3 September is row 2.
    const auto now = cal.FixClock(eleventh, 2359);
    cal.month()->SetDate(eleventh);
    EXPECT_EQ(cal.month()->aTodayPos, (TCell{3, 2}));
    *now = {eleventh + 1, 0};
    // The tick past midnight moves the today frame to Wednesday the 12th, row 3, column 3.
    cal.m->ClockTick();
    EXPECT_EQ(cal.month()->aTodayPos, (TCell{3, 3}));
    const TCellRect cell = cal.month()->GetCoorFromPos(3, 3);
    // One pixel left of the cell's left edge, the new today frame's orange border shows.
    EXPECT_EQ(Pixel(cal.Shot(), int(cell.left) - 1, int(cell.top) + 40), kOrange);
}

TEST(FirstScroll, ShowsTheMorningOrTheCurrentTime) {
    struct Case {
        const char* what;
        bool week;
        int height;
        TNow now;
        // A positive inSight means that time's row sits right at nTopMargin. expectTop checks
        // nVirtualTop directly, and -1 skips that check.
        int inSight;  // this time's row is the grid's first in sight; -1: only in sight
        int expectTop;
    };
    const std::vector<Case> cases = {
        {"day view, another day", false, 500, {kWed + 30, 1200}, 800, -1},
        {"week view, another week", true, 500, {kWed + 30, 1200}, 800, -1},
        {"today at 9:00: the morning shows it", true, 500, {kWed, 900}, 800, -1},
        {"today at 21:00: the evening", true, 500, {kWed, 2100}, -1, -1},
        {"a window that holds the whole grid", false, 960, {kWed + 30, 1200}, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cal cal{700, c.height};
        cal.FixClock(c.now.dDay, c.now.nTime);
        TMirel* v = c.week ? static_cast<TMirel*>(cal.week()) : cal.day();
        // Hours and interval are set before SetWeekView/SetDayView, because the first scroll is
        // computed when the view is shown.
        v->nStartHour = c.week ? 0 : 2;
        v->nEndHour = c.week ? 25 : 19;
        v->SetInterval(30);
        c.week ? cal.m->SetWeekView(kWed) : cal.m->SetDayView(kWed);
        if (c.inSight > 0) {
            EXPECT_EQ(v->GetCoorFromTime(c.inSight, kWed)[0], v->nTopMargin);
        }
        if (c.expectTop >= 0) {
            EXPECT_EQ(v->nVirtualTop, c.expectTop);
        }
        // When neither check applies, the current time only has to lie within the visible part of
        // the grid, below the top margin and a row above the bottom.
        if (c.inSight < 0 && c.expectTop < 0) {
            const double y = v->GetCoorFromTime(c.now.nTime, c.now.dDay)[0];
            EXPECT_GT(y, v->nTopMargin);
            EXPECT_LT(y, c.height - v->nRowHeight);
        }
        // A step to the next day or week keeps the user's scroll.
        v->VScrollSetPos(100);
        c.week ? cal.m->SetWeekView(kWed + 7) : cal.m->SetDayView(kWed + 1);
        if (c.expectTop < 0) {
            EXPECT_EQ(v->nVirtualTop, 100);
        }
    }
}

// ---------------------------------------------------------------- "+N"

struct MonthCells : ::testing::Test {
    // The 12th gets five 50-minute items from 8:00 to 12:50, and the 13th gets one. bOnOpen is
    // hooked on the day view to catch any open that follows the switch to it.
    Cal cal;  // 700 x 600: a day cell of September 2012 holds three boxes
    const Date twelfth = Date::fromYmd(2012, 9, 12);
    std::vector<Opened> opened;
    void SetUp() override {
        cal.month()->SetDate(kWed);
        for (int i = 0; i < 5; ++i) cal.Load(800 + 100 * i, 850 + 100 * i, twelfth, "s", i + 1);
        cal.Load(900, 1000, twelfth + 1, "alone", 9);
        cal.month()->BuildDates();
        cal.day()->bOnOpen = [this](int, int, TMirel* v, Date a, Date b, int s, int e) {
            opened.push_back({v, a, b, s, e});
        };
    }
    // Counts pixels with a red channel below 100, bounds inclusive. A nonzero count means text
    // such as "+2" is drawn in the box.
    int DarkPixels(const TBox& box) {
        const QImage img = cal.Shot();
        int n = 0;
        for (int y = int(box.top); y <= int(box.bottom); ++y)
            for (int x = int(box.left); x <= int(box.right); ++x) n += qRed(img.pixel(x, y)) < 100;
        return n;
    }
};

TEST_F(MonthCells, OverflowShowsPlusTheHiddenCountAndFollowsTheSize) {
    TMonthView* v = cal.month();
    // Five items with three boxes shown leave 2 hidden. Only three items of the 12th are marked
    // lVisible.
    EXPECT_EQ(v->HiddenCount(twelfth), 2);
    EXPECT_EQ(v->HiddenCount(twelfth + 1), 0);
    int shown = 0;
    for (const auto& [id, item] : cal.m->hCalInfo)
        shown += item->dStart == twelfth && item->lVisible;
    EXPECT_EQ(shown, 3);
    const TCell at = v->GetPosFromDate(twelfth);
    const TCell next = v->GetPosFromDate(twelfth + 1);
    EXPECT_GT(DarkPixels(v->MoreBox(at[0], at[1])), 0);
    EXPECT_EQ(DarkPixels(v->MoreBox(next[0], next[1])), 0);

    // At 800 pixels high a cell holds all five boxes, so the count drops to 0 and the "+N" box is
    // empty.
    cal.parent->resize(700, 800);  // room for all five
    QApplication::processEvents();
    EXPECT_EQ(v->HiddenCount(twelfth), 0);
    EXPECT_EQ(DarkPixels(v->MoreBox(at[0], at[1])), 0);
}

TEST_F(MonthCells, ClickOnPlusOpensTheDayAndItsSecondClickOpensNothing) {
    TMonthView* v = cal.month();
    const TCell at = v->GetPosFromDate(twelfth);
    const TBox more = v->MoreBox(at[0], at[1]);
    // 4 pixels inside the right edge and at mid-height, inside the "+N" box.
    const int x = int(more.right) - 4, y = int(more.top + more.bottom) / 2;
    cal.Click(x, y);
    EXPECT_EQ(cal.m->oView, cal.day());
    EXPECT_EQ(cal.day()->dDateSelected, twelfth);
    EXPECT_EQ(v->dDateSelected, twelfth);
    // The click has already switched to the day view. The second press of the double click and its
    // release must not open a new appointment there.
    cal.DoubleClick(x, y);  // the second click of a double click
    cal.Release(x, y);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(cal.m->oView, cal.day());
}

TEST_F(MonthCells, TheSameSpotWithoutOverflowSelectsTheDay) {
    TMonthView* v = cal.month();
    // The same spot in the 13th's cell, which has one item and no "+N". The click stays in the
    // month view and selects that day.
    const TCell at = v->GetPosFromDate(twelfth + 1);
    const TBox more = v->MoreBox(at[0], at[1]);
    cal.Click(int(more.right) - 4, int(more.top + more.bottom) / 2);
    EXPECT_EQ(cal.m->oView, v);
    EXPECT_EQ(v->dDateSelected, twelfth + 1);
}

// --------------------------------------------------------- double clicks

TEST(DoubleClick, OpensTheSlotTheRangeOrTheAppointment) {
    Cal cal{700, 960};
    std::vector<Opened> opened;
    cal.week()->bOnOpen = [&](int, int, TMirel* v, Date a, Date b, int s, int e) {
        opened.push_back({v, a, b, s, e});
    };
    cal.ShowWeek(kWed);
    TWeekView* w = cal.week();
    cal.Load(1000, 1100, kWed, "item", 7);
    w->BuildDates();
    const TCalInfoRef item = cal.m->hCalInfo.begin()->second;
    // Simulates a real double click: a click, the double-click event, then the release.
    auto twice = [&](QPoint p) {
        cal.Click(p.x(), p.y());
        cal.DoubleClick(p.x(), p.y());
        cal.Release(p.x(), p.y());
    };

    twice(At(w, kWed, 900));
    ASSERT_EQ(opened.size(), 1u);
    // An empty slot opens as its single 30-minute row, 9:00–9:30, with nothing selected.
    EXPECT_EQ(opened.back(), (Opened{w, kWed, kWed, 900, 930}));
    EXPECT_EQ(cal.m->oCalInfoSelected, nullptr);

    twice(At(w, kWed, 1015));
    ASSERT_EQ(opened.size(), 2u);
    // A double click on the item opens its own times and selects it.
    EXPECT_EQ(opened.back(), (Opened{w, kWed, kWed, 1000, 1100}));
    EXPECT_EQ(cal.m->oCalInfoSelected, item);

    // A range dragged over 12:00 to 13:59, then a double click inside it.
    const QPoint a = At(w, kWed + 1, 1200), b = At(w, kWed + 1, 1330);
    cal.Press(a.x(), a.y());
    cal.Move(b.x(), b.y());
    cal.Release(b.x(), b.y());
    twice(At(w, kWed + 1, 1300));
    ASSERT_EQ(opened.size(), 3u);
    // The range's end is the end of the row under the release. The 13:30 row ends at 14:00, and
    // the double click inside keeps the whole range.
    EXPECT_EQ(opened.back(), (Opened{w, kWed + 1, kWed + 1, 1200, 1400}));
    EXPECT_EQ(cal.m->oCalInfoSelected, nullptr);
}

TEST(DoubleClick, InTheMonthABoxOpensItsAppointmentTheCellANewOneAndTheStripItsDay) {
    Cal cal;
    std::vector<Opened> opened;
    TMonthView* v = cal.month();
    v->bOnOpen = [&](int, int, TMirel* w, Date a, Date b, int s, int e) {
        opened.push_back({w, a, b, s, e});
    };
    v->SetDate(kWed);
    cal.Load(930, 1000, kWed, "box", 3);
    v->BuildDates();
    const TCalInfoRef item = cal.m->hCalInfo.begin()->second;
    // The middle of the item's box in the month cell.
    const int x = int(item->nLeft() + item->nRight()) / 2,
              y = int(item->nTop() + item->nBottom()) / 2;
    cal.Click(x, y);
    cal.DoubleClick(x, y);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (Opened{v, kWed, kWed, 930, 1000}));
    EXPECT_EQ(cal.m->oCalInfoSelected, item);
    EXPECT_EQ(cal.m->oView, v);

    // Beside the boxes of Tuesday the 4th: a new appointment at 8:00, nothing selected.
    const TCellRect cell = v->GetCoorFromPos(2, 2);
    cal.Click(int(cell.left) + 20, int(cell.top + cell.height) - 10);
    cal.DoubleClick(int(cell.left) + 20, int(cell.top + cell.height) - 10);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], (Opened{v, kWed - 1, kWed - 1, 800, 900}));
    EXPECT_EQ(cal.m->oCalInfoSelected, nullptr);
    EXPECT_EQ(cal.m->oView, v);
    // Its day number opens the day.
    cal.Click(int(cell.left) + 40, int(cell.top) + 8);
    cal.DoubleClick(int(cell.left) + 40, int(cell.top) + 8);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(cal.m->oView, cal.day());
    EXPECT_EQ(cal.day()->dDateSelected, kWed - 1);
}

// ------------------------------------------------------------------ keys

TEST(Keys, DriveTheViewsAndTheDates) {
    struct Case {
        const char* what;
        // Each case builds a new control with the clock fixed at 2012-09-20. The month view is set
        // to kWed first, then the start view is shown.
        char from;  // 'W' week, 'M' month, 'D' day of Wednesday 2012-09-05
        std::vector<Qt::Key> keys;
        char view;
        Date selected;
        Date first;  // the view's first date
    };
    const Date today = Date::fromYmd(2012, 9, 20);
    const Date sept1 = Date::fromYmd(2012, 9, 1);
    const Date aug27 = Date::fromYmd(2012, 8, 27);
    // For example, three Lefts from Wednesday reach Sunday the 2nd, so the week moves back to the
    // one starting 27 August. Home jumps to the 20th in the week starting the 17th.
    const std::vector<Case> cases = {
        {"week: right", 'W', {Qt::Key_Right}, 'W', kWed + 1, kMon},
        {"week: left past Monday",
         'W',
         {Qt::Key_Left, Qt::Key_Left, Qt::Key_Left},
         'W',
         kMon - 1,
         aug27},
        {"week: page down", 'W', {Qt::Key_PageDown}, 'W', kWed + 7, kMon + 7},
        {"week: page up", 'W', {Qt::Key_PageUp}, 'W', kWed - 7, aug27},
        {"week: home", 'W', {Qt::Key_Home}, 'W', today, Date::fromYmd(2012, 9, 17)},
        {"week: D", 'W', {Qt::Key_Right, Qt::Key_D}, 'D', kWed + 1, kWed + 1},
        {"week: M", 'W', {Qt::Key_M}, 'M', kWed, aug27},
        {"month: right and down", 'M', {Qt::Key_Right, Qt::Key_Down}, 'M', kWed + 8, aug27},
        {"month: up into August", 'M', {Qt::Key_Up}, 'M', kWed - 7, Date::fromYmd(2012, 7, 30)},
        // Page keys keep the day of the month.
        {"month: page down",
         'M',
         {Qt::Key_PageDown},
         'M',
         Date::fromYmd(2012, 10, 5),
         Date::fromYmd(2012, 10, 1)},
        {"month: page up and down", 'M', {Qt::Key_PageUp, Qt::Key_PageDown}, 'M', kWed, aug27},
        {"month: home", 'M', {Qt::Key_Home}, 'M', today, aug27},
        {"month: W", 'M', {Qt::Key_W}, 'W', kWed, kMon},
        {"day: right", 'D', {Qt::Key_Right}, 'D', kWed + 1, kWed + 1},
        {"day: page up", 'D', {Qt::Key_PageUp}, 'D', kWed - 1, kWed - 1},
        {"day: W", 'D', {Qt::Key_W}, 'W', kWed, kMon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cal cal{700, 960};
        cal.FixClock(today, 1000);
        cal.month()->SetDate(kWed);
        if (c.from == 'W') cal.ShowWeek(kWed);
        if (c.from == 'D') cal.ShowDay(kWed);
        // For 'M' the month view was already set to kWed above, so switching to it starts from
        // Wednesday the 5th.
        if (c.from == 'M') cal.m->SetMonthView();
        for (Qt::Key k : c.keys) cal.Key(k);
        TMirel* v = cal.m->oView;
        TMirel* want = c.view == 'W'   ? static_cast<TMirel*>(cal.week())
                       : c.view == 'D' ? static_cast<TMirel*>(cal.day())
                                       : cal.month();
        EXPECT_EQ(v, want);
        EXPECT_EQ(v->dDateSelected, c.selected);
        EXPECT_EQ(v->dStart, c.first);
    }
    (void)sept1;
}

TEST(Keys, UpAndDownMoveTheSlotAndEnterAndDeleteActOnTheSelection) {
    Cal cal{700, 960};
    std::vector<Opened> opened;
    std::vector<int> deleted;
    bool answer = false;
    int asked = 0;
    TDayView* d = cal.day();
    d->bOnOpen = [&](int, int, TMirel* v, Date a, Date b, int s, int e) {
        opened.push_back({v, a, b, s, e});
    };
    d->bOnDelete = [&](TMirel*, int nIdx) { deleted.push_back(nIdx); };
    d->bConfirmDelete = [&](TMirel*, const TCalInfoRef&) {
        ++asked;
        return answer;
    };
    cal.ShowDay(kWed);
    // With no slot selected, Down selects the first row in sight, row 1 of column 1.
    cal.Key(Qt::Key_Down);  // no slot yet: the first one in sight
    EXPECT_EQ(d->aSelectedRow, (std::vector<TCell>{{1, 1}}));
    cal.Key(Qt::Key_Down);
    cal.Key(Qt::Key_Down);
    cal.Key(Qt::Key_Up);
    EXPECT_EQ(d->aSelectedRow, (std::vector<TCell>{{2, 1}}));
    // Row 2 of this day view is 2:30–3:00, so Return opens a new appointment there.
    cal.Key(Qt::Key_Return);  // the slot: a new appointment at 2:30
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (Opened{d, kWed, kWed, 230, 300}));
    // More Downs than rows; the selection stops at nRowCount.
    for (int i = 0; i < 40; ++i) cal.Key(Qt::Key_Down);  // stops at the last row
    EXPECT_EQ(d->aSelectedRow, (std::vector<TCell>{{d->nRowCount, 1}}));

    cal.Load(1000, 1100, kWed, "item", 42);
    d->BuildDates();
    const QPoint p = At(d, kWed, 1015);
    cal.Click(p.x(), p.y());
    cal.Key(Qt::Key_Return);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], (Opened{d, kWed, kWed, 1000, 1100}));
    // bConfirmDelete returns false, so it is asked but bOnDelete is not called and the item stays.
    cal.Key(Qt::Key_Delete);  // "No"
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(cal.m->hCalInfo.size(), 1u);
    answer = true;
    // Now confirmed: bOnDelete gets the item's index, 42, and the item leaves hCalInfo.
    cal.Key(Qt::Key_Delete);
    EXPECT_EQ(deleted, std::vector<int>{42});
    EXPECT_TRUE(cal.m->hCalInfo.empty());
    // With no selection left, Delete does not call bConfirmDelete, so the count stays 2.
    cal.Key(Qt::Key_Delete);  // nothing selected any more: no question
    EXPECT_EQ(asked, 2);
}

TEST(Keys, InTheMonthEnterAndDeleteActOnTheClickedBox) {
    Cal cal;
    TMonthView* v = cal.month();
    std::vector<Opened> opened;
    std::vector<int> deleted;
    v->bOnOpen = [&](int, int, TMirel* w, Date a, Date b, int s, int e) {
        opened.push_back({w, a, b, s, e});
    };
    v->bOnDelete = [&](TMirel*, int nIdx) { deleted.push_back(nIdx); };
    // Every delete is confirmed, so Delete goes straight to bOnDelete.
    v->bConfirmDelete = [](TMirel*, const TCalInfoRef&) { return true; };
    v->SetDate(kWed);
    cal.Load(1300, 1345, kWed, "box", 5);
    v->BuildDates();
    const TCalInfoRef item = cal.m->hCalInfo.begin()->second;
    cal.Click(int(item->nLeft()) + 5, int(item->nTop()) + 5);
    cal.Key(Qt::Key_Return);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (Opened{v, kWed, kWed, 1300, 1345}));
    cal.Key(Qt::Key_Delete);
    EXPECT_EQ(deleted, std::vector<int>{5});
    EXPECT_TRUE(cal.m->hCalInfo.empty());
    // Beside the boxes Enter opens the day.
    const TCellRect cell = v->GetCoorFromPos(2, 2);
    // Clicking beside the boxes of Tuesday the 4th selects that day. Return then switches to its
    // day view without calling bOnOpen.
    cal.Click(int(cell.left) + 20, int(cell.top + cell.height) - 10);
    cal.Key(Qt::Key_Return);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(cal.m->oView, cal.day());
    EXPECT_EQ(cal.day()->dDateSelected, kWed - 1);
}

// ------------------------------------------------- month wheel, right click

TEST(MonthWheelAndMenu, WheelStepsMonthsByWholeNotches) {
    Cal cal;
    TMonthView* v = cal.month();
    std::vector<std::string> log;
    v->bOnNext = [&](TMirel*, Date d) { log.push_back("next " + d.toText()); };
    v->bOnPrev = [&](TMirel*, Date d) { log.push_back("prev " + d.toText()); };
    v->SetDate(kWed);
    // A negative delta of 120 is one notch towards the user and steps to the next month.
    cal.Wheel(-120);  // towards the user: the next month
    EXPECT_EQ(v->dDate.month(), 10u);
    cal.Wheel(120);
    // Deltas add up: +60 alone does nothing, and the second +60 completes the notch and steps back
    // to August.
    cal.Wheel(60);  // half a notch does nothing yet
    EXPECT_EQ(v->dDate.month(), 9u);
    cal.Wheel(60);
    EXPECT_EQ(v->dDate.month(), 8u);
    // bOnNext and bOnPrev get the new month's first day.
    EXPECT_EQ(log,
              (std::vector<std::string>{"next 10/01/2012", "prev 09/01/2012", "prev 08/01/2012"}));
}

TEST(MonthWheelAndMenu, RightClickOffersTheBoxOrANewAppointmentOnThatDay) {
    Cal cal;
    TMonthView* v = cal.month();
    std::vector<Opened> requested;
    v->bRSelected = [&](int, int, TMirel* w, Date a, Date b, int s, int e) {
        requested.push_back({w, a, b, s, e});
    };
    v->SetDate(kWed);
    cal.Load(1300, 1345, kWed, "box", 5);
    v->BuildDates();
    const TCalInfoRef item = cal.m->hCalInfo.begin()->second;
    const TCellRect cell = v->GetCoorFromPos(2, 2);
    // Beside the boxes: a new appointment on that day, from 8:00, nothing selected.
    const TCell at = v->GetPosition(int(cell.top + cell.height) - 10, int(cell.left) + 20);
    const Date beside = v->GetDateFromPos(at[0], at[1]);
    cal.Click(int(cell.left) + 20, int(cell.top + cell.height) - 10, Qt::RightButton);
    ASSERT_EQ(requested.size(), 1u);
    // A right click beside the boxes asks for a new 8:00–9:00 appointment on that day and selects
    // nothing.
    EXPECT_EQ(requested[0], (Opened{v, beside, beside, 800, 900}));
    EXPECT_EQ(cal.m->oCalInfoSelected, nullptr);
    cal.Click(int(item->nLeft()) + 5, int(item->nTop()) + 5, Qt::RightButton);
    ASSERT_EQ(requested.size(), 2u);
    EXPECT_EQ(requested[1], (Opened{v, kWed, kWed, 1300, 1345}));
    EXPECT_EQ(cal.m->oCalInfoSelected, item);
}

// -------------------------------------------------------------- tooltips

TEST(ToolTips, GiveTheWholeSubjectTimesAndText) {
    Cal cal{700, 960};
    cal.ShowWeek(kWed);
    // The subject and the text carry trailing spaces, and the text has two lines. The expected
    // tooltip drops the trailing spaces.
    cal.m->LoadDates(1000, 1130, kWed, kWed, "bring the card\nsecond line  ", "Dentist     ", 1);
    cal.week()->BuildDates();
    const std::string want =
        "Dentist\n09/05/2012  10:00 am - 11:30 am\nbring the card\nsecond line";
    const QPoint on = At(cal.week(), kWed, 1015);
    EXPECT_EQ(cal.win()->ToolTip(on.y(), on.x()), want);
    const QPoint off = At(cal.week(), kWed + 1, 1015);
    // Off any item, ToolTip returns an empty string.
    EXPECT_EQ(cal.win()->ToolTip(off.y(), off.x()), "");

    // Tooltips show in the active window only; the test's window never is.
    cal.parent->setAttribute(Qt::WA_AlwaysShowToolTips);
    QHelpEvent help(QEvent::ToolTip, on, cal.win()->mapToGlobal(on));
    QApplication::sendEvent(cal.win(), &help);
    EXPECT_TRUE(QToolTip::text().contains("second line")) << QToolTip::text().toStdString();
    QToolTip::hideText();

    cal.m->SetMonthView();
    cal.month()->SetDate(kWed);
    // A month box with an empty text gives only the subject and the date-and-time line.
    cal.m->LoadDates(1000, 1130, kWed, kWed, "", "Dentist", 1);
    cal.month()->BuildDates();
    const TCalInfoRef box = cal.m->hCalInfo.begin()->second;
    EXPECT_EQ(cal.win()->ToolTip(int(box->nTop()) + 5, int(box->nLeft()) + 5),
              "Dentist\n09/05/2012  10:00 am - 11:30 am");
}

// A long text is cut to lines and width the screen holds; subject and times stay.
TEST(ToolTips, LongTextsAreCutInLinesAndWidth) {
    std::string body;
    for (int i = 1; i <= 40; ++i) body += "line " + std::to_string(i) + "\n";
    body += std::string(500, 'x');
    // 40 short lines plus 500 x's as the text. The subject is 300 's' characters followed by a
    // space and a two-byte sequence.
    TCalInfo item(1000, 1130, kWed, kWed, body, std::string(300, 's') + " \xc3\xa9");
    const std::string tip = TMirel::ToolTipText(item, false);
    std::vector<std::string> lines;
    // Splits on '\n'. The at <= size bound also keeps an empty last piece when the tip ends with a
    // newline.
    for (size_t at = 0; at <= tip.size();) {
        const size_t end = std::min(tip.find('\n', at), tip.size());
        lines.push_back(tip.substr(at, end - at));
        at = end + 1;
    }
    ASSERT_GE(lines.size(), 3u);
    // The subject is cut to 80 characters plus "...". Nothing past the cut, including the two-byte
    // tail, survives.
    EXPECT_EQ(lines[0], std::string(80, 's') + "...");
    EXPECT_EQ(lines[1], "09/05/2012  10:00 am - 11:30 am");
    EXPECT_EQ(lines[2], "line 1");
    EXPECT_EQ(lines.back(), "...");
    // Subject and times, then 12 text lines, then a "..." line: 15 in all. No line exceeds 83
    // characters, which is 80 plus "...".
    EXPECT_EQ(lines.size(), 2u + 12u + 1u);
    for (const std::string& l : lines) EXPECT_LE(l.size(), 83u);
    // A short text is whole.
    TCalInfo small(900, 930, kWed, kWed, "a\n" + std::string(80, 'y'), "s");
    // A text line of exactly 80 characters fits whole, with no "..." added.
    EXPECT_EQ(TMirel::ToolTipText(small, false),
              "s\n09/05/2012  9:00 am - 9:30 am\na\n" + std::string(80, 'y'));
}

}  // namespace
