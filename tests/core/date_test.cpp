/*
 * Tests for Date, a calendar date value that can also be empty. They cover ordering, day
 * arithmetic across month and year ends, weekday numbering from Sunday 1, the text, key and SQL
 * round trips, and the refusal of malformed input.
 */
#include "core/date.h"

#include <gtest/gtest.h>

using namespace brovan;

// An empty date sorts below even year 1, stays empty after arithmetic, and has blank text and key
// of fixed widths with weekday 0.
TEST(Date, EmptyDateSortsBelowEveryRealDateAndStaysEmpty) {
    const Date empty;
    const Date early = Date::fromYmd(1, 1, 1);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_LT(empty, early);
    EXPECT_EQ(empty, Date());
    EXPECT_TRUE((empty + 5).isEmpty());
    EXPECT_EQ(empty.toText(), "  /  /    ");
    EXPECT_EQ(empty.toKey(), "        ");
    EXPECT_EQ(empty.weekday(), 0);
}

// The cases cross a leap day (2024), a common February (2023), a year end both ways, and 1900,
// which is not a leap year because of the century rule.
TEST(Date, AddsWholeDaysAcrossMonthAndYearEnds) {
    struct Case {
        Date from;
        int days;
        const char* text;
    };
    const Case cases[] = {
        {Date::fromYmd(2024, 2, 28), 1, "02/29/2024"},
        {Date::fromYmd(2023, 2, 28), 1, "03/01/2023"},
        {Date::fromYmd(2026, 12, 31), 1, "01/01/2027"},
        {Date::fromYmd(2027, 1, 1), -1, "12/31/2026"},
        {Date::fromYmd(1900, 3, 1), -1, "02/28/1900"},
    };
    for (const auto& c : cases) EXPECT_EQ((c.from + c.days).toText(), c.text);
    // 2026 is not a leap year, so the year has 365 days.
    EXPECT_EQ(Date::fromYmd(2027, 1, 1) - Date::fromYmd(2026, 1, 1), 365);
}

TEST(Date, WeekdayRunsFromSundayOneToSaturdaySeven) {
    // 13 December 2026 is a Sunday; the weekday then counts up to 7 on Saturday the 19th.
    EXPECT_EQ(Date::fromYmd(2026, 12, 13).weekday(), 1);  // a Sunday
    EXPECT_EQ(Date::fromYmd(2026, 12, 14).weekday(), 2);
    EXPECT_EQ(Date::fromYmd(2026, 12, 19).weekday(), 7);
}

TEST(Date, TextKeysAndSqlRoundTrip) {
    const Date d = Date::fromYmd(2026, 3, 9);
    EXPECT_EQ(d.toText(), "03/09/2026");
    EXPECT_EQ(d.toKey(), "20260309");
    EXPECT_EQ(d.toSql(), "2026-03-09");
    EXPECT_EQ(Date::fromText("03/09/2026"), d);
    EXPECT_EQ(Date::fromKey("20260309"), d);
    EXPECT_EQ(Date::fromSql("2026-03-09"), d);
    // The all-zero SQL date reads back as the empty date, not as a failed parse.
    EXPECT_EQ(Date::fromSql("0000-00-00"), Date());
}

TEST(Date, MalformedTextIsRejected) {
    // The rejected inputs are month 13, 30 February, digits without zero padding, letters, and
    // dashes in place of slashes.
    for (const char* bad : {"13/01/2026", "02/30/2026", "2/3/2026", "ab/cd/efgh", "03-09-2026"})
        EXPECT_FALSE(Date::fromText(bad).has_value()) << bad;
    EXPECT_FALSE(Date::fromKey("2026030").has_value());
    // fromYmd gives an empty date for a day that does not exist, while fromText gives no value at
    // all.
    EXPECT_TRUE(Date::fromYmd(2026, 2, 30).isEmpty());
}

// A key is yyyymmdd, so comparing strings gives the same order as comparing dates: "20260930"
// sorts before "20261001".
TEST(Date, KeysCompareLikeDates) {
    const Date a = Date::fromYmd(2026, 9, 30), b = Date::fromYmd(2026, 10, 1);
    EXPECT_LT(a, b);
    EXPECT_LT(a.toKey(), b.toKey());
}
