/*
 * Tests how PARSEHOSTLIST turns a comma-separated host list into host and port entries, using the
 * given default port where an entry names none, and how it refuses bad entries with a reason.
 * Against the test server, it also checks that TBrovanSrv::New, given a list, connects to the
 * first entry that answers and reports a single error when none answers. It then checks that a
 * killed session moves on to the next entry round the list.
 */
#include <gtest/gtest.h>

#include "db/host_list.h"
#include "test_server.h"

using namespace brovan;

TEST(HostListTest, EntriesTakeTheirOwnPortOrTheDefault) {
    struct Case {
        const char* text;
        std::vector<HostEntry> expected;
    };
    // Spaces around entries are dropped, and an IPv6 address needs brackets only when a port
    // follows; the host is kept without them.
    const Case cases[] = {
        {"db1", {{"db1", 3306}}},
        {"db1:3307", {{"db1", 3307}}},
        {" db1 , db2:3308 ,db3", {{"db1", 3306}, {"db2", 3308}, {"db3", 3306}}},
        {"localhost", {{"localhost", 3306}}},       // the local socket, as before
        {"localhost:3310", {{"127.0.0.1", 3310}}},  // a port of its own means TCP
        {"::1", {{"::1", 3306}}},
        {"[::1]:3311,[fe80::2]", {{"::1", 3311}, {"fe80::2", 3306}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto got = PARSEHOSTLIST(c.text, 3306);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, c.expected);
    }
}

TEST(HostListTest, BadEntriesAreRefusedWithTheirReason) {
    struct Case {
        const char* text;
        const char* reason;  // part of the message
    };
    // Each reason only has to appear within the message written through the third argument; a
    // zero, too large, non-numeric or missing port all give the same range text.
    const Case cases[] = {
        {"", "empty"},           {"db1,,db2", "empty"},       {"db1,", "empty"},
        {"db1:0", "1 to 65535"}, {"db1:65536", "1 to 65535"}, {"db1:33o6", "1 to 65535"},
        {"db1:", "1 to 65535"},  {":3306", "no host"},        {"[::1", "]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        EXPECT_FALSE(PARSEHOSTLIST(c.text, 3306, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// A list on the private server: entries that refuse are passed over, and a lost connection
// moves on round the list.
class HostListServerTest : public DbTest {};

TEST_F(HostListServerTest, ConnectsToTheFirstServerThatAnswers) {
    std::string live = "127.0.0.1:" + std::to_string(db.port);
    // The first entry, port 1 on loopback, is expected to refuse, so the connection should land on
    // the second.
    auto s =
        TBrovanSrv::New("127.0.0.1:1, " + live, db.user, db.password, db.port, 0, "brovan_man");
    EXPECT_FALSE(s->lError);
    EXPECT_EQ(s->CurrentHost(), live);
    EXPECT_FALSE(s->lCluster);  // a plain server: no cluster settings
    EXPECT_TRUE(s->Execute("DO 1"));
    s->End();
}

TEST_F(HostListServerTest, NoServerAnsweringIsReportedOnce) {
    std::vector<int> got;
    auto s = TBrovanSrv::New(
        "127.0.0.1:1,127.0.0.1:2", db.user, db.password, db.port, 0, "brovan_man",
        [&](TBrovanSrv&, int n, bool, const std::optional<std::string>&) { got.push_back(n); });
    EXPECT_TRUE(s->lError);
    EXPECT_EQ(got, std::vector<int>{2002});  // cannot connect
    EXPECT_EQ(s->CurrentHost(), "");
    s->End();
}

TEST_F(HostListServerTest, ALostConnectionGoesToTheNextServerRoundTheList) {
    // Two names of the one server, so that the move shows in CurrentHost.
    std::string a = "127.0.0.1:" + std::to_string(db.port);
    std::string b = "127.1:" + std::to_string(db.port);
    auto s = TBrovanSrv::New(a + "," + b, db.user, db.password, db.port, 0, "brovan_man");
    s->bOnError = [&](TBrovanSrv&, int n, bool, const std::optional<std::string>&) {
        reported.push_back({n, false, {}});
    };
    makeTable("t_l", "id INT PRIMARY KEY");
    // Each pass kills the current session of s through srv, then writes through s; starting on a,
    // the moves run a to b, b to a, a to b.
    for (const std::string& expected : {b, a, b}) {
        SCOPED_TRACE(expected);
        auto q = s->Query("SELECT CONNECTION_ID()");
        std::string sql = "KILL CONNECTION " + q->FieldGet(1).toText();
        q->End();
        ASSERT_TRUE(srv->Execute(sql));
        // The id is the current row count, so a write applied twice would collide on the primary
        // key and fail; the final count of 3 confirms each landed once.
        ASSERT_TRUE(s->Execute("INSERT INTO t_l VALUES (" +
                               std::to_string(scalar("SELECT COUNT(*) FROM t_l").toInt()) + ")"));
        EXPECT_EQ(s->CurrentHost(), expected);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_l").toInt(), 3);  // each write once
    EXPECT_TRUE(reported.empty());
    s->End();
}
