// Time slots, clock times and the first weekday.
#include <gtest/gtest.h>

#include "cal_fixture.h"

namespace {

// The grid runs from the start hour to the end of the end hour (appointments
// starting at the end hour are loaded and must show), never past midnight.
TEST(Slots, SetIntervalRaisesToAnAllowedLengthAndCountsRows) {
    struct Case {
        int start, end;
        std::optional<int> minutes;
        int interval, rows, endAfter;
    };
    const Case cases[] = {
        {2, 19, 25, 30, 36, 19}, {2, 19, 0, 5, 216, 19},  {2, 19, 90, 60, 18, 19},
        {2, 19, {}, 60, 18, 19}, {2, 19, 20, 20, 54, 19}, {0, 25, 60, 60, 24, 25},
        {0, 25, 30, 30, 48, 25}, {0, 25, 20, 20, 72, 25}, {20, 8, 60, 60, 4, 24},
        {0, 24, 15, 15, 96, 24}, {0, 23, 60, 60, 24, 23},
    };
    Cal cal;
    TDayView* v = cal.day();
    for (const Case& c : cases) {
        v->nStartHour = c.start;
        v->nEndHour = c.end;
        v->SetInterval(c.minutes);
        EXPECT_EQ(v->nInterval, c.interval) << c.start << "-" << c.end;
        EXPECT_EQ(v->nRowCount, c.rows) << c.start << "-" << c.end << " by " << c.interval;
        EXPECT_EQ(v->nEndHour, c.endAfter);
    }
    v->SetInterval(15);
    EXPECT_EQ(v->aInterval, (std::vector<int>{0, 15, 30, 45}));
    v->SetInterval(60);
    EXPECT_EQ(v->aInterval, (std::vector<int>{0}));
}

TEST(Slots, SlotKeysNextSlotAndRowTimes) {
    Cal cal;
    TDayView* v = cal.day();
    v->nStartHour = 2;
    v->nEndHour = 19;
    v->SetInterval(15);
    EXPECT_EQ(v->GetStrInterval(937), "0930");
    EXPECT_EQ(v->GetStrInterval(0), "0000");
    EXPECT_EQ(v->GetStrInterval(959), "0945");
    v->SetInterval(60);
    EXPECT_EQ(v->GetStrInterval(937), "0900");
    v->SetInterval(30);
    EXPECT_EQ(v->GetStrInterval(910), "0900");
    EXPECT_EQ(v->NextInterval(2330), 0);
    EXPECT_EQ(v->NextInterval(945), 1000);  // snaps to the hour it crosses
    EXPECT_EQ(v->NextInterval(900), 930);
    EXPECT_EQ(v->GetTimeFromRow(1), 200);
    EXPECT_EQ(v->GetTimeFromRow(4), 330);
    v->nStartHour = 0;
    v->nEndHour = 25;
    v->SetInterval(30);
    EXPECT_EQ(v->GetTimeFromRow(49), 2400);  // not wrapped: the end of the last row
    for (int minutes : {5, 10, 15, 20, 30, 60}) {
        v->SetInterval(minutes);
        EXPECT_EQ(v->GetTimeFromRow(v->nRowCount + 1), 2400) << minutes;
    }
}

TEST(Slots, ConvertTime) {
    const std::pair<int, const char*> twelve[] = {
        {0, "12:00 am"},    {30, "12:30 am"},   {930, " 9:30 am"},  {1200, "12:00 pm"},
        {1259, "12:59 pm"}, {1300, " 1:00 pm"}, {2400, "12:00 am"}, {1159, "11:59 am"},
        {1745, " 5:45 pm"}, {2330, "11:30 pm"}};
    for (auto [t, text] : twelve) EXPECT_EQ(TMirel::ConvertTime(t), text) << t;
    EXPECT_EQ(TMirel::ConvertTime(1300, true), "13:00");
    EXPECT_EQ(TMirel::ConvertTime(930, true), " 9:30");
    EXPECT_EQ(TMirel::ConvertTime(0, true), " 0:00");
}

TEST(FirstWeekday, SetFirstDateClampsAndReturnsTheOldOffset) {
    MIREL_SETFIRSTDATE(1);
    EXPECT_EQ(MIREL_SETFIRSTDATE(9), 0);
    EXPECT_EQ(MIREL_SETFIRSTDATE(), 6);
    EXPECT_EQ(MIREL_SETFIRSTDATE(0), 6);
    EXPECT_EQ(MIREL_SETFIRSTDATE(), 0);
    EXPECT_EQ(MIREL_SETFIRSTDATE(2), 0);
    EXPECT_EQ(MIREL_SETFIRSTDATE(), 1);
    MIREL_SETFIRSTDATE(1);
}

TEST(FirstWeekday, FirstDateOfTheWeek) {
    Cal cal(700, 600, 2);  // Monday
    const Date wed = Date::fromYmd(2012, 9, 5), sun = Date::fromYmd(2012, 9, 9);
    EXPECT_EQ(cal.m->GetFirstDateWeek(wed), Date::fromYmd(2012, 9, 3));
    EXPECT_EQ(cal.m->GetFirstDateWeek(sun), Date::fromYmd(2012, 9, 3));  // the week holds it
    EXPECT_EQ(cal.week()->GetFirstDateWeek(sun), Date::fromYmd(2012, 9, 3));
    // Every first weekday and every day: the week starts on that weekday, on
    // or before the day, less than a week before it.
    for (int f = 1; f <= 7; ++f) {
        MIREL_SETFIRSTDATE(f);
        for (Date d = wed; d < wed + 7; d += 1) {
            const Date first = cal.m->GetFirstDateWeek(d);
            EXPECT_EQ(first.weekday(), f) << d.toText();
            EXPECT_LE(first, d);
            EXPECT_GT(first + 7, d);
        }
    }
    EXPECT_EQ(cal.day()->GetFirstDateWeek(sun), sun);
    MIREL_SETFIRSTDATE(1);  // Sunday
    EXPECT_EQ(cal.m->GetFirstDateWeek(sun), sun);
    EXPECT_EQ(cal.m->GetFirstDateWeek(wed), Date::fromYmd(2012, 9, 2));
    cal.day()->dDateSelected = wed;
    EXPECT_EQ(cal.day()->GetLastDateWeek(), wed);
    cal.week()->dDateSelected = wed;
    EXPECT_EQ(cal.week()->GetLastDateWeek(), Date::fromYmd(2012, 9, 8));
}

}  // namespace
