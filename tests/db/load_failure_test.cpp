#include <gtest/gtest.h>

#include "test_server.h"

using namespace brovan;

// A statement whose rows fail while they are transferred (here a server error at row 500)
// is reported with its text, and leaves its query empty: no rows, no result, at the end,
// and reads give no value; a walk over it ends at once.
TEST_F(DbTest, RowsThatFailInTransferLeaveAReportedEmptyQuery) {
    const std::string failing =
        "SELECT IF(seq < @lim, seq, (SELECT 1 UNION SELECT 2)) AS v FROM seq_1_to_1000";
    auto expectEmpty = [&](TBrovanQry& q) {
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].number, 1242);  // subquery returns more than one row
        EXPECT_EQ(reported[0].extra, failing);
        EXPECT_EQ(q.RecCount(), 0);
        EXPECT_TRUE(q.Eof());
        EXPECT_EQ(q.hResult, nullptr);
        EXPECT_TRUE(q.FieldGet(1).isNone());
        int steps = 0;
        while (!q.Eof() && steps < 2000) {
            q.Skip();
            ++steps;
        }
        EXPECT_EQ(steps, 0);
    };

    ASSERT_TRUE(srv->Execute("SET @lim = 500"));
    auto fresh = srv->Query(failing);
    {
        SCOPED_TRACE("new query");
        expectEmpty(*fresh);
    }

    reported.clear();
    ASSERT_TRUE(srv->Execute("SET @lim = 2000"));
    auto reloaded = srv->Query(failing);
    ASSERT_EQ(reloaded->RecCount(), 1000);
    reloaded->GoTo(700);
    ASSERT_TRUE(srv->Execute("SET @lim = 500"));
    reloaded->Refresh();
    {
        SCOPED_TRACE("reloaded query");
        expectEmpty(*reloaded);
    }

    // Once the statement succeeds again the query is whole again.
    ASSERT_TRUE(srv->Execute("SET @lim = 2000"));
    reloaded->Refresh();
    EXPECT_EQ(reloaded->RecCount(), 1000);
    EXPECT_EQ(reloaded->FieldGet("v").toInt(), 1);
    EXPECT_EQ(reported.size(), 1u);
}
