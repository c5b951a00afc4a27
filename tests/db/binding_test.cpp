/*
 * Tests the binding functions directly against the test server that DbTest sets up: connecting,
 * including a refused login and a callback that decodes each connection setting, then fetching and
 * seeking in a stored result, listing databases and tables, escaping, and reading several results.
 * A null connection handle is also tested, to show that calls on it fail and report an argument
 * error.
 */
#include <gtest/gtest.h>

#include "db/binding/mysql_binding.h"
#include "test_server.h"

using namespace brovan;

class BindingTest : public DbTest {};

TEST_F(BindingTest, RefusedLoginStillGivesAHandle) {
    // Login fails, yet the handle is non-null, which is what lets MYSQLGETERRNO read the server's
    // refusal from it.
    ConnectionHandle h = MYSQLCONNECT(db.host, db.user, "not-the-password", db.port, 0, "");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(MYSQLGETERRNO(h), 1045u);
}

TEST_F(BindingTest, DecodeCallbackSeesEachSettingInOrder) {
    std::vector<std::string> seen;
    ConnectionHandle h =
        MYSQLCONNECT("h0st", "us3r", "pw", db.port, 0, "d8", [&](const std::string& s) {
            seen.push_back(s);
            if (s == "h0st") return db.host;
            if (s == "us3r") return db.user;
            if (s == "pw") return db.password;
            return std::string("brovan_man");
        });
    EXPECT_EQ(seen, (std::vector<std::string>{"d8", "pw", "us3r", "h0st"}));
    EXPECT_EQ(MYSQLGETERRNO(h), 0u);
    EXPECT_EQ(MYSQLPING(h), 0);
}

TEST_F(BindingTest, FetchSeekAndNullTexts) {
    makeTable("t_rows", "id INT, v VARCHAR(5)");
    // Row 2 stores NULL, row 3 an empty text, and every other row the three bytes a, zero, b.
    ASSERT_TRUE(srv->Execute(
        "INSERT INTO t_rows SELECT seq, IF(seq = 2, NULL, IF(seq = 3, '', 'a\\0b')) FROM "
        "seq_1_to_1000"));
    ASSERT_EQ(MYSQLQUERY(srv->hMysql, "SELECT id, v FROM t_rows ORDER BY id"), 0);
    ResultHandle r = MYSQLSTORERESULT(srv->hMysql);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(MYSQLNUMROWS(r), 1000u);
    auto s = MYSQLRESULTSTRUCTURE(r, false, true);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].kind, 'C');

    ValueArray row = MYSQLFETCHROW(r);
    EXPECT_EQ(row, (ValueArray{"1", std::string("a\0b", 3)}));
    EXPECT_EQ(MYSQLFETCHROW(r), (ValueArray{"2", ""}));  // NULL
    EXPECT_EQ(MYSQLFETCHROW(r), (ValueArray{"3", ""}));  // empty text

    // After seeking to row n the fetched id is n+1, so 498 reads id 499; the list jumps both ways,
    // repeats 498 and returns to 0.
    for (unsigned long long n :
         {999ull, 0ull, 499ull, 498ull, 498ull, 497ull, 998ull, 1ull, 0ull}) {
        MYSQLDATASEEK(r, n);
        EXPECT_EQ(MYSQLFETCHROW(r)[0], Value(std::to_string(n + 1)));
    }
    MYSQLDATASEEK(r, 999);
    MYSQLFETCHROW(r);
    EXPECT_EQ(MYSQLFETCHROW(r), ValueArray(2));  // past the end: no values
    // Past the end a fetch still returns one empty Value per column, or as many as the second
    // argument asks: 3 here.
    MYSQLDATASEEK(r, 5000);
    EXPECT_EQ(MYSQLFETCHROW(r, 3), ValueArray(3));
}

TEST_F(BindingTest, ListsEscapingAndMultipleResults) {
    auto dbs = MYSQLLISTDBS(srv->hMysql);
    EXPECT_NE(std::find(dbs.begin(), dbs.end(), "brovan_man"), dbs.end());
    auto tables = MYSQLLISTTBLS(srv->hMysql, "cit_s");
    EXPECT_EQ(tables, std::vector<std::string>{"citas"});
    EXPECT_TRUE(MYSQLLISTDBS(nullptr).empty());
    // The char literal ends at its zero byte, so only it's is escaped; the three-byte string_view
    // keeps the zero, escaped as \0.
    EXPECT_EQ(MYSQLESCAPE("it's\0", srv->hMysql), "it\\'s");
    EXPECT_EQ(MYSQLESCAPE(std::string_view("a\0b", 3), srv->hMysql), "a\\0b");
    EXPECT_EQ(MYSQLSELECTDB(srv->hMysql, "brovan_man"), 0);

    EXPECT_FALSE(_SETMULTISTATEMENT(srv->hMysql, 1));
    auto q = srv->Query("SELECT 1 AS a; SELECT 2 AS b, 3 AS c");
    EXPECT_EQ(q->FieldGet("a"), Value(1));
    q->LoadNextQuery();
    EXPECT_EQ(q->FCount(), 2);
    EXPECT_EQ(q->FieldGet("c"), Value(3));
    q->LoadNextQuery();  // no further result
    // Moving past the last result leaves the second one loaded, so b still reads 2.
    EXPECT_EQ(q->FieldGet("b"), Value(2));
    EXPECT_FALSE(_SETMULTISTATEMENT(srv->hMysql, 0));
    EXPECT_TRUE(reported.empty());
}

TEST_F(BindingTest, MissingConnectionIsTheArgumentError) {
    RecordingHandler handler;
    EXPECT_EQ(MYSQLPING(nullptr), 1);
    EXPECT_EQ(MYSQLCOMMIT(nullptr), 1);
    EXPECT_EQ(MYSQLROLLBACK(nullptr), 1);
    EXPECT_FALSE(_SETMULTISTATEMENT(nullptr, 1));
    // Each of the four calls on a null handle reports exactly one record, all under BASE with
    // subcode 2020.
    ASSERT_EQ(handler.records.size(), 4u);
    for (const auto& r : handler.records) {
        EXPECT_EQ(r.subsystem, "BASE");
        EXPECT_EQ(r.subcode, 2020);
    }
    EXPECT_EQ(handler.records[0].operation, "MYSQLPING");
}
