#include <gtest/gtest.h>

#include "app/appointment_row.h"
#include "app/appointment_sql.h"

namespace {

// The view's hours never narrow the days: a day view of 2 to 19 takes 0:00 and 23:00 too.
TEST(AppointmentSql, RangeTakesWholeDaysInAFixedOrder) {
    const Date d = Date::fromYmd(2012, 9, 6);
    EXPECT_EQ(SelectRangeSql(d, d, 2, 19),
              "SELECT * FROM citas WHERE dstart >= '2012-09-06' AND dstart <= '2012-09-06' "
              "ORDER BY dstart, start, idx");
    EXPECT_EQ(RangeConditionSql(Date(), d, 0, 25), "dstart <= '2012-09-06'");
    EXPECT_EQ(RangeConditionSql(d, Date(), 0, 24), "1 = 0");
}

TEST(AppointmentSql, DeleteAndKey) {
    EXPECT_EQ(DeleteSql(17), "DELETE FROM citas WHERE idx = 17");
    EXPECT_EQ(KeyCondition(5), "idx = 5");
}

// NULL is compared as NULL, an empty text as '': both are told apart, and every value is
// bound, never part of the text.
TEST(AppointmentSql, UnchangedConditionBindsEveryColumnNullSafely) {
    const std::string where =
        "idx = ? AND dstart <=> ? AND start <=> ? AND endi <=> ? AND subject <=> ? AND "
        "texto <=> ?";
    AppointmentRow row{17, Date::fromYmd(2012, 9, 6), 800, 830, "a'\\", std::nullopt};
    BoundSql c = UnchangedCondition(row);
    EXPECT_EQ(c.sql, where);
    const brovan::ValueArray want{17,  Date::fromYmd(2012, 9, 6),   800,
                                  830, brovan::Value::memo("a'\\"), brovan::Value()};
    EXPECT_EQ(c.values, want);
    row = {3, Date(), std::nullopt, std::nullopt, std::nullopt, ""};
    c = UnchangedCondition(row);
    EXPECT_EQ(c.sql, where);
    const brovan::ValueArray empty{3,
                                   brovan::Value(),
                                   brovan::Value(),
                                   brovan::Value(),
                                   brovan::Value(),
                                   brovan::Value::memo("")};
    EXPECT_EQ(c.values, empty);
}

TEST(AppointmentRow, ChangesAreToldColumnByColumn) {
    const AppointmentRow before{1, Date::fromYmd(2012, 9, 6), 930, 1000, "a", std::nullopt};
    AppointmentRow after = before;
    EXPECT_EQ(DescribeChanges(before, after), "");
    after.subject = "a  ";  // blanks the library pads with are no change
    EXPECT_EQ(DescribeChanges(before, after), "");
    after = {1, Date::fromYmd(2012, 9, 7), 1400, 1000, "b", ""};
    EXPECT_EQ(DescribeChanges(before, after),
              "Day: 09/06/2012 -> 09/07/2012\nStart: 9:30 -> 14:00\nSubject: \"a\" -> \"b\"\n"
              "Text: none -> \"\"");
    after = before;
    after.text = std::string(200, 'x') + "\nsecond line";
    const std::string told = DescribeChanges(before, after);
    EXPECT_LT(told.size(), 90u);  // a long text shows its start, on one line
    EXPECT_EQ(told.find('\n'), std::string::npos);
}

TEST(AppointmentRow, SameSubjectIgnoresSurroundingBlanksAndNull) {
    EXPECT_TRUE(SameSubject(std::string("  a "), std::string("a")));
    EXPECT_TRUE(SameSubject(std::string(100, ' '), std::nullopt));
    EXPECT_FALSE(SameSubject(std::string("a b"), std::string("ab")));
}

}  // namespace
