#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "cluster_env.h"
#include "db/backup.h"
#include "db/binding/mysql_binding.h"
#include "test_server.h"

using namespace brovan;

// The library on a three-node cluster: each node takes writes, the nodes see each other's
// rows, conflicting writes end committed or reported, and losing a node loses no
// committed row and repeats no write.
class ClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto env = TestCluster::fromEnv();
        if (!env) GTEST_SKIP() << "no test cluster: MIREL_TEST_CLUSTER_PORTS/_DIR are not set";
        cluster = *env;
        admin = open(cluster.node(1));
        ASSERT_FALSE(admin->lError) << "cannot reach node 1 of the test cluster";
        ASSERT_TRUE(admin->Execute("DROP TABLE IF EXISTS t_c"));
        ASSERT_TRUE(admin->Execute("CREATE TABLE t_c (id INT PRIMARY KEY, n INT) ENGINE=InnoDB"));
        ASSERT_TRUE(admin->Execute("INSERT INTO t_c VALUES (1, 0)"));
    }

    void TearDown() override {
        if (paused_) {
            signalNode(paused_, "resume");
            waitUntilJoined(paused_);
        }
        for (auto& s : servers_) s->End();
        if (restart_) {
            // A node stopped by a test comes back, for the tests after it.
            std::string cmd =
                std::string(MIREL_CLUSTER_SCRIPT) + " start '" + cluster.dir + "' >/dev/null";
            EXPECT_EQ(std::system(cmd.c_str()), 0);
        }
        if (admin) {
            auto a = open(cluster.list(2));
            a->Execute("DROP TABLE IF EXISTS t_c");
        }
        for (auto& s : servers_) s->End();
    }

    // A server on `hosts` whose errors are recorded in `reported` under `name`.
    std::shared_ptr<TBrovanSrv> open(const std::string& hosts) {
        auto s = TBrovanSrv::New(hosts, cluster.user, cluster.password, 3306, 131072, "brovan_man");
        s->bOnError = [this](TBrovanSrv&, int n, bool internal,
                             const std::optional<std::string>& extra) {
            reported.push_back({n, internal, extra});
        };
        servers_.push_back(s);
        return s;
    }

    Value scalar(TBrovanSrv& s, const std::string& sql) {
        auto q = s.Query(sql);
        Value v = q->FieldGet(1);
        q->End();
        return v;
    }

    // A write on node n over a connection of its own, outside the library under test.
    void rawWrite(int n, const std::string& sql) {
        ConnectionHandle h = MYSQLCONNECT("127.0.0.1", cluster.user, cluster.password,
                                          cluster.ports.at(n - 1), 0, "brovan_man");
        ASSERT_EQ(MYSQLGETERRNO(h), 0u);
        ASSERT_EQ(MYSQLQUERY(h, sql), 0) << MYSQLERROR(h);
    }

    void killNode(int n) {
        restart_ = true;
        signalNode(n, "kill");
    }

    void signalNode(int n, const char* how) { ASSERT_EQ(cluster.signal(n, how), 0); }
    // Node n hangs: alive, its sockets open, answering nothing.
    void pauseNode(int n) {
        paused_ = n;
        signalNode(n, "pause");
    }
    void resumeNode(int n) {
        paused_ = 0;
        signalNode(n, "resume");
    }
    void waitUntilJoined(int n) {
        EXPECT_TRUE(cluster.waitUntilJoined(n)) << "node " << n << " does not join again";
    }

    std::vector<int> numbers() const {
        std::vector<int> out;
        for (const auto& r : reported) out.push_back(r.number);
        return out;
    }

    TestCluster cluster;
    std::shared_ptr<TBrovanSrv> admin;
    std::vector<Reported> reported;

private:
    std::vector<std::shared_ptr<TBrovanSrv>> servers_;
    bool restart_ = false;
    int paused_ = 0;
};

TEST_F(ClusterTest, NodesSeeEachOthersWritesAtOnce) {
    auto one = open(cluster.node(1));
    auto three = open(cluster.node(3));
    EXPECT_TRUE(one->lCluster);
    EXPECT_TRUE(three->lCluster);
    for (int i = 2; i < 12; i += 2) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(one->hInsert("t_c", {{"id", i}, {"n", 1}}));
        EXPECT_EQ(scalar(*three, "SELECT COUNT(*) FROM t_c").toInt(), i);
        ASSERT_TRUE(three->hInsert("t_c", {{"id", i + 1}, {"n", 3}}));
        EXPECT_EQ(scalar(*one, "SELECT COUNT(*) FROM t_c").toInt(), i + 1);
        ASSERT_TRUE(three->hUpdate("t_c", {{"n", ValueArray{1}}}, "id = " + std::to_string(i)));
        EXPECT_EQ(scalar(*one, "SELECT n FROM t_c WHERE id = " + std::to_string(i)).toInt(), 2);
    }
    EXPECT_TRUE(reported.empty());
}

// Node 2 commits a change of the row that node 1 is changing: node 1's write is rolled back
// as a deadlock. Where nothing else goes with it, the library sends it again; otherwise the
// caller is told. Either way no write is lost unseen.
TEST_F(ClusterTest, ConflictingWritesFromTwoNodesEndCommittedOrReported) {
    // The node retries an autocommit statement once by itself; off, so that the library's
    // own retry is what is seen.
    ASSERT_TRUE(admin->Execute("SET GLOBAL wsrep_retry_autocommit = 0"));
    const std::string bump = "UPDATE t_c SET n = n + 1 WHERE id = 1";
    struct Case {
        const char* name;
        int conflicts;  // how many runs of the write meet a conflicting commit
        std::function<bool(TBrovanSrv&, const std::function<void()>&)> write;
        bool ok;
        std::vector<int> reported;
    };
    auto batch = [&](TBrovanSrv& s, const std::function<void()>& conflict) {
        return s.MultiQuery({bump, "INSERT INTO t_c SELECT MAX(id) + 1, 0 FROM t_c"}, true,
                            [&](int pos, int) {
                                if (pos == 1) conflict();
                            });
    };
    auto transaction = [&](TBrovanSrv& s, const std::function<void()>& conflict) {
        EXPECT_TRUE(s.BeginTransaction());
        EXPECT_TRUE(s.Execute(bump));
        conflict();
        return s.CommitTransaction();
    };
    const int retries = admin->nDeadlockRetries;
    const Case cases[] = {
        {"autocommit statement",
         1,
         [&](TBrovanSrv& s, const std::function<void()>& conflict) {
             std::thread other([&] {
                 std::this_thread::sleep_for(std::chrono::milliseconds(300));
                 conflict();
             });
             bool ok = s.Execute("UPDATE t_c SET n = n + 1 WHERE id = 1 AND SLEEP(1) = 0");
             other.join();
             return ok;
         },
         true,
         {}},
        {"batch, once", 1, batch, true, {}},
        {"batch, every run", retries + 1, batch, false, {kDeadlockError, kMultiQueryError}},
        {"caller's transaction", 1, transaction, false, {kDeadlockError}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        ASSERT_TRUE(admin->Execute("UPDATE t_c SET n = 0 WHERE id = 1"));
        auto s = open(cluster.node(1));
        int left = c.conflicts, committed = 0;
        bool ok = c.write(*s, [&] {
            if (left-- <= 0) return;
            rawWrite(2, "UPDATE t_c SET n = n + 1 WHERE id = 1");
            ++committed;
        });
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(numbers(), c.reported);
        EXPECT_EQ(committed, c.conflicts);
        // Every write that was reported done is there once; the others are not there.
        EXPECT_EQ(scalar(*open(cluster.node(3)), "SELECT n FROM t_c WHERE id = 1").toInt(),
                  committed + (ok ? 1 : 0));
        // The connection goes on.
        EXPECT_TRUE(s->Execute("DO 1"));
    }
    admin->Execute("SET GLOBAL wsrep_retry_autocommit = 1");
}

namespace {

std::string hexOf(std::string_view bytes) {
    static const char* const digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Every row of t_bk on a server as the hex of every column (NULL as ~), in key order.
std::vector<std::string> rowsOf(TBrovanSrv& s) {
    std::vector<std::string> rows;
    auto q = s.Query(
        "SELECT CONCAT_WS('|', id, IFNULL(HEX(t), '~'), IFNULL(HEX(b), '~'), IFNULL(HEX(e), '~'))"
        " FROM t_bk ORDER BY id");
    for (; !q->Eof(); q->Skip()) rows.push_back(q->FieldGet(1).toText());
    q->End();
    return rows;
}

}  // namespace

// A backup read on one node and restored through another: the file's table locks are not
// sent (one holds on a single node and stalls replication), every chunk is committed on its
// own, and every node ends with the same bytes.
TEST_F(ClusterTest, BackupFromOneNodeRestoredThroughAnotherReachesEveryNodeExactly) {
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<char>(i);
    const std::string texts[] = {"it's \"quoted\" \\ and `back`", "line\r\nbreak\n\r",
                                 std::string("zero\0byte", 9), "emoji \xF0\x9F\x98\x80 end", ""};
    ASSERT_TRUE(admin->Execute("DROP TABLE IF EXISTS t_bk"));
    ASSERT_TRUE(admin->Execute(
        "CREATE TABLE t_bk (id INT PRIMARY KEY, t TEXT CHARACTER SET utf8mb4 NULL, b BLOB NULL,"
        " e VARCHAR(10) NULL) ENGINE=InnoDB"));
    int id = 0;
    for (const auto& t : texts)
        ASSERT_TRUE(admin->Execute("INSERT INTO t_bk VALUES (" + std::to_string(++id) +
                                   ", CONVERT(UNHEX('" + hexOf(t) +
                                   "') USING utf8mb4), NULL, 'x')"));
    ASSERT_TRUE(admin->Execute("INSERT INTO t_bk VALUES (" + std::to_string(++id) +
                               ", NULL, UNHEX('" + hexOf(all) + "'), '')"));
    ASSERT_TRUE(
        admin->Execute("INSERT INTO t_bk VALUES (" + std::to_string(++id) + ", '', '', NULL)"));
    const std::vector<std::string> before = rowsOf(*admin);
    ASSERT_EQ(before.size(), 7u);

    const auto file = std::filesystem::path(::testing::TempDir()) /
                      ("brovan_cluster_" + std::to_string(::getpid()) + ".sql");
    auto one = open(cluster.node(1));
    ASSERT_TRUE(one->lCluster);
    // Chunks of two rows: several transactions per table on the way back.
    ASSERT_FALSE(one->Backup({"t_bk"}, file.string(), true, true, 2));
    ASSERT_TRUE(admin->Execute("DROP TABLE t_bk"));

    auto two = open(cluster.node(2));
    ASSERT_TRUE(two->lCluster);
    std::vector<std::string> sent;
    two->bOnAfterQuery = [&](TBrovanSrv&, const std::string& sql) { sent.push_back(sql); };
    EXPECT_TRUE(two->Restore(file.string()));
    std::filesystem::remove(file);
    EXPECT_TRUE(reported.empty());
    int inserts = 0, begins = 0;
    for (const auto& sql : sent) {
        EXPECT_EQ(sql.find("LOCK TABLES"), std::string::npos) << sql;
        inserts += sql.rfind("INSERT INTO", 0) == 0;
        begins += sql == "BEGIN";
    }
    EXPECT_EQ(inserts, 4);
    EXPECT_EQ(begins, inserts);  // a transaction per chunk
    // Nothing is left open or locked on node 2's session: it takes writes at once.
    EXPECT_TRUE(two->Execute("INSERT INTO t_bk VALUES (100, 'after', NULL, NULL)"));
    EXPECT_TRUE(two->Execute("DELETE FROM t_bk WHERE id = 100"));

    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        auto node = open(cluster.node(n));
        EXPECT_EQ(rowsOf(*node), before);
    }
    admin->Execute("DROP TABLE IF EXISTS t_bk");
}

// A chunk of Restore rolled back by a conflicting commit on another node is sent again on
// its own; when every attempt meets one, the restore stops with the deadlock reported and
// the connection takes statements again.
TEST_F(ClusterTest, RestoreSendsAChunkAgainAfterAConflict) {
    ASSERT_TRUE(admin->Execute("DROP TABLE IF EXISTS t_bk"));
    ASSERT_TRUE(
        admin->Execute("CREATE TABLE t_bk (id INT PRIMARY KEY, v VARCHAR(10)) ENGINE=InnoDB"));
    ASSERT_TRUE(admin->Execute("INSERT INTO t_bk VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'd')"));
    const auto file = std::filesystem::path(::testing::TempDir()) /
                      ("brovan_cluster_retry_" + std::to_string(::getpid()) + ".sql");
    ASSERT_FALSE(open(cluster.node(1))->Backup({"t_bk"}, file.string(), false, true, 2));
    // Each restored row also changes the row of t_c that node 2 changes in between.
    ASSERT_TRUE(
        admin->Execute("CREATE TRIGGER t_bk_touch BEFORE INSERT ON t_bk FOR EACH ROW"
                       " UPDATE t_c SET n = n + 1 WHERE id = 1"));
    const int retries = admin->nDeadlockRetries;
    struct Case {
        const char* name;
        int conflicts;
        bool ok;
        std::vector<int> reported;
        const char* rows;
    };
    const Case cases[] = {
        {"once", 1, true, {}, "1,2,3,4"},
        {"every attempt", retries + 1, false, {kDeadlockError}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        ASSERT_TRUE(admin->Execute("DELETE FROM t_bk"));
        ASSERT_TRUE(admin->Execute("UPDATE t_c SET n = 0 WHERE id = 1"));
        auto s = open(cluster.node(1));
        int left = c.conflicts, committed = 0;
        // After the chunk's statement, before its commit.
        s->bOnAfterQuery = [&](TBrovanSrv&, const std::string& sql) {
            if (sql.rfind("INSERT INTO", 0) != 0 || left-- <= 0) return;
            rawWrite(2, "UPDATE t_c SET n = n + 1 WHERE id = 1");
            ++committed;
        };
        EXPECT_EQ(s->Restore(file.string()), c.ok);
        EXPECT_EQ(numbers(), c.reported);
        EXPECT_EQ(committed, c.conflicts);
        auto reader = open(cluster.node(3));
        EXPECT_EQ(
            scalar(*reader, "SELECT IFNULL(GROUP_CONCAT(id ORDER BY id), '') FROM t_bk").toText(),
            c.rows);
        // Each row restored once, each conflicting write once.
        EXPECT_EQ(scalar(*reader, "SELECT n FROM t_c WHERE id = 1").toInt(),
                  committed + (c.ok ? 4 : 0));
        s->bOnAfterQuery = {};
        EXPECT_TRUE(s->Execute("DO 1"));
    }
    std::filesystem::remove(file);
    admin->Execute("DROP TABLE IF EXISTS t_bk");
}

// Node 1 hangs (SIGSTOP) under a connection that writes and one that sits idle: each waits
// at most the short limit of a list, then goes on on another node; when node 1 goes on, its
// connections that sat through the hang move on from it while it is not ready, and no
// write fails.
TEST_F(ClusterTest, AHungNodeIsLeftWithinSecondsAndItsReturnCostsNoWrite) {
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    auto writer = open(cluster.list(1));
    auto idle = open(cluster.list(1));
    auto stayer = open(cluster.list(1));  // sends nothing until node 1 goes on
    idle->nPingAfterIdle = 0;             // its ping is what meets the hang
    for (auto* s : {&writer, &idle, &stayer}) ASSERT_EQ((*s)->CurrentHost(), cluster.node(1));
    ASSERT_TRUE(writer->hInsert("t_c", {{"id", 2}, {"n", 0}}));

    pauseNode(1);
    const auto hung = Clock::now();
    // Its fate is unknown (node 1 may still run it when it goes on): reported, not repeated.
    EXPECT_FALSE(writer->hInsert("t_c", {{"id", 1000}, {"n", 0}}));
    ASSERT_EQ(numbers(), std::vector<int>{kServerLostError});
    EXPECT_TRUE(writer->hInsert("t_c", {{"id", 3}, {"n", 0}}));
    const double toWrite = seconds(Clock::now() - hung);
    EXPECT_LT(toWrite, 5.0);
    EXPECT_NE(writer->CurrentHost(), cluster.node(1));

    const auto idleFrom = Clock::now();
    EXPECT_TRUE(idle->hInsert("t_c", {{"id", 4}, {"n", 0}}));  // sent once, after the ping
    const double idleToWrite = seconds(Clock::now() - idleFrom);
    EXPECT_LT(idleToWrite, 5.0);
    EXPECT_NE(idle->CurrentHost(), cluster.node(1));
    EXPECT_EQ(numbers(), std::vector<int>{kServerLostError});

    // Node 1 goes on after about as long as it takes a cluster to drop it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    resumeNode(1);
    const auto resumed = Clock::now();
    reported.clear();
    int id = 100, failed = 0, writes = 0, updates = 0;
    while (Clock::now() - resumed < std::chrono::seconds(4)) {
        // The connection that sat on node 1 through the hang, and a new one on the list
        // starting with node 1.
        auto fresh = open(cluster.list(1));
        for (auto* s : {&stayer, &fresh, &writer}) {
            ++writes;
            if (!(*s)->hInsert("t_c", {{"id", id++}, {"n", 0}})) ++failed;
        }
        // Two rows written with the values they hold: both found, wherever it ran.
        ++updates;
        if (!stayer->hUpdate("t_c", {{"n", 0}}, "id IN (2, 3)"))
            ++failed;
        else
            EXPECT_EQ(stayer->MatchedRows(), 2);
        fresh->End();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    waitUntilJoined(1);  // for the tests that follow
    EXPECT_EQ(failed, 0) << testing::PrintToString(numbers());
    EXPECT_TRUE(reported.empty()) << testing::PrintToString(numbers());
    std::printf(
        "hung node: next write after %.2f s (idle connection %.2f s); after it went on "
        "%d of %d writes failed\n",
        toWrite, idleToWrite, failed, writes + updates);

    // Every write reported done is there once, on every node.
    auto reader = open(cluster.list(2));
    EXPECT_EQ(scalar(*reader, "SELECT COUNT(*) FROM t_c WHERE id BETWEEN 2 AND 999").toInt(),
              3 + writes - failed);
}

// Last in this file: it stops node 1 (started again at the end).
TEST_F(ClusterTest, LosingTheNodeMovesToAnotherWithoutLosingOrRepeatingWrites) {
    auto writer = open(cluster.list(1));  // on node 1
    auto idle = open(cluster.list(1));    // on node 1 too, sending nothing when it dies
    ASSERT_EQ(writer->CurrentHost(), cluster.node(1));
    ASSERT_EQ(idle->CurrentHost(), cluster.node(1));
    for (int id = 2; id <= 5; ++id) ASSERT_TRUE(writer->hInsert("t_c", {{"id", id}, {"n", 0}}));
    auto open_query = writer->Query("SELECT id FROM t_c ORDER BY id");
    ASSERT_EQ(open_query->RecCount(), 5);

    // Node 1 dies while a write runs on it: its fate is unknown, so it is reported and not
    // sent again; the next statement runs on another node.
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        killNode(1);
    });
    EXPECT_FALSE(writer->Execute("UPDATE t_c SET n = n + 1 WHERE id = 1 AND SLEEP(2) = 0"));
    killer.join();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(reported[0].number == kServerLostError || reported[0].number == kServerGoneError)
        << reported[0].number;
    EXPECT_TRUE(writer->hInsert("t_c", {{"id", 6}, {"n", 0}}));
    EXPECT_NE(writer->CurrentHost(), cluster.node(1));
    EXPECT_EQ(open_query->RecCount(), 5);  // the open query ran again there

    // A connection found dead before its statement is replaced first: the write is sent
    // once, on a live node, and succeeds without a report.
    EXPECT_TRUE(idle->hInsert("t_c", {{"id", 7}, {"n", 0}}));
    EXPECT_NE(idle->CurrentHost(), cluster.node(1));
    EXPECT_EQ(reported.size(), 1u);

    auto reader = open(cluster.list(3));
    EXPECT_EQ(scalar(*reader, "SELECT GROUP_CONCAT(id ORDER BY id) FROM t_c").toText(),
              "1,2,3,4,5,6,7");
    EXPECT_LE(scalar(*reader, "SELECT n FROM t_c WHERE id = 1").toInt(), 1);
    open_query->End();
}
