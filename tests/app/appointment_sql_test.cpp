#include <gtest/gtest.h>

#include "app/appointment_sql.h"

namespace {

TEST(AppointmentSql, RangeComparesClockTimesAsNumbers) {
    const Date d = Date::fromYmd(2012, 9, 6);
    EXPECT_EQ(SelectRangeSql(d, d, 2, 19),
              "SELECT * FROM citas WHERE dstart >= '2012-09-06' AND "
              "(dstart + 0) * 10000 + start >= 201209060200 AND dstart <= '2012-09-06' AND "
              "(dstart + 0) * 10000 + start <= 201209061900");
    EXPECT_EQ(SelectRangeSql(Date(), d, 0, 25),
              "SELECT * FROM citas WHERE dstart <= '2012-09-06' AND "
              "(dstart + 0) * 10000 + start <= 201209062500");
    EXPECT_EQ(SelectRangeSql(d, Date(), 0, 24), "SELECT * FROM citas WHERE 1 = 0");
}

TEST(AppointmentSql, DeleteAndKey) {
    EXPECT_EQ(DeleteSql(17), "DELETE FROM citas WHERE idx = 17");
    EXPECT_EQ(KeyCondition(5), "idx = 5");
}

}  // namespace
