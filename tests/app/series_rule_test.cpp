// Repeat rules: built as the dialog chooses, read back, and expanded to days.
#include <gtest/gtest.h>

#include "app/series_rule.h"

namespace {

// Builds a calendar date from year, month and day, so each case below reads as a plain date.
Date day(int y, unsigned m, unsigned d) {
    return Date::fromYmd(y, m, d);
}

// Sets only the frequency and the interval. Every other field keeps its default, and the cases
// depend on that: with no end set, the rules come out without COUNT or UNTIL.
SeriesRule rule(SeriesRule::Freq f, int every = 1) {
    SeriesRule r;
    r.freq = f;
    r.nInterval = every;
    return r;
}

TEST(SeriesRule, ChoicesBecomeRrulesThatReadBackAndExpand) {
    using F = SeriesRule::Freq;
    const Date tue = day(2030, 1, 15);  // the third Tuesday of January
    SeriesRule weekly = rule(F::Weekly, 2);
    weekly.aWeekdays[2] = weekly.aWeekdays[4] = true;  // Tue, Thu
    weekly.end = SeriesRule::End::Count;
    weekly.nCount = 4;
    // The 15th is the third Tuesday, so this becomes BYDAY=3TU. The until day is written with
    // 235959, so the whole of April 30 counts.
    SeriesRule byWeekday = rule(F::Monthly);
    byWeekday.lMonthlyByWeekday = true;
    byWeekday.end = SeriesRule::End::Until;
    byWeekday.dUntil = day(2030, 4, 30);
    SeriesRule yearly = rule(F::Yearly);
    yearly.end = SeriesRule::End::Count;
    yearly.nCount = 2;
    struct Case {
        SeriesRule r;
        Date first;
        const char* rrule;
        std::vector<Date> days;  // within the first 200 days, at most four
    };
    // Worked numbers for the cases. Every 3 days from the 15th gives 15, 18, 21, 24. Every other
    // week on Tuesday and Thursday gives 15 and 17, skips a week, then gives 29 and 31, and
    // COUNT=4 stops there. A 31st skips February, April and June. From 29 February 2028, the years
    // up to 2032 have no such day.
    const std::vector<Case> cases{
        {rule(F::Daily, 3),
         tue,
         "FREQ=DAILY;INTERVAL=3",
         {tue, day(2030, 1, 18), day(2030, 1, 21), day(2030, 1, 24)}},
        {weekly,
         tue,
         "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH;COUNT=4",
         {tue, day(2030, 1, 17), day(2030, 1, 29), day(2030, 1, 31)}},
        {rule(F::Monthly),
         day(2030, 1, 31),
         "FREQ=MONTHLY;BYMONTHDAY=31",
         {day(2030, 1, 31), day(2030, 3, 31), day(2030, 5, 31), day(2030, 7, 31)}},
        {byWeekday,
         tue,
         "FREQ=MONTHLY;BYDAY=3TU;UNTIL=20300430T235959",
         {tue, day(2030, 2, 19), day(2030, 3, 19), day(2030, 4, 16)}},
        // The fifth is read as the last: every month has one.
        {[] {
             SeriesRule r = rule(F::Monthly);
             r.lMonthlyByWeekday = true;
             return r;
         }(),
         day(2030, 1, 29),
         "FREQ=MONTHLY;BYDAY=-1TU",
         {day(2030, 1, 29), day(2030, 2, 26), day(2030, 3, 26), day(2030, 4, 30)}},
        {yearly, day(2028, 2, 29), "FREQ=YEARLY;COUNT=2", {day(2028, 2, 29), day(2032, 2, 29)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rrule);
        // Each case checks both ways: the rule writes the expected string, and the string read
        // back writes that same string again.
        EXPECT_EQ(ToRrule(c.r, c.first), c.rrule);
        EXPECT_EQ(RuleProblem(c.r, c.first), std::nullopt);
        const auto back = FromRrule(c.rrule, c.first);
        ASSERT_TRUE(back);
        EXPECT_EQ(ToRrule(*back, c.first), c.rrule);
        bool cut = false;
        // A yearly rule gets about eight years of range, so it reaches 2032. Every other rule gets
        // 200 days. The last argument of the expansion caps it at four days.
        const Date to = c.r.freq == F::Yearly ? c.first + 3000 : c.first + 200;
        std::vector<Date> days = ExpandRule(c.rrule, c.first, c.first, to, {}, cut, 4);
        EXPECT_EQ(days, c.days);
    }
}

TEST(SeriesRule, ExpansionKeepsToTheRangeTheCountAndTheExceptions) {
    const Date first = day(2030, 1, 1);
    // The flag starts true, so the check below shows that the expansion clears it.
    bool cut = true;
    // COUNT counts from the first day, even when the range starts later.
    EXPECT_EQ(ExpandRule("FREQ=DAILY;COUNT=5", first, day(2030, 1, 4), day(2030, 12, 31), {}, cut),
              (std::vector<Date>{day(2030, 1, 4), day(2030, 1, 5)}));
    EXPECT_FALSE(cut);
    // Jan 2 and Jan 4 are exceptions, so they drop out of the five days.
    EXPECT_EQ(ExpandRule("FREQ=DAILY", first, first, day(2030, 1, 5),
                         {day(2030, 1, 2), day(2030, 1, 4)}, cut),
              (std::vector<Date>{day(2030, 1, 1), day(2030, 1, 3), day(2030, 1, 5)}));
    // Two years of a daily rule are 731 rows, within the cap; a cap cuts and says so.
    EXPECT_EQ(ExpandRule("FREQ=DAILY", first, first, first + 730, {}, cut).size(), 731u);
    EXPECT_FALSE(cut);
    EXPECT_EQ(ExpandRule("FREQ=DAILY", first, first, first + 730, {}, cut, 100).size(), 100u);
    EXPECT_TRUE(cut);
    // Rules finer than a day give each day once; nonsense gives nothing.
    EXPECT_EQ(ExpandRule("FREQ=HOURLY;COUNT=30", first, first, first + 5, {}, cut).size(), 2u);
    EXPECT_TRUE(ExpandRule("FREQ=BOGUS", first, first, first + 5, {}, cut).empty());
    EXPECT_TRUE(ExpandRule("", first, first, first + 5, {}, cut).empty());
}

TEST(SeriesRule, WhatTheDialogCannotShowOrHoldIsSaid) {
    const Date tue = day(2030, 1, 15);
    for (const char* other : {"FREQ=HOURLY", "FREQ=MONTHLY;BYDAY=1MO,3FR", "FREQ=YEARLY;BYMONTH=3",
                              "FREQ=MONTHLY;BYMONTHDAY=3", "FREQ=WEEKLY;BYSETPOS=1;BYDAY=MO",
                              "FREQ=DAILY;COUNT=5000"}) {
        // Each of these rules is refused when read, instead of being held in part.
        EXPECT_EQ(FromRrule(other, tue), std::nullopt) << other;
    }
    SeriesRule r;
    r.freq = SeriesRule::Freq::Daily;
    r.end = SeriesRule::End::Until;
    r.dUntil = tue - 1;
    EXPECT_NE(RuleProblem(r, tue).value_or("").find("ends before its first day"),
              std::string::npos);
    r.end = SeriesRule::End::Count;
    // A count of zero and an interval of zero are each reported as a problem.
    r.nCount = 0;
    EXPECT_NE(RuleProblem(r, tue), std::nullopt);
    r.nCount = 3;
    r.nInterval = 0;
    EXPECT_NE(RuleProblem(r, tue), std::nullopt);
    EXPECT_EQ(ExdatesFromText(ExdatesText({tue, tue + 7})), (std::vector<Date>{tue, tue + 7}));
    // The word "junk", the empty entry and the impossible February 30 are all dropped. Only the
    // valid day is kept.
    EXPECT_EQ(ExdatesFromText("20300115,junk,,20300230"), (std::vector<Date>{tue}));
}

}  // namespace
