#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "db/binding/mysql_binding.h"
#include "test_server.h"

using namespace brovan;

namespace {

// One kind of write and the value that shows it took effect exactly once.
struct WriteCase {
    const char* name;
    std::function<bool(TBrovanSrv&)> write;
    const char* check;  // a one-value SELECT
    long long expected;
};

const std::vector<WriteCase>& writeCases() {
    static const std::vector<WriteCase> cases = {
        {"hInsert",
         [](TBrovanSrv& s) {
             return s.hInsert("t_w", {{"id", 10}, {"n", 1}});
         },
         "SELECT COUNT(*) FROM t_w WHERE id = 10", 1},
        {"Insert",
         [](TBrovanSrv& s) {
             return s.Insert("t_w", {"id", "n"}, {11, 1});
         },
         "SELECT COUNT(*) FROM t_w WHERE id = 11", 1},
        {"hUpdate",  // a one-element list adds to the column: n = n + 1
         [](TBrovanSrv& s) {
             return s.hUpdate("t_w", {{"n", ValueArray{1}}}, "id = 1");
         },
         "SELECT n FROM t_w WHERE id = 1", 1},
        {"Update",
         [](TBrovanSrv& s) { return s.Update("t_w", {"n"}, {Value(ValueArray{1})}, "id = 2"); },
         "SELECT n FROM t_w WHERE id = 2", 1},
        {"Execute UPDATE",
         [](TBrovanSrv& s) { return s.Execute("UPDATE t_w SET n = n + 1 WHERE id = 3"); },
         "SELECT n FROM t_w WHERE id = 3", 1},
        {"Execute DELETE", [](TBrovanSrv& s) { return s.Execute("DELETE FROM t_w WHERE id = 4"); },
         "SELECT COUNT(*) FROM t_w WHERE id = 4", 0},
        {"SqlQuery DELETE",
         [](TBrovanSrv& s) { return s.SqlQuery("DELETE FROM t_w WHERE id = 5"); },
         "SELECT COUNT(*) FROM t_w WHERE id = 5", 0},
    };
    return cases;
}

}  // namespace

class DroppedConnectionTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        makeTable("t_w", "id INT PRIMARY KEY, n INT");
        ASSERT_TRUE(srv->Execute("INSERT INTO t_w VALUES (1, 0), (2, 0), (3, 0), (4, 0), (5, 0)"));
    }

    long long connectionId(TBrovanSrv& s) {
        auto q = s.Query("SELECT CONNECTION_ID()");
        long long id = q->FieldGet(1).toInt();
        q->End();
        return id;
    }

    // The server drops the connection, as an administrator's KILL does.
    void kill(TBrovanSrv& victim) {
        std::string sql = "KILL CONNECTION " + std::to_string(connectionId(victim));
        auto killer = connect("killer");
        ASSERT_TRUE(killer->Execute(sql));
        killer->End();
    }

    // Each write on its own connection, broken by `breakAll` before it is sent: each
    // takes effect exactly once and succeeds, with nothing to report.
    void expectWritesSurvive(
        const std::function<void(std::vector<std::shared_ptr<TBrovanSrv>>&)>& breakAll) {
        std::vector<std::shared_ptr<TBrovanSrv>> writers;
        for (size_t i = 0; i < writeCases().size(); ++i)
            writers.push_back(connect("writer" + std::to_string(i)));
        breakAll(writers);
        for (size_t i = 0; i < writeCases().size(); ++i) {
            const WriteCase& c = writeCases()[i];
            SCOPED_TRACE(c.name);
            EXPECT_TRUE(c.write(*writers[i]));
            EXPECT_EQ(scalar(c.check).toInt(), c.expected);
        }
        for (const auto& r : reported) ADD_FAILURE() << "reported " << r.number;
        for (auto& w : writers) w->End();
    }
};

TEST_F(DroppedConnectionTest, WritesAfterAKilledConnectionTakeEffectOnce) {
    expectWritesSurvive([&](auto& writers) {
        for (auto& w : writers) kill(*w);
    });
}

TEST_F(DroppedConnectionTest, WritesAfterAnIdleTimeoutTakeEffectOnce) {
    expectWritesSurvive([&](auto& writers) {
        for (auto& w : writers) ASSERT_TRUE(w->Execute("SET SESSION wait_timeout = 1"));
        std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    });
}

// The connection dies while the statement runs: it may or may not have run, so it is
// reported and not sent again; the next statement goes out on a new connection.
TEST_F(DroppedConnectionTest, AWriteWhoseConnectionDiesWhileItRunsIsReported) {
    std::string sql = "KILL CONNECTION " + std::to_string(connectionId(*srv));
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ConnectionHandle h = MYSQLCONNECT(db.host, db.user, db.password, db.port, 0, "");
        MYSQLQUERY(h, sql);
    });
    bool ok = srv->Execute("UPDATE t_w SET n = n + 1 WHERE SLEEP(2) = 0");
    killer.join();
    EXPECT_FALSE(ok);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kServerLostError);
    EXPECT_EQ(errorCategory(reported[0].number, reported[0].internal), ErrorCategory::kFateUnknown);
    EXPECT_TRUE(srv->lError);
    EXPECT_LE(scalar("SELECT MAX(n) FROM t_w").toInt(), 1);
    EXPECT_EQ(reported.size(), 1u);  // the read above ran on a new connection
}

// A transaction dies with its connection: later statements are refused (9046) instead of
// running in autocommit, until the caller ends the transaction.
TEST_F(DroppedConnectionTest, ATransactionBrokenByAKilledConnectionCommitsNothing) {
    struct Case {
        const char* name;
        bool killWhileRunning;  // else killed between statements
        bool commit;            // else rolled back
    };
    for (const Case& c :
         {Case{"killed idle, commit", false, true}, Case{"killed idle, rollback", false, false},
          Case{"killed running, commit", true, true}}) {
        SCOPED_TRACE(c.name);
        reported.clear();
        ASSERT_TRUE(srv->Execute("DELETE FROM t_w"));
        ASSERT_TRUE(srv->BeginTransaction());
        ASSERT_TRUE(srv->hInsert("t_w", {{"id", 1}, {"n", 1}}));
        std::vector<int> expected;
        if (c.killWhileRunning) {
            std::string sql = "KILL CONNECTION " + std::to_string(connectionId(*srv));
            std::thread killer([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                ConnectionHandle h = MYSQLCONNECT(db.host, db.user, db.password, db.port, 0, "");
                MYSQLQUERY(h, sql);
            });
            EXPECT_FALSE(srv->Execute("INSERT INTO t_w SELECT 2, SLEEP(2)"));
            killer.join();
            expected.push_back(kServerLostError);
        } else {
            kill(*srv);
            EXPECT_FALSE(srv->hInsert("t_w", {{"id", 2}, {"n", 2}}));
            expected.push_back(kTransactionLostError);
        }
        EXPECT_FALSE(srv->Execute("INSERT INTO t_w VALUES (3, 3)"));
        expected.push_back(kTransactionLostError);
        if (c.commit) {
            EXPECT_FALSE(srv->CommitTransaction());
            expected.push_back(kTransactionLostError);
        } else {
            EXPECT_EQ(srv->RollBack(), 0);
        }
        std::vector<int> numbers;
        for (const auto& r : reported) numbers.push_back(r.number);
        EXPECT_EQ(numbers, expected);
        // Nothing was committed; once the transaction is ended statements run again.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_w").toInt(), 0);
        EXPECT_TRUE(srv->Execute("INSERT INTO t_w VALUES (4, 4)"));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_w").toInt(), 1);
    }
}

// A batch in a transaction whose connection is lost after some statement (the last one:
// the commit is what fails) commits nothing and says so.
TEST_F(DroppedConnectionTest, MultiQueryLosingItsConnectionCommitsNothing) {
    const std::vector<std::string> batch = {"INSERT INTO t_w VALUES (11, 1)",
                                            "INSERT INTO t_w VALUES (12, 1)",
                                            "INSERT INTO t_w VALUES (13, 1)"};
    for (int killAfter : {1, 3}) {
        SCOPED_TRACE(killAfter);
        reported.clear();
        std::vector<int> positions;
        bool ok = srv->MultiQuery(batch, true, [&](int pos, int) {
            positions.push_back(pos);
            if (pos == killAfter) kill(*srv);
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(positions.back(), killAfter);  // nothing ran after the loss
        ASSERT_EQ(reported.size(), 2u);
        EXPECT_EQ(reported[0].number, kTransactionLostError);
        EXPECT_EQ(errorCategory(reported[0].number, reported[0].internal),
                  ErrorCategory::kConnectionLost);
        EXPECT_EQ(reported[1].number, kMultiQueryError);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_w WHERE id > 10").toInt(), 0);
    }
}

// A failed reconnection is reported, also with no open query, and so is every later write;
// once the server can be reached again the writes go through.
TEST_F(DroppedConnectionTest, AFailedReconnectionIsReportedForEveryWrite) {
    int goodPort = srv->nPort;
    kill(*srv);
    srv->nPort = 1;  // nothing listens there
    EXPECT_FALSE(srv->Execute("DELETE FROM t_w WHERE id = 1"));
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_FALSE(srv->hInsert("t_w", {{"id", 20}, {"n", 1}}));
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_FALSE(srv->hUpdate("t_w", {{"n", 7}}, "id = 2"));
    EXPECT_EQ(reported.size(), 3u);
    for (const auto& r : reported) EXPECT_NE(r.number, kFieldNameError);

    srv->nPort = goodPort;
    EXPECT_TRUE(srv->hInsert("t_w", {{"id", 20}, {"n", 1}}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_w").toInt(), 6);
    EXPECT_EQ(reported.size(), 3u);
}
