// The month view's grid, labels, stepping and item boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "cal_fixture.h"

namespace {

using namespace std::chrono;

// For every first weekday, the expected grid is computed with std::chrono. Weekday subtraction is
// modulo 7, so the start is 0 to 6 days before the 1st. The row count is the number of weeks up to
// the last day, but at least 5. For example, with Monday first (f = 2), September 2012 starts on
// Saturday the 1st, 5 days back, giving August 27. September 30 is 34 days later, so 34 / 7 + 1 =
// 5 rows.
TEST(MonthGrid, MatchesTheCalendarForEveryMonthAndFirstWeekday) {
    Cal cal;
    TMonthView* v = cal.month();
    for (int f = 1; f <= 7; ++f) {
        MIREL_SETFIRSTDATE(f);
        // f counts from 1 for Sunday, because chrono's weekday 0 is Sunday.
        const weekday first_wd{unsigned(f - 1)};
        for (int y = 1900; y <= 2100; ++y) {
            for (unsigned m = 1; m <= 12; ++m) {
                const year_month ym{year(y), month(m)};
                const sys_days first = sys_days(ym / 1);
                const sys_days last = sys_days(ym / std::chrono::last);
                const sys_days start = first - (weekday(first) - first_wd);
                const int rows = std::max(5, int((last - start).count()) / 7 + 1);
                v->SetDate(Date::fromYmd(y, m, 15));
                ASSERT_EQ(v->dStart, Date(start)) << y << "-" << m << " f" << f;
                ASSERT_EQ(v->nWks, rows) << y << "-" << m << " f" << f;
                ASSERT_EQ(v->dEnd, Date(start + days(7 * rows - 1))) << y << "-" << m;
                ASSERT_TRUE(rows == 5 || rows == 6);
            }
        }
    }
}

TEST(MonthGrid, KnownMonths) {
    // These expectations put Monday first. For example, February 2010 begins on a Monday and spans
    // only 4 weeks, so the minimum of 5 rows applies.
    Cal cal(700, 600, 2);
    TMonthView* v = cal.month();
    v->SetDate(Date::fromYmd(2012, 9, 6));
    EXPECT_EQ(v->dStart, Date::fromYmd(2012, 8, 27));
    EXPECT_EQ(v->dEnd, Date::fromYmd(2012, 9, 30));
    EXPECT_EQ(v->nWks, 5);
    // Day numbers are padded to two characters. A week within one month names the month only once.
    EXPECT_EQ(v->aLabelText[0], "Aug 27 - Sep  2");
    EXPECT_EQ(v->aLabelText[1], "Sep  3 -  9");
    // September 6 is row 2, column 4. Today lies outside this 2012 grid, so its position is {0,
    // 0}, the same value GetPosFromDate gives for October 1 below.
    EXPECT_EQ(v->aDateSelected, (TCell{2, 4}));
    EXPECT_EQ(v->aTodayPos, (TCell{0, 0}));
    v->SetDate(Date::fromYmd(2012, 12, 1));
    EXPECT_EQ(v->dStart, Date::fromYmd(2012, 11, 26));
    EXPECT_EQ(v->dEnd, Date::fromYmd(2013, 1, 6));
    v->SetDate(Date::fromYmd(2010, 2, 10));
    EXPECT_EQ(v->dStart, Date::fromYmd(2010, 2, 1));
    EXPECT_EQ(v->nWks, 5);
    // With Sunday first, September 2012 starts on August 26 and needs 6 rows: 35 days / 7 + 1.
    MIREL_SETFIRSTDATE(1);
    v->SetDate(Date::fromYmd(2012, 9, 6));
    EXPECT_EQ(v->dStart, Date::fromYmd(2012, 8, 26));
    EXPECT_EQ(v->dEnd, Date::fromYmd(2012, 10, 6));
    EXPECT_EQ(v->nWks, 6);
}

TEST(MonthGrid, TheCurrentMonthKeepsTodayAndFramesIt) {
    Cal cal;
    const Date today = Date::today();
    cal.month()->SetDate(Date::fromYmd(today.year(), today.month(), 1));
    EXPECT_EQ(cal.month()->dDate, today);
    EXPECT_EQ(cal.month()->aTodayPos, cal.month()->GetPosFromDate(today));
    EXPECT_EQ(cal.week()->dDate, today);
}

TEST(MonthGrid, SteppingMonths) {
    Cal cal;
    TMonthView* v = cal.month();
    struct Case {
        Date from, prev, next;
    };
    // Stepping back keeps the day of the month, clamped to the shorter month: March 31 becomes
    // February 29 in 2012 and February 28 in 2011. Stepping forward lands on the 1st. Both results
    // are counted from the date that was set, not from the date GoPrevMonth returned.
    const Case cases[] = {
        {Date::fromYmd(2012, 3, 31), Date::fromYmd(2012, 2, 29), Date::fromYmd(2012, 4, 1)},
        {Date::fromYmd(2011, 3, 31), Date::fromYmd(2011, 2, 28), Date::fromYmd(2011, 4, 1)},
        {Date::fromYmd(2012, 1, 15), Date::fromYmd(2011, 12, 15), Date::fromYmd(2012, 2, 1)},
        {Date::fromYmd(2012, 12, 31), Date::fromYmd(2012, 11, 30), Date::fromYmd(2013, 1, 1)},
    };
    for (const Case& c : cases) {
        v->SetDate(c.from);
        EXPECT_EQ(v->GoPrevMonth(), c.prev) << c.from.toText();
        EXPECT_EQ(v->GoNextMonth(), c.next) << c.from.toText();
    }
}

TEST(MonthGrid, PositionsOfPointsAndDates) {
    Cal cal(731, 504);  // grid 705 x 440: columns of 100 (the 7th 105), rows of 88
    TMonthView* v = cal.month();
    v->SetDate(Date::fromYmd(2012, 9, 6));
    // Cells are inset one pixel from the grid origin at x 22, y 60, and are one pixel narrower and
    // two pixels lower than their pitch. The seventh column is five pixels wider than the others.
    EXPECT_EQ(v->GetCoorFromPos(1, 1), (TCellRect{61, 23, 99, 86}));
    EXPECT_EQ(v->GetCoorFromPos(5, 7), (TCellRect{61 + 4 * 88, 623, 104, 86}));
    EXPECT_EQ(v->GetPosition(100, 30), (TCell{1, 1}));
    // x 22 is the grid's left edge and falls in column 0, the week labels. At 587, y 60 is the
    // header line and falls in row 0.
    EXPECT_EQ(v->GetPosition(100, 22), (TCell{1, 0}));  // the week label column
    EXPECT_EQ(v->GetPosition(60, 300), (TCell{0, 3}));
    EXPECT_EQ(v->GetPosition(499, 725), (TCell{5, 7}));
    EXPECT_EQ(v->GetPosFromDate(Date::fromYmd(2012, 9, 30)), (TCell{5, 7}));
    EXPECT_EQ(v->GetPosFromDate(Date::fromYmd(2012, 10, 1)), (TCell{0, 0}));
    // Column 0 gives the day before the row's first column: August 27 + (3 - 1) * 7 + 0 - 1 =
    // September 9.
    EXPECT_EQ(v->GetDateFromPos(3, 0), Date::fromYmd(2012, 9, 9));
}

TEST(MonthGrid, ItemBoxesStackInTheirCellAndHideWhenTheyDoNotFit) {
    Cal cal(731, 504);  // day cells 86 pixels high
    const Date d = Date::fromYmd(2012, 9, 6);
    cal.month()->SetDate(d);
    // Starts of 10:00, 09:00, 08:00 and 07:00, loaded latest first. The cell lists them in start
    // order, as checked below.
    for (int i = 0; i < 4; ++i) cal.Load(1000 - i * 100, 1100, d, "s");
    cal.Load(900, 1000, d + 40);  // outside the grid
    cal.month()->BuildDates();
    ASSERT_EQ(cal.month()->hDays.size(), 1u);
    const auto& items = cal.month()->hDays.begin()->second.begin()->second;
    ASSERT_EQ(items.size(), 4u);
    const TCellRect cell = cal.month()->GetCoorFromPos(2, 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(items[k]->nStart, 700 + k * 100);
        // Boxes stack 22 pixels apart, starting 22 pixels below the cell top. With an 86-pixel
        // cell, the fourth box starts past the cell's bottom.
        EXPECT_DOUBLE_EQ(items[k]->nTop(), cell.top + 22 * (k + 1));
        EXPECT_DOUBLE_EQ(items[k]->nLeft(), cell.left + 9);
        EXPECT_DOUBLE_EQ(items[k]->nRight(), cell.left + cell.width - 11);
        EXPECT_EQ(items[k]->lVisible, k < 3) << k;  // the third ends 1 pixel inside
    }
    cal.month()->Resize(0, 0, 0);  // one pixel wider each way, one taller
    EXPECT_DOUBLE_EQ(items[0]->nLeft(), cell.left + 10);
    EXPECT_DOUBLE_EQ(items[0]->nBottom(), cell.top + 22 + 20);
    EXPECT_LE(items[2]->nBottom(), cell.top + cell.height);
    EXPECT_TRUE(items[2]->lVisible);
    EXPECT_FALSE(items[3]->lVisible);
}

}  // namespace
