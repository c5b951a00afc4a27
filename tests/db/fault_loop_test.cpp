// The connection lost at each call of an operation in turn (the binding's fault seam):
// a transactional batch, a row saved from a query, a bound write, a backup and a restore.
// Each failure is reported, the tables are left wholly before or after, a backup file is
// complete or not there, and no lock stays behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "db/binding/mysql_binding.h"
#include "fault_loop.h"
#include "test_server.h"

namespace fs = std::filesystem;
using brovan::TBrovanSrv;
using brovan::Value;
using brovan::fault::Fate;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class FaultLoop : public DbTest, public ::testing::WithParamInterface<Fate> {
protected:
    void SetUp() override {
        if (!brovan::fault::available()) GTEST_SKIP() << "the library is built without the seam";
        DbTest::SetUp();
        if (IsSkipped()) return;
        admin = quiet("FAULT_ADMIN");
        probe = fault_loop::lockProbe(db.host, db.user, db.password, db.port, "brovan_man");
        probe->bOnError = [](TBrovanSrv&, int, bool, const std::optional<std::string>&) {};
        dir = fs::path(::testing::TempDir()) / ("brovan_fault_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        brovan::fault::disarm();
        if (admin) {
            admin->Execute("SET SESSION foreign_key_checks = 0");
            admin->Execute("DROP VIEW IF EXISTS fl_restore_view");
            for (const auto& t : made_) admin->Execute("DROP TABLE IF EXISTS " + t);
            // What restores cut short by a lost connection left under their staging names.
            auto q = admin->Query(
                "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                "DATABASE() AND TABLE_NAME LIKE '#brovan\\_%'");
            std::vector<std::string> left;
            for (; !q->Eof(); q->Skip()) {
                std::string name = q->FieldGet(1).toText();
                left.push_back(name.erase(name.find_last_not_of(' ') + 1));
            }
            q->End();
            for (const auto& t : left) admin->Execute("DROP TABLE IF EXISTS `" + t + "`");
            admin->End();
        }
        if (probe) probe->End();
        if (!dir.empty()) fs::remove_all(dir);
        DbTest::TearDown();
    }

    std::shared_ptr<TBrovanSrv> quiet(const std::string& name) {
        auto s = connect(name);
        s->bOnError = [](TBrovanSrv&, int, bool, const std::optional<std::string>&) {};
        return s;
    }

    // A table (id, v) holding rows "id:v,id:v".
    void fill(const std::string& table, const std::string& rows) {
        if (std::find(made_.begin(), made_.end(), table) == made_.end()) made_.push_back(table);
        ASSERT_TRUE(admin->Execute("CREATE TABLE IF NOT EXISTS " + table +
                                   " (id INT PRIMARY KEY, v INT) ENGINE=InnoDB"));
        ASSERT_TRUE(admin->Execute("DELETE FROM " + table));
        std::string values;
        std::istringstream in(rows);
        for (std::string pair; std::getline(in, pair, ',');) {
            auto colon = pair.find(':');
            values += (values.empty() ? "(" : ",(") + pair.substr(0, colon) + "," +
                      pair.substr(colon + 1) + ")";
        }
        if (!values.empty()) {
            ASSERT_TRUE(admin->Execute("INSERT INTO " + table + " VALUES " + values));
        }
    }

    // "id:v,..." in key order; "missing" when there is no such table.
    std::string rowsOf(const std::string& table) {
        if (!admin->TableExist(table)) return "missing";
        auto q = admin->Query(
            "SELECT COALESCE(GROUP_CONCAT(CONCAT(id, ':', v) ORDER BY id), '') "
            "FROM " +
            table);
        std::string s = q->FieldGet(1).toText();
        q->End();
        return s;
    }

    fault_loop::Operation operation(const std::string& name, std::vector<std::string> tables) {
        fault_loop::Operation op;
        op.name = name;
        op.tables = tables;
        op.reports = [this] { return static_cast<int>(reported.size()); };
        op.state = [this, tables] {
            std::string s;
            for (const auto& t : tables) s += (s.empty() ? "" : "|") + rowsOf(t);
            return s;
        };
        return op;
    }

    void loop(fault_loop::Operation& op) {
        // A new server object each time, so that every run makes the same calls (nothing
        // kept from the run before: table structures, prepared statements).
        op.reset = [this, reset = op.reset] {
            srv->End();
            srv = connect();
            reset();
        };
        // The state a run without failure leaves.
        op.reset();
        ASSERT_TRUE(op.run()) << op.name << " fails without a fault";
        op.after = op.state();
        op.allowed.push_back(op.after);
        op.reset();
        op.allowed.push_back(op.state());
        auto counts = fault_loop::run(op, GetParam(), *probe);
        EXPECT_GT(counts.failures, 0) << op.name << ": no call of it was counted";
    }

    std::shared_ptr<TBrovanSrv> admin, probe;
    fs::path dir;

private:
    std::vector<std::string> made_;
};

TEST_P(FaultLoop, TransactionalBatchIsAllOrNothing) {
    auto op = operation("MultiQuery", {"fl_batch"});
    op.reset = [&] {
        fill("fl_batch", "1:10,2:20");
        reported.clear();
    };
    op.run = [&] {
        return srv->MultiQuery({"UPDATE fl_batch SET v = v + 1 WHERE id = 1",
                                "INSERT INTO fl_batch VALUES (3, 30)",
                                "DELETE FROM fl_batch WHERE id = 2"});
    };
    loop(op);
}

TEST_P(FaultLoop, SavedRowIsWrittenOnceOrNot) {
    auto op = operation("Save", {"fl_save"});
    std::shared_ptr<brovan::TBrovanQry> q;
    op.reset = [&] {
        if (q) q->End();
        fill("fl_save", "1:10,2:20,3:30");
        q = srv->Query("SELECT id, v FROM fl_save ORDER BY id");
        ASSERT_EQ(q->RecCount(), 3);
        reported.clear();
    };
    op.run = [&] {
        q->GoTo(2);
        q->FieldPut("v", Value(99));
        return q->Save() && !srv->lError;
    };
    loop(op);
    if (q) q->End();
}

TEST_P(FaultLoop, BoundWriteIsWrittenOnceOrNot) {
    auto op = operation("Execute (bound)", {"fl_bound"});
    op.reset = [&] {
        fill("fl_bound", "1:10");
        reported.clear();
    };
    op.run = [&] {
        return srv->Execute("INSERT INTO fl_bound VALUES (?, ?)", {Value(2), Value(20)});
    };
    loop(op);
}

// Rows in several exchanges of one transaction: all of them or none.
TEST_P(FaultLoop, BoundBatchIsAllOrNothing) {
    auto op = operation("ExecuteBatch", {"fl_bound_batch"});
    op.reset = [&] {
        fill("fl_bound_batch", "1:10");
        reported.clear();
    };
    std::vector<brovan::ValueArray> rows;
    for (int id = 2; id <= 7; ++id) rows.push_back({Value(id), Value(id * 10)});
    op.run = [&] {
        return srv->ExecuteBatch("INSERT INTO fl_bound_batch VALUES (?, ?)", rows, 2).ok();
    };
    loop(op);
}

TEST_P(FaultLoop, BackupIsCompleteOrNotWritten) {
    auto op = operation("Backup", {"fl_backup"});
    const fs::path file = dir / "fl.sql";
    const std::string old = "an earlier file\r\n";
    op.reset = [&] {
        fill("fl_backup", "1:10,2:20,3:30,4:40,5:50,6:60,7:70");
        std::ofstream(file, std::ios::binary) << old;
        reported.clear();
    };
    // Backup gives true when no complete backup was written.
    op.run = [&] {
        return !srv->Backup({"fl_backup"}, file.string(), true, true, 3, "-- fault loop", "-- end");
    };
    std::string complete;
    op.promise = [&](bool done) -> std::string {
        size_t files = std::distance(fs::directory_iterator(dir), fs::directory_iterator());
        if (files != 1) return std::to_string(files) + " files in the folder";
        std::string text = readAll(file);
        if (!done) return text == old ? "" : "the earlier file was replaced";
        if (complete.empty()) complete = text;  // the first run is the one without failure
        if (text != complete) return "an incomplete file: " + text;
        // Once every row is read, nothing is left to fail: a complete backup reports no
        // fault (the snapshot and the locks end with their sessions).
        return reported.empty() ? "" : "a complete backup reported a fault";
    };
    loop(op);
}

// Every table of the file as it was or as the file has it, never missing: a plain table
// (built aside and swapped in), a view over it, and a parent and a child table tied by a
// foreign key (replaced where they stand, so that the key keeps naming them: there, a
// restore cut short before the rows may leave the table empty, but there).
TEST_P(FaultLoop, RestoreLeavesEveryTableAsBeforeOrAsInTheFile) {
    const std::vector<std::string> plain = {"fl_restore", "fl_restore_view"};
    const std::vector<std::string> keyed = {"fl_restore_parent", "fl_restore_child"};
    std::vector<std::string> tables = plain;
    tables.insert(tables.end(), keyed.begin(), keyed.end());
    auto op = operation("Restore", tables);
    const fs::path file = dir / "fl.sql";
    ASSERT_TRUE(admin->Execute("SET SESSION foreign_key_checks = 0"));
    auto fillAll = [&](const std::string& rows) {
        for (const auto& t : {"fl_restore", "fl_restore_parent", "fl_restore_child"}) fill(t, rows);
    };
    fillAll("1:1,2:2,3:3,4:4,5:5");
    ASSERT_TRUE(
        admin->Execute("ALTER TABLE fl_restore_child ADD FOREIGN KEY (v) REFERENCES "
                       "fl_restore_parent (id)"));
    ASSERT_TRUE(
        admin->Execute("CREATE OR REPLACE VIEW fl_restore_view AS SELECT id, v FROM fl_restore"));
    ASSERT_FALSE(
        srv->Backup({"fl_restore_child", "fl_restore_view", "fl_restore_parent", "fl_restore"},
                    file.string(), true, true, 2));
    std::map<std::string, std::string> inFile;
    for (const auto& t : tables) inFile[t] = rowsOf(t);
    op.reset = [&] {
        fillAll("1:10,2:20");
        reported.clear();
    };
    op.reset();
    std::map<std::string, std::string> before;
    for (const auto& t : tables) before[t] = rowsOf(t);
    // Each table as "before", "file" or "empty" (or its rows, or "missing").
    op.state = [&, tables] {
        std::string s;
        for (const auto& t : tables) {
            std::string rows = rowsOf(t);
            s += s.empty() ? "" : "|";
            s += rows == before[t]   ? "before"
                 : rows == inFile[t] ? "file"
                 : rows.empty()      ? "empty"
                                     : rows;
        }
        return s;
    };
    op.run = [&] { return srv->Restore(file.string()); };
    std::vector<std::string> states = {""};
    for (const auto& t : tables) {
        std::vector<std::string> longer;
        const bool inPlace = std::find(keyed.begin(), keyed.end(), t) != keyed.end();
        for (const auto& s : states)
            for (const char* fate : {"before", "file", "empty"})
                if (inPlace || std::string(fate) != "empty")
                    longer.push_back(s + (s.empty() ? "" : "|") + fate);
        states = std::move(longer);
    }
    op.allowed = states;
    loop(op);
}

// The seam's failure is a lost connection as the client library meets one: 2013 on the
// call, the connection closed (a poll sees it, the next statement gets 2006 from the client
// library itself) and the server's session ended.
TEST_F(DbTest, SeamLosesTheConnectionForReal) {
    if (!brovan::fault::available()) GTEST_SKIP() << "the library is built without the seam";
    srv->lReConnect = false;  // the dead connection stays to be looked at
    const long long id = scalar("SELECT CONNECTION_ID()").toInt();
    brovan::fault::failCall(1);
    EXPECT_FALSE(srv->Execute("DO 1"));
    EXPECT_TRUE(brovan::fault::tally().fired);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back().number, brovan::kServerLostError);
    EXPECT_EQ(brovan::MYSQLLINKSTATE(srv->hMysql), brovan::LinkState::Closed);
    EXPECT_NE(brovan::MYSQLQUERY(srv->hMysql, "DO 1"), 0);
    EXPECT_EQ(brovan::MYSQLGETERRNO(srv->hMysql), 2006u);

    auto other = connect("FAULT_OTHER");
    bool gone = false;
    for (int i = 0; i < 100 && !gone; ++i) {
        auto q = other->Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " +
                              std::to_string(id));
        gone = q->FieldGet(1).toInt() == 0;
        q->End();
        if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(gone) << "the server still holds the session";
    other->End();
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Fates, FaultLoop, ::testing::Values(Fate::NotSent, Fate::AnswerLost),
                         [](const auto& info) {
                             return info.param == Fate::NotSent ? "NotSent" : "AnswerLost";
                         });
