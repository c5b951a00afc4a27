// View switching, navigation and the order of the callbacks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cal_fixture.h"

namespace {

// 5 September 2012 is a Wednesday, so its Monday-to-Sunday week runs from 3 to 9 September;
// several tests below rely on that span.
const Date kWed = Date::fromYmd(2012, 9, 5);

// Checks the day kind first, then the week kind, and calls anything else "month"; a null view
// prints "none", so log lines stay readable for the first selection.
std::string Name(TMirel* v) {
    if (!v) return "none";
    if (v->IsKindOf("TDAYVIEW")) return "day";
    if (v->IsKindOf("TWEEKVIEW")) return "week";
    return "month";
}

// Records every callback of every view, and what the store held then.
struct Recorder {
    // Entries are appended in the order the callbacks fire, so a test can compare the whole
    // sequence at once.
    std::vector<std::string> log;
    // Wire overwrites all three callbacks of one view, so a second Wire, or a direct assignment
    // afterwards, replaces what this one set.
    void Wire(TMirel* v) {
        v->bSelectView = [this](TMirel* n, TMirel* o) {
            // The store size is read while the callback runs, so "store 0" shows the store was
            // already emptied before bSelectView was called.
            log.push_back("select " + Name(n) + "<-" + Name(o) + " store " +
                          std::to_string(n->oMirel->hCalInfo.size()));
        };
        v->bOnNext = [this](TMirel* w, Date d) {
            log.push_back("next " + Name(w) + " " + d.toText());
        };
        v->bOnPrev = [this](TMirel* w, Date d) {
            log.push_back("prev " + Name(w) + " " + d.toText());
        };
    }
};

// Load puts one item in the store first; the single logged select still shows "store 0", so
// selecting the view that is already shown empties the store too.
TEST(ViewSwitch, StartsInTheMonthViewAndEmptiesTheStoreOnEverySwitch) {
    Cal cal;
    EXPECT_EQ(cal.m->oView, cal.month());
    EXPECT_TRUE(cal.month()->lActive);
    Recorder rec;
    rec.Wire(cal.month());
    cal.Load(900, 1000, Date::today());
    cal.m->SetMonthView();  // the current view again
    EXPECT_TRUE(cal.month()->lActive);
    ASSERT_EQ(rec.log.size(), 1u);
    EXPECT_EQ(rec.log[0], "select month<-month store 0");
}

// The store is emptied before bSelectView runs, so the one item loaded inside the callback is all
// that remains, and lCreated shows it was laid out after the callback returned.
TEST(ViewSwitch, ItemsLoadedInsideSelectViewAreLaidOut) {
    Cal cal;
    cal.month()->bSelectView = [&](TMirel* v, TMirel*) {
        cal.m->LoadDates(900, 1000, v->dDateSelected, v->dDateSelected, "", "a", 1);
    };
    // The day view gets the same loader, so the switch to the day view reloads and lays out its
    // own item.
    cal.day()->bSelectView = cal.month()->bSelectView;
    cal.m->SetMonthView();
    ASSERT_EQ(cal.m->hCalInfo.size(), 1u);
    EXPECT_TRUE(cal.m->hCalInfo.begin()->second->lCreated);
    cal.ShowDay(kWed);
    ASSERT_EQ(cal.m->hCalInfo.size(), 1u);
    EXPECT_TRUE(cal.m->hCalInfo.begin()->second->lCreated);
    EXPECT_EQ(cal.day()->hDays.size(), 1u);
    EXPECT_EQ(cal.m->oView, cal.day());
    EXPECT_FALSE(cal.month()->lActive);
}

TEST(ViewSwitch, WeekViewShowsTheWeekOfTheDateFromTheFirstWeekday) {
    Cal cal;
    cal.ShowWeek(kWed);
    EXPECT_EQ(cal.week()->dStart, Date::fromYmd(2012, 9, 3));
    EXPECT_EQ(cal.week()->dEnd, Date::fromYmd(2012, 9, 9));
    EXPECT_EQ(cal.week()->dDateSelected, kWed);
    EXPECT_EQ(cal.week()->nRowCount, 48);
    // A Sunday, with weeks from Monday, lies at the end of the week shown.
    cal.ShowWeek(Date::fromYmd(2012, 9, 9));
    EXPECT_EQ(cal.week()->dStart, Date::fromYmd(2012, 9, 3));
    EXPECT_EQ(cal.week()->GetFirstDateWeek(), Date::fromYmd(2012, 9, 3));
    cal.ShowDay(kWed);
    EXPECT_EQ(cal.day()->dStart, kWed);
    EXPECT_EQ(cal.day()->dEnd, kWed);
    // 36 rows are the 18 hours from 02:00 to 20:00 in half-hour rows.
    EXPECT_EQ(cal.day()->nRowCount, 36);  // 02:00 to 20:00
}

// After a step, bOnNext receives the new date before the view is selected again, and the reselect
// finds an empty store.
TEST(ViewSwitch, DayStepsFireNextBeforeTheViewIsSelectedAgain) {
    Cal cal;
    Recorder rec;
    rec.Wire(cal.day());
    cal.ShowDay(kWed);
    rec.log.clear();
    cal.Load(900, 1000, kWed);
    cal.day()->GoNext();
    EXPECT_EQ(rec.log,
              (std::vector<std::string>{"next day 09/06/2012", "select day<-day store 0"}));
    EXPECT_EQ(cal.day()->dDateSelected, Date::fromYmd(2012, 9, 6));
    EXPECT_EQ(cal.day()->dStart, Date::fromYmd(2012, 9, 6));
    EXPECT_EQ(cal.month()->dDateSelected, Date::fromYmd(2012, 9, 6));
    // Two steps back from 6 September land on 4 September; the last two log entries belong to the
    // second step.
    cal.day()->GoPrev();
    cal.day()->GoPrev();
    EXPECT_EQ(rec.log.back(), "select day<-day store 0");
    EXPECT_EQ(rec.log[rec.log.size() - 2], "prev day 09/04/2012");
    EXPECT_EQ(cal.day()->dStart, Date::fromYmd(2012, 9, 4));
}

// A week step moves the selected day by seven, and the week shown holds it,
// so "Daily" afterwards opens a day of the week the user was looking at.
TEST(ViewSwitch, WeekStepsMoveTheSelectedDayAndShowItsWeek) {
    Cal cal;
    Recorder rec;
    rec.Wire(cal.week());
    // Each weekday from Monday 3 to Sunday 9 moves seven days forward into the week of 10 to 16
    // September, so the expected week never changes inside the loop.
    for (int d = 3; d <= 9; ++d) {  // Monday to Sunday
        const Date day = Date::fromYmd(2012, 9, d);
        cal.ShowWeek(day);
        rec.log.clear();
        cal.week()->GoNext();
        EXPECT_EQ(rec.log, (std::vector<std::string>{"next week " + (day + 7).toText(),
                                                     "select week<-week store 0"}));
        EXPECT_EQ(cal.week()->dDateSelected, day + 7);
        EXPECT_EQ(cal.week()->dStart, Date::fromYmd(2012, 9, 10)) << d;
        EXPECT_EQ(cal.week()->dEnd, Date::fromYmd(2012, 9, 16));
        // Two steps back from day + 7 reach day - 7, which lies in the week of 27 August to 2
        // September; the month view follows the same selected date.
        cal.week()->GoPrev();
        cal.week()->GoPrev();
        EXPECT_EQ(cal.week()->dDateSelected, day - 7);
        EXPECT_EQ(cal.week()->dStart, Date::fromYmd(2012, 8, 27)) << d;
        EXPECT_EQ(cal.month()->dDateSelected, day - 7);
        // The day view opens on the week's selected date, not on the first day of the week.
        cal.m->SetDayView();
        EXPECT_EQ(cal.day()->dStart, day - 7);
    }
}

// Setting the day view's date moves the other views' selected dates too. The month grid starts on
// Monday 27 August, the Monday on or before Saturday 1 September.
TEST(ViewSwitch, DaySetDateMovesTheOtherViews) {
    Cal cal;
    cal.day()->SetDate(kWed);
    EXPECT_EQ(cal.day()->dDateSelected, kWed);
    EXPECT_EQ(cal.week()->dDateSelected, kWed);
    EXPECT_EQ(cal.month()->dDateSelected, kWed);
    EXPECT_EQ(cal.month()->dStart, Date::fromYmd(2012, 8, 27));
    cal.m->SetWeekView();  // from the month view's selection
    EXPECT_EQ(cal.week()->dStart, Date::fromYmd(2012, 9, 3));
    cal.m->SetDayView();
    EXPECT_EQ(cal.day()->dStart, kWed);
}

}  // namespace
