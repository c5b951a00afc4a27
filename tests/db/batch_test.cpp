// Batches: all or nothing, and nothing of a batch's transaction left to the caller.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <mysql.h>

#include "db/binding/mysql_binding.h"
#include "db/internal/commit_statements.h"
#include "test_server.h"

using namespace brovan;

namespace {

TEST(CommitStatements, TellsTheStatementsThatEndATransaction) {
    const char* commits[] = {
        "CREATE TABLE t (id INT)",
        "create or replace table t (id int)",
        "  /* why */ DROP TABLE t",
        "ALTER TABLE t ADD c INT",
        "RENAME TABLE a TO b",
        "TRUNCATE t",
        "GRANT SELECT ON d.* TO u",
        "REVOKE ALL ON d.* FROM u",
        "LOCK TABLES t WRITE",
        "UNLOCK TABLES",
        "BEGIN",
        "START TRANSACTION",
        "COMMIT",
        "ROLLBACK",
        "SET autocommit = 1",
        "SET PASSWORD FOR u = PASSWORD('x')",
        "/*!40000 ALTER TABLE t DISABLE KEYS */",
        "OPTIMIZE TABLE t",
        "CREATE USER u",
        "CREATE INDEX i ON t (c)",
    };
    for (const char* sql : commits) EXPECT_TRUE(commitsByItself(sql)) << sql;
    const char* stays[] = {
        "INSERT INTO t VALUES (1)",
        "UPDATE t SET create_ = 1",
        "SELECT 'DROP TABLE t'",
        "-- DROP TABLE t\nDELETE FROM t",
        "CREATE TEMPORARY TABLE t (id INT)",
        "DROP TEMPORARY TABLE t",
        "ROLLBACK TO SAVEPOINT s",
        "SAVEPOINT s",
        "SET @x = 1",
        "/*!40101 SET NAMES utf8mb4 */",
        "",
    };
    for (const char* sql : stays) EXPECT_FALSE(commitsByItself(sql)) << sql;
}

// What a connection remembers of a table's keys outlives only statements that cannot change
// them; anything in doubt drops it.
TEST(TableKeys, OnlyRowStatementsKeepTheRememberedKeys) {
    const char* keep[] = {
        "SELECT * FROM t",
        " update t SET a = 1",
        "INSERT INTO t VALUES (1);",
        "DELETE FROM t",
        "SHOW KEYS FROM t",
        "BEGIN",
        "begin work",
        "COMMIT",
        "ROLLBACK TO SAVEPOINT s",
        "START TRANSACTION",
        "WITH c AS (SELECT 1) SELECT * FROM c",
    };
    for (const char* sql : keep) EXPECT_TRUE(keepsTableKeys(sql)) << sql;
    const char* drop[] = {
        "ALTER TABLE t DROP PRIMARY KEY",
        "drop table t",
        "CREATE UNIQUE INDEX u ON t (a)",
        "RENAME TABLE t TO u",
        "TRUNCATE t",
        "USE other",
        "CALL p()",
        "EXECUTE s",
        "SET STATEMENT max_statement_time = 1 FOR ALTER TABLE t ADD KEY (a)",
        "BEGIN NOT ATOMIC ALTER TABLE t ADD UNIQUE (a); END",
        "/*!ALTER TABLE t ADD UNIQUE (a) */",
        "-- x\nALTER TABLE t ADD UNIQUE (a)",
        "UPDATE t SET a = 1; ALTER TABLE t ADD UNIQUE (a)",
        "SELECT_1",
        "",
    };
    for (const char* sql : drop) EXPECT_FALSE(keepsTableKeys(sql)) << sql;
}

class BatchTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        makeTable("t_b", "id INT PRIMARY KEY");
        srv->Execute("DROP TABLE IF EXISTS t_b_made");
    }
    void TearDown() override {
        if (srv) srv->Execute("DROP TABLE IF EXISTS t_b_made");
        DbTest::TearDown();
    }
};

// A statement that commits by itself would keep what came before it whatever follows: an
// all-or-nothing batch holding one is refused before anything runs. Without the
// transaction it runs.
TEST_F(BatchTest, AllOrNothingRefusesAStatementThatCommitsByItself) {
    for (const char* commit :
         {"CREATE TABLE t_b_made (id INT)", "TRUNCATE t_b", "COMMIT", "ALTER TABLE t_b COMMENT 'x'",
          "/*!40000 ALTER TABLE t_b DISABLE KEYS */"}) {
        SCOPED_TRACE(commit);
        reported.clear();
        EXPECT_FALSE(srv->MultiQuery(
            {"INSERT INTO t_b VALUES (1)", commit, "INSERT INTO t_b VALUES (1)"}, true));
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].number, kSelfCommittingError);
        EXPECT_EQ(reported[0].extra, commit);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_b").toInt(), 0);
        EXPECT_FALSE(srv->TableExist("t_b_made"));
    }
    reported.clear();
    EXPECT_TRUE(srv->MultiQuery({"CREATE TEMPORARY TABLE t_b_tmp (id INT)",
                                 "INSERT INTO t_b VALUES (1)", "DROP TEMPORARY TABLE t_b_tmp"}));
    EXPECT_TRUE(
        srv->MultiQuery({"INSERT INTO t_b VALUES (2)", "CREATE TABLE t_b_made (id INT)"}, false));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_b").toInt(), 2);
    EXPECT_TRUE(srv->TableExist("t_b_made"));
    EXPECT_TRUE(reported.empty());
}

// The connection goes silent during the batch's rollback (a network that drops
// everything): the rollback fails unseen. The batch's transaction still ends with the
// batch: the caller's next statements run, on a new connection, and nothing of the batch
// stayed.
TEST_F(BatchTest, TheBatchsTransactionEndsWithTheBatch) {
    int readTimeout = TBrovanSrv::nDefaultReadTimeout;
    TBrovanSrv::nDefaultReadTimeout = 1;
    auto s = connect("silent");
    TBrovanSrv::nDefaultReadTimeout = readTimeout;
    ASSERT_FALSE(s->lError);
    int silent[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, silent), 0);
    auto onError = s->bOnError;
    s->bOnError = [&](TBrovanSrv& srv, int n, bool internal,
                      const std::optional<std::string>& extra) {
        onError(srv, n, internal, extra);
        // The server's end is closed (which rolls its transaction back); what is sent
        // from now on gets no answer.
        if (n == kDuplicateKeyError) dup2(silent[0], mysql_get_socket(srv.hMysql->get()));
    };
    EXPECT_FALSE(s->MultiQuery({"INSERT INTO t_b VALUES (5)", "INSERT INTO t_b VALUES (5)"}));
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].number, kDuplicateKeyError);
    EXPECT_EQ(reported[1].number, kMultiQueryError);
    reported.clear();
    s->bOnError = onError;
    EXPECT_TRUE(s->Execute("INSERT INTO t_b VALUES (6)"));
    EXPECT_TRUE(s->Execute("INSERT INTO t_b VALUES (7)"));
    for (const auto& r : reported) ADD_FAILURE() << "reported " << r.number;
    EXPECT_EQ(scalar("SELECT GROUP_CONCAT(id ORDER BY id) FROM t_b").toText(), "6,7");
    s->End();
    close(silent[0]);
    close(silent[1]);
}

}  // namespace
