// Backup and Restore against the test server: the chunks and their progress calls, a round
// trip of every column kind, cancellation and failures, and the snapshot.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "db/backup.h"
#include "db/binding/backup_rows.h"
#include "db/binding/mysql_binding.h"
#include "test_server.h"

namespace fs = std::filesystem;
using brovan::TBrovanSrv;

namespace {

// Reads the whole file in binary, so CR LF pairs and NUL bytes come back as they are in the file;
// a file that cannot be opened gives an empty string.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The number N of the last "VALUES (1,N)" on the first line that inserts into table, as the
// pattern "INSERT INTO `table` .* VALUES \(1,(-?[0-9]+)\)" finds it (std::regex drew false
// warnings from GCC 12 in the sanitizer build); nothing when no line has one.
std::optional<int> valueOfRowOne(const std::string& text, const std::string& table) {
    const std::string start = "INSERT INTO `" + table + "` ";
    const std::string mark = " VALUES (1,";
    // Each occurrence of the INSERT head starts a candidate line, cut at the next CR or LF; when
    // none follows, npos minus at runs the line to the end of the text.
    for (size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        const std::string line = text.substr(at, text.find_first_of("\r\n", at) - at);
        // Marks are tried from the right; the bound v >= start.size() keeps the search past the
        // INSERT head and stops v - 1 from wrapping below zero.
        for (size_t v = line.rfind(mark); v != std::string::npos && v >= start.size();
             v = line.rfind(mark, v - 1)) {
            const size_t from = v + mark.size();
            // One optional minus sign, then at least one digit that must be followed by ')'.
            // Example: "... VALUES (1,997),(2,3)" gives from on "997", end on ')', and 997;
            // "(1,-3)" keeps the sign in the substring and gives -3; "(1,5,6)" ends on ',' and is
            // passed over.
            const size_t digits = from + (from < line.size() && line[from] == '-' ? 1 : 0);
            const size_t end = line.find_first_not_of("0123456789", digits);
            if (end != std::string::npos && end > digits && line[end] == ')') {
                return std::stoi(line.substr(from, end - from));
            }
        }
    }
    return std::nullopt;
}

// The next search starts one past the last hit, so overlapping occurrences count: "aa" is found 3
// times in "aaaa".
size_t countOf(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// One recorded progress call; the defaulted equality lets whole vectors of calls be compared.
struct Call {
    int code;
    std::string table;
    long long rows;
    bool operator==(const Call&) const = default;
};

class BackupTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Without a server the test is skipped and no folder is made.
        if (IsSkipped()) return;
        // The folder carries the process id and the test's name, and is removed first, because
        // several tests count the entries in it and a leftover from an earlier run would change
        // the count.
        dir = fs::path(::testing::TempDir()) /
              ("brovan_backup_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        DbTest::TearDown();
    }

    // Every row as the hex of every column (NULL as ~), in key order.
    std::vector<std::string> fingerprint(const std::string& table,
                                         const std::vector<std::string>& columns) {
        // Builds CONCAT_WS('|', IFNULL(HEX(c), '~'), ...): HEX makes binary bytes, NULs and line
        // ends comparable as text, and '~' keeps NULL apart from an empty value, whose HEX is
        // empty too.
        std::string expr = "CONCAT_WS('|'";
        for (const auto& c : columns) expr += ", IFNULL(HEX(" + c + "), '~')";
        expr += ")";
        std::vector<std::string> rows;
        // Rows come in id order, so the table needs an id column and two fingerprints line up row
        // by row.
        auto q = srv->Query("SELECT " + expr + " FROM " + table + " ORDER BY id");
        for (; !q->Eof(); q->Skip()) rows.push_back(q->FieldGet(1).toText());
        q->End();
        return rows;
    }

    // The backup's progress calls, recorded; stopAt cancels at the first inner call of
    // that many rows.
    TBrovanSrv::BackupCallback recorder(std::vector<Call>& calls, long long stopAt = -1) {
        // The callback holds calls by reference, so the vector must outlive the backup. Returning
        // true cancels the backup, and only on a kBackupRows call whose count equals stopAt; the
        // default of -1 matches no count, which is never negative.
        return [&calls, stopAt](int code, const std::string& t, int, int, long long rows) {
            calls.push_back({code, t, rows});
            return code == TBrovanSrv::kBackupRows && rows == stopAt;
        };
    }

    fs::path dir;
};

TEST_F(BackupTest, ChunksOfATableAndAnEmptyOne) {
    makeTable("bk_many", "id INT PRIMARY KEY, v VARCHAR(20)");
    makeTable("bk_none", "id INT PRIMARY KEY");
    ASSERT_TRUE(
        srv->Execute("INSERT INTO bk_many SELECT seq, CONCAT('v', seq) FROM seq_1_to_1200"));
    std::vector<Call> calls;
    fs::path file = dir / "many.sql";
    // Backup returns false when it finished; by the pairing in the options test, the third
    // argument is the drop flag, the fourth allows overwriting and the fifth is the number of rows
    // per chunk. BK_None is given in mixed case.
    EXPECT_FALSE(srv->Backup({"bk_many", "BK_None"}, file, false, false, 500, {}, {}, false,
                             recorder(calls)));
    EXPECT_FALSE(srv->lError);
    EXPECT_TRUE(reported.empty());

    // Before each chunk, after every 500 rows inside one, and once after the table.
    std::vector<Call> expected = {
        {TBrovanSrv::kBackupStarting, "", 0},       {TBrovanSrv::kBackupTable, "bk_many", 0},
        {TBrovanSrv::kBackupRows, "bk_many", 0},    {TBrovanSrv::kBackupRows, "bk_many", 500},
        {TBrovanSrv::kBackupRows, "bk_many", 500},  {TBrovanSrv::kBackupRows, "bk_many", 1000},
        {TBrovanSrv::kBackupRows, "bk_many", 1000}, {TBrovanSrv::kBackupRows, "bk_many", 1200},
        {TBrovanSrv::kBackupTable, "bk_none", 0},   {TBrovanSrv::kBackupRows, "bk_none", 0},
        {TBrovanSrv::kBackupRows, "bk_none", 0},    {TBrovanSrv::kBackupWritten, file.string(), 0}};
    EXPECT_EQ(calls, expected);

    std::string text = readAll(file);
    // The header keeps the table names as they were given, BK_None included, while the blocks and
    // calls use the stored name bk_none.
    EXPECT_TRUE(text.starts_with("-- CLASS TBrovan, for Tarrow\r\n" + std::string(33, '-') +
                                 "\r\n\r\n** Table: bk_many\r\n** Table: BK_None\r\n"));
    EXPECT_EQ(countOf(text, "INSERT INTO `bk_many` (`id`,`v`) VALUES "), 3u);
    // Only the table with rows is locked; bk_none still gets its own block.
    EXPECT_EQ(countOf(text, "LOCK TABLES `bk_many` WRITE;\r\n"), 1u);
    EXPECT_EQ(countOf(text, "LOCK TABLES `bk_none`"), 0u);
    EXPECT_EQ(countOf(text, "** BEGIN bk_none\r\n"), 1u);
    EXPECT_EQ(countOf(text, std::string(1, '\0')), 0u);
    // Every line ends with CR LF; each chunk is a line of its own.
    EXPECT_EQ(countOf(text, "\n"), countOf(text, "\r\n"));
    // Row 500 ends the first chunk's line and the next line starts a new INSERT, so chunks never
    // share a line.
    EXPECT_NE(text.find("(500,'v500')\r\nINSERT INTO `bk_many`"), std::string::npos);
    EXPECT_NE(text.find("(1200,'v1200')\r\nUNLOCK TABLES\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n-- Dump completed on "), std::string::npos);
}

TEST_F(BackupTest, RoundTripOfEveryColumnKindIsExact) {
    makeTable("bk_kinds",
              "id INT PRIMARY KEY, t VARCHAR(300), tx TEXT, b BLOB, vb VARBINARY(300), "
              "d DECIMAL(30,10), u BIGINT UNSIGNED, i BIGINT, dt DATE, tm TIME, dtm DATETIME(6), "
              "ts TIMESTAMP NULL DEFAULT NULL, bt BIT(9), f DOUBLE, e ENUM('a','b'), y YEAR, "
              "`order` INT");
    makeTable("bk_empty", "id INT PRIMARY KEY, note TEXT");
    makeTable("bk_victim", "id INT");
    // The hex of every byte from 0 to 255 in order, 512 characters, unhexed into the blob so every
    // byte value is stored once.
    std::string allBytes;
    for (int c = 0; c < 256; ++c)
        allBytes += "0123456789ABCDEF"[c >> 4], allBytes += "0123456789ABCDEF"[c & 15];
    ASSERT_TRUE(srv->Execute(
        "INSERT INTO bk_kinds VALUES (1, 'O''Brien \\\\ back\\\\slash \"q\"', "
        "CONCAT('line1', CHAR(13), CHAR(10), 'line2', CHAR(0), 'zero ', _utf8mb4 X'F09F9880'), "
        "UNHEX('" +
        allBytes +
        "'), '', 12345678901234567890.0123456789, 18446744073709551615, "
        "-9223372036854775808, '2024-02-29', '-838:59:59', '2024-01-01 10:11:12.123456', "
        "'2038-01-19 03:14:07', b'101010101', 1.5, 'b', 2155, 7)"));
    // NULL beside the empty text.
    ASSERT_TRUE(srv->Execute("INSERT INTO bk_kinds (id, t) VALUES (2, '')"));
    // Values that hold the file's markers and statement words, and one crafted to become SQL.
    ASSERT_TRUE(srv->Execute(
        "INSERT INTO bk_kinds (id, t, tx) VALUES (3, 'x''); DROP TABLE bk_victim; --', "
        "CONCAT(CHAR(13,10), '** BEGIN z', CHAR(13,10), 'CREATE TABLE q (a INT)', CHAR(13,10), "
        "'INSERT INTO bk_kinds (id) VALUES (99)', CHAR(10), 'LOCK TABLES bk_kinds WRITE;', "
        "CHAR(13,10), 'UNLOCK TABLES', CHAR(13,10), 'CREATE DATABASE IF NOT EXISTS evil', "
        "CHAR(13,10), 'DROP TABLE bk_kinds', CHAR(13,10), '** END z'))"));
    const std::vector<std::string> columns = {"id", "t", "tx", "b",  "vb",     "d",
                                              "u",  "i", "dt", "tm", "dtm",    "ts",
                                              "bt", "f", "e",  "y",  "`order`"};
    // The fingerprint is taken before the drop and compared with the restored table after it.
    auto before = fingerprint("bk_kinds", columns);
    ASSERT_EQ(before.size(), 3u);

    fs::path file = dir / "kinds.sql";
    // The drop flag makes the file create the tables again, so both can be dropped and restored
    // from nothing.
    ASSERT_FALSE(srv->Backup({"bk_kinds", "bk_empty"}, file, true));
    ASSERT_FALSE(srv->lError);
    ASSERT_TRUE(srv->Execute("DROP TABLE bk_kinds"));
    ASSERT_TRUE(srv->Execute("DROP TABLE bk_empty"));

    std::vector<std::string> sent;
    // Records each statement after it has run, to count how many inserts and renames the restore
    // sent.
    srv->bOnAfterQuery = [&](TBrovanSrv&, const std::string& sql) { sent.push_back(sql); };
    EXPECT_TRUE(srv->Restore(file));
    EXPECT_FALSE(srv->lError);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(fingerprint("bk_kinds", columns), before);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM bk_empty").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM bk_victim").toInt(), 0);  // still there
    // Each statement once: two tables made aside and put in place, one locked, its rows in
    // one statement (a bulk load, on this server).
    size_t inserts = 0, renames = 0;
    for (const auto& s : sent) {
        inserts +=
            s.starts_with("INSERT INTO `#brovan_new_") ||
            s.starts_with("LOAD DATA LOCAL INFILE 'brovan-restore-rows' INTO TABLE `#brovan_new_");
        renames += s.starts_with("RENAME TABLE `#brovan_new_");
    }
    // bk_empty has no rows and therefore no insert; both tables were built under #brovan_new_
    // names and renamed into place.
    EXPECT_EQ(inserts, 1u);
    EXPECT_EQ(renames, 2u);
}

TEST_F(BackupTest, CancelledBackupLeavesNoFinishedFile) {
    makeTable("bk_cancel", "id INT PRIMARY KEY");
    ASSERT_TRUE(srv->Execute("INSERT INTO bk_cancel SELECT seq FROM seq_1_to_30"));
    fs::path file = dir / "cancel.sql";
    {
        // The old contents must survive the cancelled backup unchanged.
        std::ofstream old(file);
        old << "an earlier backup";
    }
    std::vector<Call> calls;
    // With chunks of 10 the calls run 0, 10, 10, 20, so the backup is cancelled after its second
    // chunk; a cancelled Backup returns true but leaves lError unset. The fourth argument allows
    // the existing file to be overwritten.
    EXPECT_TRUE(
        srv->Backup({"bk_cancel"}, file, false, true, 10, {}, {}, false, recorder(calls, 20)));
    EXPECT_FALSE(srv->lError);
    EXPECT_EQ(calls.back(), (Call{TBrovanSrv::kBackupCancelled, "", 0}));
    EXPECT_EQ(readAll(file), "an earlier backup");
    // The folder holds only the old file: no temporary is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(BackupTest, FailuresAreReportedAndLeaveNoFile) {
    makeTable("bk_ok", "id INT");
    fs::path file = dir / "f.sql";
    struct Case {
        const char* what;
        std::vector<std::string> tables;
        fs::path target;
        int error;
    };
    { std::ofstream(dir / "exists.sql") << "x"; }
    const Case cases[] = {
        {"missing table after a good one", {"bk_ok", "bk_missing"}, file, 1146},
        {"no tables", {}, file, brovan::kBackupNoTablesError},
        {"existing file, no overwrite", {"bk_ok"}, dir / "exists.sql", brovan::kBackupFileError},
        {"folder that does not exist", {"bk_ok"}, dir / "no" / "f.sql", brovan::kBackupCreateError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reported.clear();
        // Backup returns true on failure, sets lError, and the first reported error is the case's
        // number.
        EXPECT_TRUE(srv->Backup(c.tables, c.target));
        EXPECT_TRUE(srv->lError);
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.front().number, c.error);
        // No f.sql even when the first table was read fine: the file appears only after a complete
        // backup.
        EXPECT_FALSE(fs::exists(file));
    }
    // Only exists.sql is in the folder after all the cases.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // The server stays usable.
    EXPECT_TRUE(srv->Execute("INSERT INTO bk_ok VALUES (1)"));
}

TEST_F(BackupTest, RestoreStopsAtAFailedStatementAndUnlocks) {
    makeTable("bk_r", "id INT PRIMARY KEY");
    makeTable("bk_other", "id INT");
    fs::path file = dir / "bad.sql";
    // A backup file's shape: a "** Table:" line per table, then a "** BEGIN"/"** END" block per
    // table with one statement on each CR LF line; the second INSERT repeats key 2.
    std::ofstream(file, std::ios::binary)
        << "** Table: bk_r\r\n** BEGIN bk_r\r\nLOCK TABLES `bk_r` WRITE;\r\n"
           "INSERT INTO `bk_r` (id) VALUES (1),(2)\r\n"
           "INSERT INTO `bk_r` (id) VALUES (2)\r\nINSERT INTO `bk_r` (id) VALUES (3)\r\n"
           "UNLOCK TABLES\r\n** END bk_r\r\n";
    std::vector<int> codes;
    // Restore returns true when it succeeded; the callback gets a code, a table, two counts, and
    // returns false so it never cancels.
    EXPECT_FALSE(srv->Restore(file, false, [&](int code, const std::string&, long long, long long) {
        codes.push_back(code);
        return false;
    }));
    EXPECT_TRUE(srv->lError);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, brovan::kDuplicateKeyError);  // duplicate key
    // A start call and three statement calls: nothing after the failing statement reached the
    // callback.
    EXPECT_EQ(codes,
              (std::vector<int>{TBrovanSrv::kRestoreStarting, TBrovanSrv::kRestoreStatement,
                                TBrovanSrv::kRestoreStatement, TBrovanSrv::kRestoreStatement}));
    // Not locked any more: another table can be written.
    EXPECT_TRUE(srv->Execute("INSERT INTO bk_other VALUES (1)"));
    // The table's rows went in as one transaction, rolled back.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM bk_r").toInt(), 0);
    // The rollback also put autocommit back on.
    EXPECT_EQ(scalar("SELECT @@autocommit").toInt(), 1);

    reported.clear();
    // A restore file that cannot be read is reported as kBackupFileError.
    EXPECT_FALSE(srv->Restore((dir / "missing.sql").string()));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, brovan::kBackupFileError);
}

// A table's chunks go to the server joined into longer statements: a duplicate of a unique
// key in a later chunk is still refused and leaves no row, and the session's unique checks
// are as they were.
TEST_F(BackupTest, RestoreIntoANewTableStillRefusesDuplicateKeys) {
    makeTable("bk_u", "id INT PRIMARY KEY");
    // Makes a backup of bk_u with a unique key on u; lastRows becomes the second chunk, so a clash
    // with the first chunk can only be seen across chunks.
    auto fileWith = [&](const std::string& name, const std::string& lastRows) {
        fs::path file = dir / name;
        std::ofstream(file, std::ios::binary)
            << "** Table: bk_u\r\n** BEGIN bk_u\r\nDROP TABLE IF EXISTS `bk_u`\r\n"
               "CREATE TABLE `bk_u` (id INT PRIMARY KEY, u INT, UNIQUE KEY by_u (u))"
               " ENGINE=InnoDB\r\nLOCK TABLES `bk_u` WRITE;\r\n"
               "INSERT INTO `bk_u` (`id`,`u`) VALUES (1,10),(2,20)\r\n"
               "INSERT INTO `bk_u` (`id`,`u`) VALUES "
            << lastRows << "\r\nUNLOCK TABLES\r\n** END bk_u\r\n";
        return file;
    };
    // The existing bk_u has only an id column and one row, 7.
    ASSERT_TRUE(srv->Execute("INSERT INTO bk_u VALUES (7)"));
    // (4,10) repeats u = 10 from the first chunk.
    EXPECT_FALSE(srv->Restore(fileWith("dup.sql", "(3,30),(4,10)")));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported[0].number, brovan::kDuplicateKeyError);
    // The new table was built aside: the old one stays as it was, and the other goes.
    EXPECT_EQ(scalar("SELECT GROUP_CONCAT(id) FROM bk_u").toText(), "7");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                     "DATABASE() AND TABLE_NAME = 'bk_u'")
                  .toInt(),
              1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                     "DATABASE() AND TABLE_NAME LIKE '#brovan%'")
                  .toInt(),
              0);
    EXPECT_EQ(scalar("SELECT @@SESSION.unique_checks").toInt(), 1);
    reported.clear();
    std::vector<std::string> inserts;
    srv->bDebug = [&](const std::string& sql, const std::string&, int) {
        if (sql.starts_with("INSERT INTO `bk_u`") || sql.starts_with("LOAD DATA"))
            inserts.push_back(sql);
    };
    // An old table a restore cut short after its swap left goes; a name alike stays.
    ASSERT_TRUE(srv->Execute("CREATE TABLE `#brovan_old_0123456789abcdef` (id INT)"));
    ASSERT_TRUE(srv->Execute("CREATE TABLE `#brovan_old_keep` (id INT)"));
    EXPECT_TRUE(srv->Restore(fileWith("good.sql", "(3,30),(4,40)")));
    srv->bDebug = {};
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(scalar("SELECT GROUP_CONCAT(TABLE_NAME) FROM information_schema.TABLES WHERE "
                     "TABLE_SCHEMA = DATABASE() AND TABLE_NAME LIKE '#brovan%'")
                  .toText(),
              "#brovan_old_keep");
    ASSERT_TRUE(srv->Execute("DROP TABLE `#brovan_old_keep`"));
    // Both chunks in one statement: the server's bulk load of their rows, into the table
    // built aside.
    ASSERT_EQ(inserts.size(), 1u);
    const std::string into =
        "LOAD DATA LOCAL INFILE 'brovan-restore-rows' INTO TABLE `#brovan_new_";
    EXPECT_EQ(inserts[0].substr(0, into.size()), into);
    // The tail of the load statement: utf8mb4 text, tab between fields, backslash as escape,
    // newline between rows, then the column list.
    EXPECT_EQ(inserts[0].substr(inserts[0].find("` CHARACTER SET")),
              "` CHARACTER SET utf8mb4 FIELDS TERMINATED BY '\\t' ESCAPED BY '\\\\' LINES "
              "TERMINATED BY '\\n' (`id`,`u`)");
    EXPECT_EQ(scalar("SELECT COUNT(*) = 4 AND COUNT(DISTINCT u) = 4 FROM bk_u").toInt(), 1);
    auto check = srv->Query("CHECK TABLE bk_u");
    // The fourth column of CHECK TABLE's answer is its message text.
    EXPECT_EQ(check->FieldGet(4).toText(), "OK");
    check->End();
    EXPECT_EQ(scalar("SELECT @@SESSION.unique_checks").toInt(), 1);
    // The unique index on u is in force after the load: u = 10 is refused again.
    EXPECT_FALSE(srv->Execute("INSERT INTO bk_u VALUES (5, 10)"));  // the index holds
}

TEST_F(BackupTest, RestoreReadsEscapesInASessionWithoutThem) {
    makeTable("bk_esc", "id INT PRIMARY KEY, t TEXT");
    // Stores a, a quote, b, CR LF, c, a backslash and d.
    ASSERT_TRUE(
        srv->Execute("INSERT INTO bk_esc VALUES (1, CONCAT('a''b', CHAR(13,10), 'c\\\\d'))"));
    fs::path file = dir / "esc.sql";
    ASSERT_FALSE(srv->Backup({"bk_esc"}, file, true));
    // The file was written with backslash escapes; the restore must read them as such although the
    // session now takes backslashes literally.
    ASSERT_TRUE(
        srv->Execute("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')"));
    ASSERT_TRUE(srv->Execute("DELETE FROM bk_esc"));
    EXPECT_TRUE(srv->Restore(file));
    EXPECT_EQ(scalar("SELECT HEX(t) FROM bk_esc").toText(), "6127620D0A635C64");
    // The restore leaves the session's mode as it found it.
    EXPECT_EQ(scalar("SELECT LOCATE('NO_BACKSLASH_ESCAPES', @@SESSION.sql_mode) > 0").toInt(), 1);
}

TEST_F(BackupTest, CancelledRestore) {
    makeTable("bk_c", "id INT");
    makeTable("bk_other", "id INT");
    fs::path file = dir / "c.sql";
    std::ofstream(file, std::ios::binary) << "** Table: bk_c\r\n** BEGIN bk_c\r\n"
                                             "INSERT INTO `bk_c` (id) VALUES (1)\r\n"
                                             "LOCK TABLES `bk_c` WRITE;\r\n"
                                             "INSERT INTO `bk_c` (id) VALUES (2)\r\n"
                                             "INSERT INTO `bk_c` (id) VALUES (3)\r\n"
                                             "** END bk_c\r\n";
    std::vector<std::pair<int, long long>> calls;
    EXPECT_FALSE(
        srv->Restore(file, false, [&](int code, const std::string&, long long n, long long no) {
            calls.push_back({code, no});
            EXPECT_TRUE(code != TBrovanSrv::kRestoreStatement || n == 7);
            return code == TBrovanSrv::kRestoreStatement && no == 6;
        }));
    // A cancelled restore fails but does not set lError.
    EXPECT_FALSE(srv->lError);
    EXPECT_EQ(calls, (std::vector<std::pair<int, long long>>{{TBrovanSrv::kRestoreStarting, 0},
                                                             {TBrovanSrv::kRestoreStatement, 3},
                                                             {TBrovanSrv::kRestoreStatement, 4},
                                                             {TBrovanSrv::kRestoreStatement, 5},
                                                             {TBrovanSrv::kRestoreStatement, 6},
                                                             {TBrovanSrv::kRestoreCancelled, 0}}));
    // The rows before the lock stay; the locked table's unfinished part is rolled back,
    // and the session is left unlocked, in autocommit.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM bk_c").toInt(), 1);
    EXPECT_EQ(scalar("SELECT @@autocommit").toInt(), 1);
    EXPECT_TRUE(srv->Execute("INSERT INTO bk_other VALUES (1)"));
}

TEST_F(BackupTest, SnapshotHoldsWhileAnotherConnectionWrites) {
    makeTable("bk_snap_a", "id INT PRIMARY KEY");
    makeTable("bk_snap_b", "id INT PRIMARY KEY");
    ASSERT_TRUE(srv->Execute("INSERT INTO bk_snap_a SELECT seq FROM seq_1_to_5"));
    ASSERT_TRUE(srv->Execute("INSERT INTO bk_snap_b SELECT seq FROM seq_1_to_5"));
    fs::path file = dir / "snap.sql";
    // Writes committed while the first table is being read, to both tables.
    auto writer = srv;
    bool wrote = false;
    auto onBackUp = [&](int code, const std::string&, int, int, long long) {
        // The first progress call with code 4 runs the writes once; wrote keeps later calls from
        // repeating them.
        if (code == 4 && !wrote) {
            wrote = true;
            writer->Execute("INSERT INTO bk_snap_a SELECT seq FROM seq_6_to_9");
            writer->Execute("DELETE FROM bk_snap_b WHERE id > 2");
        }
        return false;
    };
    // Drop flag set and chunks of 2 rows.
    ASSERT_FALSE(
        srv->Backup({"bk_snap_a", "bk_snap_b"}, file, true, false, 2, {}, {}, false, onBackUp));
    ASSERT_TRUE(wrote);
    ASSERT_TRUE(srv->Restore(file));
    // The restore gives 5 rows in each table, not the 9 and 2 the writes left, so both tables were
    // read as they stood before those writes.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM bk_snap_a").toInt(), 5);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM bk_snap_b").toInt(), 5);
}

// Tables without transactions are not in the snapshot: they are read-locked for the whole
// backup, so a transfer between two of them is seen whole or not at all, and the writer goes
// on once the backup is done.
TEST_F(BackupTest, TablesWithoutTransactionsAreReadLockedForTheBackup) {
    makeTable("bk_my_a", "id INT PRIMARY KEY, v INT");
    makeTable("bk_my_b", "id INT PRIMARY KEY, v INT");
    ASSERT_TRUE(srv->Execute("ALTER TABLE bk_my_a ENGINE=MyISAM"));
    ASSERT_TRUE(srv->Execute("ALTER TABLE bk_my_b ENGINE=Aria"));
    ASSERT_TRUE(srv->Execute("INSERT INTO bk_my_a VALUES (1, 1000)"));
    ASSERT_TRUE(srv->Execute("INSERT INTO bk_my_b VALUES (1, 0)"));
    // A second connection writes while the first makes the backup.
    auto writer = connect("bk writer");
    std::atomic<int> transfers{0}, failures{0};
    std::atomic<bool> stop{false};
    // Any write error stops the loop and fails the test below.
    writer->bOnError = [&](TBrovanSrv&, int, bool, const std::optional<std::string>&) {
        ++failures;
    };
    // Each UPDATE moves one unit from bk_my_a to bk_my_b, so at any moment a + b is 1000.
    std::thread moving([&] {
        while (!stop && failures == 0) {
            // One statement over both tables: the move is whole to every reader.
            writer->Execute(
                "UPDATE bk_my_a, bk_my_b SET bk_my_a.v = bk_my_a.v - 1,"
                " bk_my_b.v = bk_my_b.v + 1");
            ++transfers;
        }
    });
    // Before the second table is read, the writer gets its chance to move units.
    auto waitForTransfers = [&](int more, std::chrono::milliseconds limit) {
        int from = transfers;
        auto end = std::chrono::steady_clock::now() + limit;
        while (transfers < from + more && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return transfers >= from + more;
    };
    // The writer must be running before the backup starts, or a missing transfer during it would
    // prove nothing.
    ASSERT_TRUE(waitForTransfers(3, std::chrono::seconds(5)));
    bool movedDuringBackup = false;
    // On the code 2 call for bk_my_b, the writer gets 400 ms; with both tables read-locked, no
    // transfer should get through.
    auto onBackUp = [&](int code, const std::string& table, int, int, long long) {
        if (code == 2 && table == "bk_my_b")
            movedDuringBackup = waitForTransfers(3, std::chrono::milliseconds(400));
        return false;
    };
    fs::path file = dir / "locked.sql";
    bool failed =
        srv->Backup({"bk_my_a", "bk_my_b"}, file, false, false, 500, {}, {}, false, onBackUp);
    // After the backup the locks are gone, so transfers go on again.
    bool movedAfter = waitForTransfers(3, std::chrono::seconds(5));
    // The writer thread is stopped and joined before any ASSERT can leave the test, since
    // destroying a joinable std::thread terminates the program.
    stop = true;
    moving.join();
    writer->bOnError = {};
    writer->End();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(movedDuringBackup);
    EXPECT_TRUE(movedAfter) << "the locks were not lifted after the backup";
    std::string text = readAll(file);
    // The file names bk_my_a with its engine on a comment line.
    EXPECT_NE(text.find("\r\n-- Read-locked for the backup (engine without transactions): "
                        "bk_my_a (MyISAM)\r\n"),
              std::string::npos);
    const std::optional<int> a = valueOfRowOne(text, "bk_my_a");
    const std::optional<int> b = valueOfRowOne(text, "bk_my_b");
    ASSERT_TRUE(a && b) << "no row 1 in the INSERTs of bk_my_a and bk_my_b";
    // A backup that sees the transfers whole keeps the sum: after 40 transfers a is 960 and b is
    // 40.
    EXPECT_EQ(*a + *b, 1000);
    EXPECT_TRUE(reported.empty());
}

// Every kind of table a database holds, before and after: the rows by CHECKSUM TABLE, the
// definitions by information_schema.
class BackupKindsTest : public BackupTest {
protected:
    // The view goes first and the child before its parent, so no drop is refused for what still
    // depends on it; the extra database goes last.
    void TearDown() override {
        if (srv) {
            for (const char* sql :
                 {"DROP VIEW IF EXISTS bk_view", "DROP TABLE IF EXISTS bk_child",
                  "DROP TABLE IF EXISTS bk_parent", "DROP TABLE IF EXISTS bk_gen",
                  "DROP TABLE IF EXISTS bk_trig", "DROP TABLE IF EXISTS `BkMixed`",
                  "DROP TABLE IF EXISTS `bkmixed`", "DROP DATABASE IF EXISTS `brovan bk other`"})
                srv->Execute(sql);
        }
        BackupTest::TearDown();
    }

    // Gives "name=checksum;" for each table in order, with "?" when CHECKSUM TABLE answers no row.
    std::string checksums(const std::vector<std::string>& tables) {
        std::string out;
        for (const auto& t : tables) {
            auto q = srv->Query("CHECKSUM TABLE " + t);
            out += t + "=" + (q->RecCount() ? q->FieldGet(2).toText() : "?") + ";";
            q->End();
        }
        return out;
    }

    // The definitions of the database's tables, views and triggers.
    std::string definitions() {
        std::string out;
        for (const char* sql :
             {"SELECT CONCAT_WS('|', TABLE_NAME, TABLE_TYPE, ENGINE) FROM "
              "information_schema.TABLES "
              "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME LIKE 'bk%' ORDER BY TABLE_NAME",
              "SELECT CONCAT_WS('|', TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_GENERATED, "
              "IFNULL(GENERATION_EXPRESSION, '')) FROM information_schema.COLUMNS WHERE "
              "TABLE_SCHEMA = DATABASE() AND TABLE_NAME LIKE 'bk%' ORDER BY 1",
              "SELECT CONCAT_WS('|', TABLE_NAME, VIEW_DEFINITION) FROM information_schema.VIEWS "
              "WHERE TABLE_SCHEMA = DATABASE() ORDER BY 1",
              "SELECT CONCAT_WS('|', TRIGGER_NAME, EVENT_OBJECT_TABLE, ACTION_TIMING, "
              "ACTION_STATEMENT, SQL_MODE) FROM information_schema.TRIGGERS WHERE "
              "TRIGGER_SCHEMA = DATABASE() ORDER BY 1",
              "SELECT CONCAT_WS('|', TABLE_NAME, CONSTRAINT_NAME, REFERENCED_TABLE_NAME) FROM "
              "information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = DATABASE() "
              "ORDER BY 1"}) {
            auto q = srv->Query(sql);
            for (; !q->Eof(); q->Skip()) out += q->FieldGet(1).toText() + "\n";
            q->End();
            out += "--\n";
        }
        return out;
    }
};

TEST_F(BackupKindsTest, EveryKindOfTableComesBackAsItWas) {
    // With lower_case_table_names at 0, BkMixed and bkmixed are two tables, and only then is the
    // lower-case one made below.
    bool caseSensitive = scalar("SELECT @@lower_case_table_names").toInt() == 0;
    for (const char* sql :
         {"CREATE TABLE bk_parent (id INT PRIMARY KEY) ENGINE=InnoDB",
          "CREATE TABLE bk_child (id INT PRIMARY KEY, pid INT NOT NULL, "
          "FOREIGN KEY (pid) REFERENCES bk_parent (id)) ENGINE=InnoDB",
          "CREATE TABLE bk_gen (id INT PRIMARY KEY, a INT, v INT AS (a * 2) VIRTUAL, "
          "s VARCHAR(20) AS (CONCAT('s', a)) PERSISTENT, h INT INVISIBLE DEFAULT 7)",
          "CREATE TABLE bk_trig (id INT PRIMARY KEY, note VARCHAR(40))",
          "CREATE TRIGGER bk_trig_bi BEFORE INSERT ON bk_trig FOR EACH ROW\nBEGIN\n"
          "  -- marks each new row; a comment that must not swallow the rest\n"
          "  SET NEW.note = CONCAT(IFNULL(NEW.note, ''), '\\r\\n** END bk_trig');\nEND",
          "CREATE VIEW bk_view AS SELECT id, a FROM bk_gen WHERE a > 1",
          "CREATE TABLE `BkMixed` (id INT PRIMARY KEY) ENGINE=Aria",
          "INSERT INTO bk_parent VALUES (1), (2)", "INSERT INTO bk_child VALUES (10, 1), (20, 2)",
          "INSERT INTO bk_gen (id, a, h) VALUES (1, 1, 1), (2, 2, 2), (3, NULL, 3)",
          "INSERT INTO bk_trig VALUES (1, 'x')", "INSERT INTO `BkMixed` VALUES (5)"})
        ASSERT_TRUE(srv->Execute(sql)) << sql;
    const std::vector<std::string> tables = {"bk_parent", "bk_child", "bk_gen", "bk_trig",
                                             "`BkMixed`"};
    const std::string sums = checksums(tables);
    const std::string defs = definitions();

    // The child before its parent, the view before the table it reads.
    fs::path file = dir / "kinds.sql";
    // Tables are given with the child before its parent and the view before the table it reads;
    // the backup must order them itself.
    ASSERT_FALSE(srv->Backup({"bk_child", "bk_view", "bk_parent", "bk_gen", "bk_trig", "BkMixed"},
                             file, true));
    ASSERT_TRUE(reported.empty()) << reported.front().number;
    std::string text = readAll(file);
    // The view comes after the tables, without rows; no generated column is written.
    EXPECT_GT(text.find("** BEGIN bk_view"), text.find("** BEGIN BkMixed"));
    EXPECT_EQ(text.find("INSERT INTO `bk_view`"), std::string::npos);
    // The generated columns v and s are left out of the column list; the invisible h is written.
    EXPECT_NE(text.find("INSERT INTO `bk_gen` (`id`,`a`,`h`) VALUES "), std::string::npos);
    // The file says which tables the snapshot does not hold.
    EXPECT_NE(text.find("\r\n-- Read-locked for the backup (engine without transactions): "
                        "BkMixed (Aria)\r\n"),
              std::string::npos);

    // Over the tables as they stand, changed since: the plain ones are built aside and
    // swapped in, those tied by a foreign key are replaced where they stand.
    for (const char* sql :
         {"DELETE FROM bk_child", "DELETE FROM bk_parent WHERE id = 2",
          "INSERT INTO bk_gen (id, a) VALUES (4, 4)", "UPDATE bk_trig SET note = 'changed'",
          "ALTER TABLE bk_gen ADD COLUMN extra INT", "CREATE OR REPLACE VIEW bk_view AS SELECT 1",
          "INSERT INTO `BkMixed` VALUES (6)"})
        ASSERT_TRUE(srv->Execute(sql)) << sql;
    EXPECT_TRUE(srv->Restore(file));
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(checksums(tables), sums);
    EXPECT_EQ(definitions(), defs);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                     "DATABASE() AND TABLE_NAME LIKE '#brovan%'")
                  .toInt(),
              0);

    // Everything is dropped, so the second restore builds every object from nothing.
    for (const char* sql : {"DROP VIEW bk_view", "DROP TABLE bk_child", "DROP TABLE bk_parent",
                            "DROP TABLE bk_gen", "DROP TABLE bk_trig", "DROP TABLE `BkMixed`"})
        ASSERT_TRUE(srv->Execute(sql));
    if (caseSensitive) {
        ASSERT_TRUE(srv->Execute("CREATE TABLE bkmixed (other INT)"));
    }
    EXPECT_TRUE(srv->Restore(file));
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(checksums(tables), sums);
    if (caseSensitive) {
        // The table of the lower-case name was not touched.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM bkmixed WHERE other IS NULL").toInt(), 0);
        ASSERT_TRUE(srv->Execute("DROP TABLE bkmixed"));
    }
    EXPECT_EQ(definitions(), defs);
    // The trigger came after the rows (they are as they were) and works.
    ASSERT_TRUE(srv->Execute("INSERT INTO bk_trig VALUES (2, 'y')"));
    EXPECT_EQ(scalar("SELECT HEX(note) = '790D0A2A2A20454E4420626B5F74726967' FROM bk_trig "
                     "WHERE id = 2")
                  .toInt(),
              1);
    // The restore put foreign key checks back on.
    EXPECT_EQ(scalar("SELECT @@SESSION.foreign_key_checks").toInt(), 1);
    // The restored view reads bk_gen again; only a = 2 passes its filter.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM bk_view").toInt(), 1);
}

TEST_F(BackupKindsTest, IntoANamedDatabaseAndBackToTheSessionsOwn) {
    makeTable("bk_where", "id INT PRIMARY KEY, v VARCHAR(10)");
    ASSERT_TRUE(srv->Execute("INSERT INTO bk_where VALUES (1, 'one'), (2, 'two')"));
    const std::string sums = checksums({"bk_where"});
    fs::path file = dir / "where.sql";
    ASSERT_FALSE(srv->Backup({"bk_where"}, file, true));
    ASSERT_TRUE(srv->Execute("DELETE FROM bk_where WHERE id = 2"));
    ASSERT_TRUE(srv->Execute("CREATE DATABASE `brovan bk other`"));

    // Into the named database; the file's own (brovan_man) is left alone.
    EXPECT_TRUE(srv->Restore(file, false, {}, "brovan bk other"));
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(srv->cDBName, "brovan_man");
    EXPECT_EQ(scalar("SELECT DATABASE() = 'brovan_man'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM bk_where").toInt(), 1);
    // sums holds "bk_where=N;", so the part after '=' is the checksum with its semicolon.
    EXPECT_EQ(checksums({"`brovan bk other`.bk_where"}),
              "`brovan bk other`.bk_where=" + sums.substr(sums.find('=') + 1));

    // A backup of a database whose name holds a blank goes back into it.
    ASSERT_TRUE(srv->SelectDB("brovan bk other"));
    fs::path other = dir / "other.sql";
    ASSERT_FALSE(srv->Backup({"bk_where"}, other, true));
    ASSERT_TRUE(srv->Execute("DELETE FROM bk_where"));
    ASSERT_TRUE(srv->SelectDB("brovan_man"));
    // Restored from brovan_man, the file still goes back into the database its backup was taken
    // from.
    EXPECT_TRUE(srv->Restore(other));
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(srv->cDBName, "brovan_man");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM `brovan bk other`.bk_where").toInt(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM bk_where").toInt(), 1);
}

TEST_F(BackupTest, WhatIsNoBackupIsRefusedBeforeAnythingRuns) {
    makeTable("bk_victim", "id INT");
    ASSERT_TRUE(srv->Execute("INSERT INTO bk_victim VALUES (1)"));
    // The least a file needs to be taken for a backup: the first line and one table.
    const std::string head = "-- CLASS TBrovan, for Tarrow\r\n** Table: x\r\n";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"empty file", ""},
        {"a mariadb-dump file",
         "-- MariaDB dump 10.19\n/*!40101 SET NAMES utf8mb4 */;\nDROP TABLE IF EXISTS "
         "`bk_victim`;\n"
         "CREATE TABLE `bk_victim` (`id` int);\nINSERT INTO `bk_victim` VALUES (2);\n"},
        {"a text file", "root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1::/usr/sbin:/bin/sh\n"},
        {"a header without statements", head},
        {"a line a table name broke off",
         head + "** BEGIN x\r\nUNLOCK TABLES\r\nDROP TABLE IF EXISTS `bk_victim`\r\n** END x\r\n"},
        {"a table not in the header",
         head + "** BEGIN bk_victim\r\nDROP TABLE IF EXISTS `bk_victim`\r\n** END bk_victim\r\n"},
        {"a statement outside any block", head + "DROP TABLE IF EXISTS `bk_victim`\r\n"},
        {"an INSERT into another table",
         head + "** BEGIN x\r\nINSERT INTO `bk_victim` (id) VALUES (3)\r\n** END x\r\n"},
        {"a block without its end", head + "** BEGIN x\r\nUNLOCK TABLES\r\n"},
    };
    // Each file is refused with kBackupFileError before any statement runs, so bk_victim keeps its
    // one row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reported.clear();
        fs::path file = dir / "not.sql";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        EXPECT_FALSE(srv->Restore(file));
        EXPECT_TRUE(srv->lError);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].number, brovan::kBackupFileError);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM bk_victim").toInt(), 1);
    }
}

TEST_F(BackupTest, LineEndsOfEitherKindAndNamesThatWouldBreakALine) {
    makeTable("bk_lf", "id INT PRIMARY KEY, t TEXT");
    ASSERT_TRUE(srv->Execute("INSERT INTO bk_lf VALUES (1, CONCAT('a', CHAR(13,10), 'b'))"));
    fs::path file = dir / "lf.sql";
    ASSERT_FALSE(srv->Backup({"bk_lf"}, file, true));
    // As git or dos2unix leave it.
    std::string text = readAll(file);
    // Only the raw CRs of the line ends are removed; the value's CR comes back, so it is held in
    // the file as an escape, not as a raw byte.
    std::erase(text, '\r');
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    ASSERT_TRUE(srv->Execute("DELETE FROM bk_lf"));
    EXPECT_TRUE(srv->Restore(file));
    EXPECT_EQ(scalar("SELECT HEX(t) FROM bk_lf").toText(), "610D0A62");

    // A table name with a line break is refused with kNoTableError and no file is written.
    ASSERT_TRUE(srv->Execute("CREATE TABLE `bk\r\nx` (id INT)"));
    reported.clear();
    EXPECT_TRUE(srv->Backup({"bk\r\nx"}, dir / "cr.sql"));
    srv->Execute("DROP TABLE `bk\r\nx`");
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, brovan::kNoTableError);
    EXPECT_FALSE(fs::exists(dir / "cr.sql"));
}

// A backup whose rows cannot go back in (here an older one that wrote a generated column)
// fails before its table is dropped.
TEST_F(BackupTest, ReplacingRestoreThatCannotSucceedKeepsTheOldTable) {
    makeTable("bk_keep", "id INT PRIMARY KEY, a INT, v INT AS (a * 2) VIRTUAL");
    ASSERT_TRUE(srv->Execute("INSERT INTO bk_keep (id, a) VALUES (1, 1), (2, 2)"));
    auto q = srv->Query("SHOW CREATE TABLE bk_keep");
    std::string create = q->FieldGet(2).toText();
    q->End();
    // The CREATE statement must fit on one line of the file.
    std::erase(create, '\n');
    fs::path file = dir / "old.sql";
    // The file's INSERT names v, a generated column, so its rows cannot go back in.
    std::ofstream(file, std::ios::binary)
        << "** Table: bk_keep\r\n** BEGIN bk_keep\r\nDROP TABLE IF EXISTS `bk_keep`\r\n"
        << create
        << "\r\nLOCK TABLES `bk_keep` WRITE;\r\n"
           "INSERT INTO `bk_keep` (`id`,`a`,`v`) VALUES (7,7,14)\r\nUNLOCK TABLES\r\n"
           "** END bk_keep\r\n";
    EXPECT_FALSE(srv->Restore(file));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported[0].number, brovan::kBackupFileError);
    EXPECT_NE(reported[0].extra.value_or("").find("generated column v"), std::string::npos);
    // ids 1 and 2 are still there: the old table was not dropped.
    EXPECT_EQ(scalar("SELECT SUM(id) FROM bk_keep").toInt(), 3);
    // A value the table cannot hold fails the same way, before the drop.
    {
        std::string text = readAll(file);
        // 30 is the length of the replaced text; 99999999999 is beyond INT.
        text.replace(text.find("(`id`,`a`,`v`) VALUES (7,7,14)"), 30,
                     "(`id`,`a`) VALUES (7,99999999999)");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    reported.clear();
    EXPECT_FALSE(srv->Restore(file));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported[0].number, brovan::kBackupFileError);
    EXPECT_NE(reported[0].extra.value_or("").find("1264"), std::string::npos);  // out of range
    EXPECT_EQ(scalar("SELECT SUM(id) FROM bk_keep").toInt(), 3);
    // Foreign key checks are back on after the refusal.
    EXPECT_EQ(scalar("SELECT @@SESSION.foreign_key_checks").toInt(), 1);
}

}  // namespace

// A table's rows go back by the server's bulk load, made from the file's INSERTs: every
// value comes back byte for byte (NULL as NULL, binary exact, texts with tabs, line ends and
// backslashes, values at the limits of their types), generated columns are made again by the
// server, and the chunks of the table go in one load.
TEST_F(BackupTest, BulkLoadedRowsComeBackExactly) {
    makeTable("bk_bulk",
              "id INT PRIMARY KEY, t VARCHAR(100), l VARCHAR(20) CHARACTER SET latin1, b BLOB, "
              "bn BINARY(4), bits BIT(64), ti TINYINT, bu BIGINT UNSIGNED, bi BIGINT, f DOUBLE, "
              "fl FLOAT, d DECIMAL(65,30), y YEAR, dt DATETIME(6), ch CHAR(5), "
              "g INT AS (ti + 1) VIRTUAL, gs VARCHAR(110) AS (CONCAT(t, '!')) STORED, "
              "KEY by_t (t)");
    std::string allBytes;
    for (int c = 0; c < 256; ++c)
        allBytes += "0123456789ABCDEF"[c >> 4], allBytes += "0123456789ABCDEF"[c & 15];
    const std::string columns = "(id, t, l, b, bn, bits, ti, bu, bi, f, fl, d, y, dt, ch)";
    // '\\N ' in SQL stores a backslash, N and a blank; rows 4 and 5 hold the texts '\N' and
    // 'NULL', which must not come back as NULL.
    ASSERT_TRUE(srv->Execute(
        "INSERT INTO bk_bulk " + columns +
        " VALUES (1, CONCAT('a', CHAR(9), 'b', CHAR(10), 'c', CHAR(13), 'd\\\\e', CHAR(0), "
        "'\\\\N ', _utf8mb4 X'F09F9880'), 'caf\xc3\xa9', UNHEX('" +
        allBytes +
        "'), X'00005C09', X'FFFFFFFFFFFFFFFF', -128, 18446744073709551615, "
        "-9223372036854775808, 1.7976931348623157e308, -3.4e38, "
        "-12345678901234567890123456789012345.123456789012345678901234567890, 1901, "
        "'9999-12-31 23:59:59.999999', 'ab')"));
    ASSERT_TRUE(srv->Execute("INSERT INTO bk_bulk (id, t, b, ch) VALUES (2, '', '', '')"));
    ASSERT_TRUE(srv->Execute("INSERT INTO bk_bulk (id) VALUES (3)"));
    ASSERT_TRUE(srv->Execute(
        "INSERT INTO bk_bulk (id, t, ti, bits) VALUES (4, '\\\\N', 127, 0), (5, 'NULL', 0, 1)"));
    const std::vector<std::string> all = {"id", "t",  "l", "b", "bn", "bits", "ti", "bu", "bi",
                                          "f",  "fl", "d", "y", "dt", "ch",   "g",  "gs"};
    const auto before = fingerprint("bk_bulk", all);
    auto checksum = [&] {
        auto q = srv->Query("CHECKSUM TABLE bk_bulk");
        std::string v = q->FieldGet(2).toText();
        q->End();
        return v;
    };
    const std::string sumBefore = checksum();

    fs::path file = dir / "bulk.sql";
    // 5 rows in chunks of 2 make chunks of 2, 2 and 1.
    ASSERT_FALSE(srv->Backup({"bk_bulk"}, file, true, true, 2));  // three chunks
    ASSERT_EQ(countOf(readAll(file), "INSERT INTO `bk_bulk`"), 3u);
    ASSERT_TRUE(srv->Execute("DROP TABLE bk_bulk"));
    std::vector<std::string> sent;
    srv->bOnAfterQuery = [&](TBrovanSrv&, const std::string& sql) {
        if (sql.starts_with("LOAD") || sql.starts_with("INSERT")) sent.push_back(sql.substr(0, 65));
    };
    EXPECT_TRUE(srv->Restore(file));
    srv->bOnAfterQuery = {};
    EXPECT_TRUE(reported.empty());
    // The three chunks went as a single load into the table built aside.
    EXPECT_EQ(sent, std::vector<std::string>{
                        "LOAD DATA LOCAL INFILE 'brovan-restore-rows' INTO TABLE `#brovan_"});
    EXPECT_EQ(fingerprint("bk_bulk", all), before);
    EXPECT_EQ(checksum(), sumBefore);
    // Only row 3 has a NULL t; row 2's empty text stays empty.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM bk_bulk WHERE t IS NULL").toInt(), 1);
    auto check = srv->Query("CHECK TABLE bk_bulk");
    // The fourth column of CHECK TABLE's answer is its message text.
    EXPECT_EQ(check->FieldGet(4).toText(), "OK");
    check->End();
}

// What the bulk load would take past with a warning goes again as the file's INSERTs: a
// strict session refuses the value as the INSERT does, and no row of the table stays; a
// table without transactions never takes the bulk load.
TEST_F(BackupTest, BulkLoadMeetsTheInsertsErrorsAndOnlyTransactionalTables) {
    makeTable("bk_short", "id INT PRIMARY KEY, s VARCHAR(3)");
    auto fileWith = [&](const std::string& table, const std::string& engine,
                        const std::string& lastRows) {
        fs::path file = dir / (table + ".sql");
        std::ofstream(file, std::ios::binary)
            << "** Table: " << table << "\r\n** BEGIN " << table << "\r\nDROP TABLE IF EXISTS `"
            << table << "`\r\nCREATE TABLE `" << table
            << "` (id INT PRIMARY KEY, s VARCHAR(3)) ENGINE=" << engine << "\r\nLOCK TABLES `"
            << table << "` WRITE;\r\nINSERT INTO `" << table
            << "` (`id`,`s`) VALUES (1,'ok'),(2,'a\\tb')\r\nINSERT INTO `" << table
            << "` (`id`,`s`) VALUES " << lastRows << "\r\nUNLOCK TABLES\r\n** END " << table
            << "\r\n";
        return file;
    };
    // Strict mode turns the over-long value into an error instead of a warning.
    ASSERT_TRUE(srv->Execute("SET SESSION sql_mode = 'STRICT_ALL_TABLES'"));
    EXPECT_FALSE(srv->Restore(fileWith("bk_short", "InnoDB", "(3,'abc'),(4,'long')")));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported[0].number, 1406);  // data too long, as the INSERT meets it
    // No row stays, autocommit is back, and the table is not locked.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM bk_short").toInt(), 0);
    EXPECT_EQ(scalar("SELECT @@autocommit").toInt(), 1);
    EXPECT_TRUE(srv->Execute("INSERT INTO bk_short VALUES (9, 'x')"));  // not locked

    reported.clear();
    std::vector<std::string> sent;
    srv->bOnAfterQuery = [&](TBrovanSrv&, const std::string& sql) {
        if (sql.starts_with("LOAD") || sql.starts_with("INSERT")) sent.push_back(sql.substr(0, 4));
    };
    // MyISAM has no transactions, so its rows go as INSERT, and both chunks in one statement.
    EXPECT_TRUE(srv->Restore(fileWith("bk_flat", "MyISAM", "(3,'abc')")));
    srv->bOnAfterQuery = {};
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(sent, std::vector<std::string>{"INSE"});
    // The three rows come back, the escaped tab in row 2 as the tab byte itself.
    EXPECT_EQ(scalar("SELECT GROUP_CONCAT(HEX(s) ORDER BY id) FROM bk_flat").toText(),
              "6F6B,610962,616263");
    ASSERT_TRUE(srv->Execute("DROP TABLE bk_flat"));
}

// Backup by named options writes what the positional form writes.
// The backup escapes texts itself, byte for byte as the client library escapes them on the
// same connection: every byte and pair of bytes, and random texts of UTF-8, broken and
// overlong sequences, surrogates and the bytes that need escapes. A session reading texts
// literally gets the library's own escaping.
TEST_F(BackupTest, TextsAreEscapedAsTheClientLibraryEscapesThem) {
    auto hex = [](const std::string& s) {
        std::string out;
        for (unsigned char c : s)
            out += "0123456789ABCDEF"[c >> 4], out += "0123456789ABCDEF"[c & 15];
        return out;
    };
    std::vector<std::string> texts;
    // Every ordered pair of bytes, 65536 texts.
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) texts.push_back({static_cast<char>(a), static_cast<char>(b)});
    const std::string pieces[] = {"a",
                                  "'",
                                  "\\",
                                  "\"",
                                  std::string(1, '\0'),
                                  "\r",
                                  "\n",
                                  "\x1a",
                                  "\t",
                                  "\xC3\xA9",
                                  "\xE2\x82\xAC",
                                  "\xF0\x9F\x98\x80",
                                  "\xC3",
                                  "\xE2\x82",
                                  "\xF0\x9F\x98",
                                  "\x80",
                                  "\xBF",
                                  "\xFF",
                                  "\xC0\x80",
                                  "\xED\xA0\x80",
                                  "\xF4\x90\x80\x80",
                                  "\xF8\x88\x80\x80\x80"};
    // Long plain runs with one byte to escape at every place (a block of sixteen and past).
    for (size_t at = 0; at < 40; ++at)
        for (const char* odd : {"'", "\xC3\xA9", "\x80"}) {
            // Forty a's with one piece put at each place from 0 to 39.
            std::string text(40, 'a');
            texts.push_back(text.replace(at, 1, odd));
        }
    // A fixed seed makes every run draw the same texts.
    std::mt19937 random(19);
    for (int i = 0; i < 50000; ++i) {
        std::string text;
        // 0 to 39 pieces, each drawn from the table above.
        for (int n = static_cast<int>(random() % 40); n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        texts.push_back(text);
    }
    for (bool literal : {false, true}) {
        SCOPED_TRACE(literal ? "no backslash escapes" : "backslash escapes");
        if (literal) {
            ASSERT_TRUE(srv->Execute(
                "SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')"));
        }
        // Built after the session's mode is set for this round; escapesAscii tells whether it
        // escapes with backslashes, which it must not do in a session that reads texts literally.
        const brovan::TextEscaper escaper(srv->hMysql->get());
        EXPECT_EQ(escaper.escapesAscii(), !literal);
        for (const std::string& text : texts) {
            std::string out = "x";
            escaper.append(out, text);
            // The text is appended after "x", so the check also shows that append keeps what the
            // string already held.
            ASSERT_EQ(out, "x" + brovan::MYSQLESCAPE(text, srv->hMysql)) << hex(text);
        }
    }
}

TEST_F(BackupTest, TheOptionsFormWritesWhatThePositionalFormWrites) {
    makeTable("bk_opt", "id INT PRIMARY KEY, t TEXT");
    ASSERT_TRUE(srv->Execute("INSERT INTO bk_opt SELECT seq, CONCAT('r', seq) FROM seq_1_to_5"));
    std::vector<Call> calls;
    TBrovanSrv::BackupOptions o;
    o.lDrop = true;
    o.nStep = 2;
    o.cHeader = "-- mine\r\n";
    o.cFooter = "-- end\r\n";
    o.bOnBackUp = recorder(calls);
    const fs::path named = dir / "named.sql", positional = dir / "positional.sql";
    // The named form takes the path as a string; the positional form as fs::path.
    EXPECT_FALSE(srv->Backup({"bk_opt"}, named.string(), o));
    EXPECT_FALSE(srv->Backup({"bk_opt"}, positional, true, false, 2, "-- mine\r\n", "-- end\r\n"));
    const std::string text = readAll(named);
    EXPECT_EQ(text, readAll(positional));
    EXPECT_EQ(countOf(text, "INSERT INTO `bk_opt`"), 3u);
    EXPECT_EQ(countOf(text, "DROP TABLE IF EXISTS `bk_opt`"), 1u);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().code, TBrovanSrv::kBackupWritten);  // the progress reached its end
    // Not replaced unless asked.
    o.bOnBackUp = {};
    // Without lOverwrite an existing file is refused with kBackupFileError; with it set, it is
    // replaced.
    EXPECT_TRUE(srv->Backup({"bk_opt"}, named.string(), o));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back().number, brovan::kBackupFileError);
    o.lOverwrite = true;
    EXPECT_FALSE(srv->Backup({"bk_opt"}, named.string(), o));
}
