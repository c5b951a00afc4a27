// The rows a write touched: an UPDATE whose row was deleted meanwhile succeeds
// on the server and finds nothing; MatchedRows is how a caller sees it.
#include <gtest/gtest.h>

#include "test_server.h"

using namespace brovan;

namespace {

class MatchedRowsTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        makeTable("t_moves", "idx INT NOT NULL AUTO_INCREMENT PRIMARY KEY, start INT");
        ASSERT_TRUE(srv->Execute("INSERT INTO t_moves (start) VALUES (800), (900)"));
    }
};

TEST_F(MatchedRowsTest, CountsTheRowsTheWriteFoundChangedOrNot) {
    struct Case {
        const char* sql;
        long long matched;
    };
    const Case cases[] = {
        {"UPDATE t_moves SET start = 1000 WHERE idx = 1", 1},
        {"UPDATE t_moves SET start = 1000 WHERE idx = 1",
         1},  // the values it had: found all the same
        {"UPDATE t_moves SET start = 1 WHERE idx = 99", 0},  // deleted meanwhile
        {"UPDATE t_moves SET start = start + 1", 2},
        {"DELETE FROM t_moves WHERE idx = 2", 1},
        {"DELETE FROM t_moves WHERE idx = 2", 0},
        {"INSERT INTO t_moves (start) VALUES (5)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        ASSERT_TRUE(srv->Execute(c.sql));
        EXPECT_EQ(srv->MatchedRows(), c.matched);
    }
    // The statement builder's UPDATE reads the table's columns first: the count
    // is still the UPDATE's.
    ASSERT_TRUE(srv->hUpdate("t_moves", {{"start", 1200}}, "idx = 99"));
    EXPECT_EQ(srv->MatchedRows(), 0);
    ASSERT_TRUE(srv->hUpdate("t_moves", {{"start", 1200}}, "idx = 1"));
    EXPECT_EQ(srv->MatchedRows(), 1);
    EXPECT_TRUE(reported.empty());
}

TEST_F(MatchedRowsTest, UnknownWithoutAConnectionOrAfterAFailure) {
    srv->bOnError = [](TBrovanSrv&, int, bool, const std::optional<std::string>&) {};
    EXPECT_FALSE(srv->Execute("UPDATE t_missing SET start = 1"));
    EXPECT_EQ(srv->MatchedRows(), -1);
    auto closed = connect();
    closed->End();
    EXPECT_EQ(closed->MatchedRows(), -1);
}

}  // namespace
