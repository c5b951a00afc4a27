// Bound parameters: values travel apart from the statement and come back exactly; a
// prepared SELECT reads as any query.
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "db/binding/mysql_binding.h"
#include "test_server.h"

using namespace brovan;

namespace {

class BoundTest : public DbTest {
protected:
    long long status(TBrovanSrv& s, const std::string& name) {
        auto q = s.Query("SHOW SESSION STATUS LIKE '" + name + "'");
        long long n = q->FieldGet(2).toInt();
        q->End();
        return n;
    }
    long long connectionId(TBrovanSrv& s) {
        auto q = s.Query("SELECT CONNECTION_ID()");
        long long id = q->FieldGet(1).toInt();
        q->End();
        return id;
    }
    void kill(TBrovanSrv& victim) {
        auto killer = connect("killer");
        ASSERT_TRUE(killer->Execute("KILL CONNECTION " + std::to_string(connectionId(victim))));
        killer->End();
    }
};

struct Kind {
    const char* name;
    const char* column;  // its definition
    Value value;
};

std::vector<Kind> kinds() {
    const std::string zeros("a\0b\0", 4);
    return {
        {"quotes", "VARCHAR(100)", Value("O'Brien said \"hi\"; DROP TABLE x; --")},
        {"backslashes", "VARCHAR(100)", Value("C:\\dir\\' \\0 \\n end\\")},
        {"zero bytes", "VARCHAR(10)", Value(zeros)},
        {"question mark", "VARCHAR(10)", Value("? and ?")},
        {"utf8", "VARCHAR(20)", Value("ñandú \xF0\x9F\x98\x80 €")},
        {"padding kept", "VARCHAR(20)", Value("  both sides  ")},
        {"empty text", "VARCHAR(5)", Value("")},
        {"invalid utf8 bytes", "VARBINARY(10)", Value(std::string("\xFF\xFE\x00\x80\xC0", 5))},
        {"blob bytes", "BLOB", Value(std::string("\x00\x01\x02\xFF'\\\"", 7))},
        {"long text", "MEDIUMTEXT", Value::memo(std::string(70000, 'x') + "'\\")},
        {"int64 min", "BIGINT", Value(std::numeric_limits<long long>::min())},
        {"int64 max", "BIGINT", Value(std::numeric_limits<long long>::max())},
        {"unsigned max", "BIGINT UNSIGNED", Value(std::numeric_limits<unsigned long long>::max())},
        {"decimal 65,30", "DECIMAL(65,30)",
         Value(Number::fromText(
             "-12345678901234567890123456789012345.123456789012345678901234567891"))},
        {"decimal small", "DECIMAL(10,2)", Value(Number::fromText("0.10"))},
        {"double max", "DOUBLE", Value(DBL_MAX)},
        {"double min normal", "DOUBLE", Value(DBL_MIN)},
        {"double denormal", "DOUBLE", Value(std::numeric_limits<double>::denorm_min())},
        {"double third", "DOUBLE", Value(1.0 / 3.0)},
        {"double sum", "DOUBLE", Value(0.1 + 0.2)},
        {"double negative", "DOUBLE", Value(-2.5e-300)},
        {"float", "FLOAT", Value(1.5)},
        {"tinyint logical", "TINYINT", Value(true)},
        {"date", "DATE", Value(Date::fromYmd(2024, 2, 29))},
        {"datetime text", "DATETIME(6)", Value::timestamp("2024-01-02 03:04:05.123456")},
        {"time text", "TIME", Value("-838:59:59")},
        {"year", "YEAR", Value(2155)},
        {"zerofill", "SMALLINT(6) UNSIGNED ZEROFILL", Value(42)},
        {"zerofill wider than a number", "INT(100) UNSIGNED ZEROFILL", Value(4294967295LL)},
        {"bit", "BIT(8)", Value(std::string("\xA5", 1))},
        {"enum", "ENUM('a','b''c')", Value("b'c")},
        {"null text", "VARCHAR(5)", Value()},
        {"null number", "BIGINT", Value()},
        {"null date", "DATE", Value(Date())},
    };
}

}  // namespace

// Each kind of value is stored as given, and the prepared result reads exactly as the
// text protocol's: same bytes, same NULLs, same typed values.
TEST_F(BoundTest, EveryKindRoundTripsExactly) {
    std::vector<Kind> all = kinds();
    std::string def = "id INT PRIMARY KEY";
    std::vector<std::string> columns = {"id"};
    ValueArray values = {Value(1)};
    for (size_t i = 0; i < all.size(); ++i) {
        def += ", c" + std::to_string(i) + " " + all[i].column;
        columns.push_back("c" + std::to_string(i));
        values.push_back(all[i].value);
    }
    makeTable("t_kinds", def);
    ASSERT_TRUE(srv->InsertBound("t_kinds", columns, values));
    auto text = srv->Query("SELECT * FROM t_kinds");
    auto bound = srv->Query("SELECT * FROM t_kinds WHERE id = ?", {1});
    ASSERT_EQ(text->RecCount(), 1);
    ASSERT_EQ(bound->RecCount(), 1);
    ASSERT_EQ(bound->FCount(), text->FCount());
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].name);
        int pos = static_cast<int>(i) + 2;
        EXPECT_EQ(bound->FieldIsNull(pos), text->FieldIsNull(pos));
        EXPECT_EQ(std::string(bound->FieldRaw(pos)), std::string(text->FieldRaw(pos)));
        EXPECT_EQ(bound->FieldGet(pos), text->FieldGet(pos));
    }
    // The stored values themselves, where the column keeps them as given: texts byte for
    // byte (reads pad them to the column's width), numbers and dates as values.
    auto same = [&](const char* name, const Value& v) {
        for (size_t i = 0; i < all.size(); ++i)
            if (std::string(all[i].name) == name) {
                SCOPED_TRACE(name);
                int pos = static_cast<int>(i) + 2;
                if (v.isText())
                    EXPECT_EQ(std::string(bound->FieldRaw(pos)), v.text());
                else
                    EXPECT_EQ(bound->FieldGet(pos), v);
            }
    };
    for (const char* n :
         {"quotes", "backslashes", "zero bytes", "question mark", "utf8", "padding kept",
          "invalid utf8 bytes", "blob bytes", "int64 min", "int64 max", "unsigned max",
          "double max", "double min normal", "double denormal", "double third", "double sum",
          "double negative", "date"})
        for (const Kind& k : all)
            if (std::string(k.name) == n) same(n, k.value);
    for (const Kind& k : all) {
        if (std::string(k.name) == "decimal 65,30") {
            EXPECT_EQ(std::string(bound->FieldRaw(static_cast<int>(&k - all.data()) + 2)),
                      "-12345678901234567890123456789012345.123456789012345678901234567891");
        }
    }
    for (const char* n : {"null text", "null number", "null date"})
        for (size_t i = 0; i < all.size(); ++i)
            if (std::string(all[i].name) == n) {
                EXPECT_TRUE(bound->FieldIsNull(int(i) + 2)) << n;
            }
    EXPECT_TRUE(reported.empty());
}

// Every row of a prepared result reads as the text protocol gives it: whole numbers of each
// width at both ends of both ranges, reals with and without declared decimals, dates and
// times of each precision (zero dates, negative and long times), texts whose length takes
// one, three or four bytes to send, and NULLs at the start, middle and end of rows.
TEST_F(BoundTest, EveryRowOfABoundResultReadsAsTheTextProtocols) {
    struct Column {
        const char* type;
        std::vector<const char*> values;  // SQL literals, one per row
    };
    const std::vector<Column> columns = {
        {"TINYINT", {"-128", "127", "0", "-1", "NULL"}},
        {"TINYINT UNSIGNED", {"0", "255", "NULL", "7", "128"}},
        {"SMALLINT", {"-32768", "32767", "-1", "NULL", "0"}},
        {"SMALLINT UNSIGNED ZEROFILL", {"65535", "0", "5", "NULL", "32768"}},
        {"MEDIUMINT", {"-8388608", "8388607", "-1", "0", "NULL"}},
        {"MEDIUMINT UNSIGNED", {"16777215", "0", "NULL", "8388608", "1"}},
        {"INT", {"-2147483648", "2147483647", "NULL", "-1", "0"}},
        {"INT UNSIGNED", {"4294967295", "0", "2147483648", "NULL", "1"}},
        {"BIGINT", {"-9223372036854775808", "9223372036854775807", "-1", "0", "NULL"}},
        {"BIGINT UNSIGNED", {"18446744073709551615", "0", "9223372036854775808", "NULL", "1"}},
        {"YEAR", {"1901", "2155", "0", "NULL", "2024"}},
        {"FLOAT", {"-3.40282e38", "1.17549e-38", "0.1", "NULL", "-0"}},
        {"FLOAT(7,3)", {"-9999.999", "0.001", "12.5", "NULL", "0"}},
        {"DOUBLE", {"-1.7976931348623157e308", "2.2250738585072014e-308", "0.1", "NULL", "1e16"}},
        {"DOUBLE(10,4)", {"-123456.7891", "0.0001", "NULL", "1", "-0.5"}},
        {"DECIMAL(20,10)", {"-1234567890.0123456789", "0.0000000001", "NULL", "0", "1"}},
        {"DATE", {"'1000-01-01'", "'9999-12-31'", "'0000-00-00'", "NULL", "'2024-02-29'"}},
        {"DATETIME",
         {"'1000-01-01 00:00:00'", "'9999-12-31 23:59:59'", "'0000-00-00 00:00:00'",
          "'2024-02-29 00:00:00'", "NULL"}},
        {"DATETIME(3)",
         {"'2024-01-02 03:04:05.678'", "'2024-01-02 00:00:00.000'", "NULL", "'0000-00-00 00:00:00'",
          "'9999-12-31 23:59:59.999'"}},
        {"TIMESTAMP(6) NULL",
         {"'1970-01-02 00:00:00.000001'", "'2038-01-19 03:14:07.999999'", "NULL",
          "'2000-01-01 12:00:00'", "'0000-00-00 00:00:00'"}},
        {"TIME", {"'-838:59:59'", "'838:59:59'", "'00:00:00'", "'-00:00:01'", "NULL"}},
        {"TIME(6)",
         {"'-838:59:58.999999'", "'100:00:00.000001'", "NULL", "'00:00:00'", "'23:59:59.5'"}},
        {"VARCHAR(300)",
         {"REPEAT('a', 250)", "REPEAT('b', 251)", "REPEAT('c', 300)", "''", "NULL"}},
        {"TEXT", {"REPEAT('d', 65535)", "NULL", "''", "'x'", "CONCAT('a', CHAR(0), 'b')"}},
        {"MEDIUMBLOB", {"REPEAT(CHAR(0), 70000)", "X'00FF20'", "NULL", "''", "REPEAT('e', 65536)"}},
        {"CHAR(3)", {"'a'", "''", "NULL", "'abc'", "' b'"}},
        {"BIT(17)", {"b'10000000000000001'", "0", "NULL", "b'1'", "b'11111111111111111'"}},
        {"ENUM('x','y')", {"'x'", "'y'", "NULL", "''", "'x'"}},
    };
    const size_t rows = columns[0].values.size();
    std::string def = "id INT PRIMARY KEY";
    for (size_t c = 0; c < columns.size(); ++c)
        def += ", c" + std::to_string(c) + " " + columns[c].type;
    makeTable("t_rows", def);
    ASSERT_TRUE(srv->Execute("SET SESSION sql_mode = ''"));
    for (size_t r = 0; r < rows; ++r) {
        std::string sql = "INSERT INTO t_rows VALUES (" + std::to_string(r + 1);
        for (const Column& c : columns) sql += std::string(", ") + c.values[r];
        ASSERT_TRUE(srv->Execute(sql + ")")) << sql;
    }
    auto text = srv->Query("SELECT * FROM t_rows ORDER BY id");
    auto bound = srv->Query("SELECT * FROM t_rows WHERE id > ? ORDER BY id", {0});
    ASSERT_EQ(text->RecCount(), static_cast<long long>(rows));
    ASSERT_EQ(bound->RecCount(), static_cast<long long>(rows));
    for (; !text->Eof(); text->Skip(), bound->Skip()) {
        for (size_t c = 0; c < columns.size(); ++c) {
            SCOPED_TRACE(std::string(columns[c].type) + " row " + std::to_string(text->RecNo()));
            const int pos = static_cast<int>(c) + 2;
            // Whole numbers and dates read before anything else of the row come straight
            // from the values the result holds, not from their texts.
            const std::string name = "c" + std::to_string(c);
            EXPECT_EQ(bound->GetInt(name), text->GetInt(name));
            EXPECT_EQ(bound->GetDate(name), text->GetDate(name));
            EXPECT_EQ(bound->FieldIsNull(pos), text->FieldIsNull(pos));
            EXPECT_EQ(std::string(bound->FieldRaw(pos)), std::string(text->FieldRaw(pos)));
            EXPECT_EQ(bound->FieldGet(pos), text->FieldGet(pos));
        }
    }
    EXPECT_TRUE(bound->Eof());
    // Searches read the same texts of the values held (rows in any order: Find).
    for (const auto& [value, column] :
         std::vector<std::pair<Value, std::string>>{{Value(2147483647), "c6"},
                                                    {Value(-1), "c6"},
                                                    {Value(0), "c8"},
                                                    {Value(Date::fromYmd(2024, 2, 29)), "c16"},
                                                    {Value(Date::fromYmd(1000, 1, 1)), "c16"}}) {
        SCOPED_TRACE(column + " " + value.toText());
        EXPECT_EQ(bound->Find({value}, {column}, 1), text->Find({value}, {column}, 1));
        EXPECT_GT(bound->Find({value}, {column}, 1), 0);
    }
    // The widths the reads pad to come from the longest value, as the text protocol's.
    for (size_t c = 0; c < columns.size(); ++c)
        EXPECT_EQ(bound->aStructure[c + 1].maxLength, text->aStructure[c + 1].maxLength)
            << columns[c].type;
    EXPECT_TRUE(reported.empty());
}

// A value is only ever a value: a text that reads as SQL finds nothing, and matches
// itself exactly (no trimming, no wildcard).
TEST_F(BoundTest, BoundSelectReadsThroughTheQuery) {
    makeTable("t_sel", "id INT PRIMARY KEY, name VARCHAR(40), born DATE");
    std::vector<ValueArray> rows;
    for (int i = 1; i <= 5; ++i)
        rows.push_back({i, "name " + std::to_string(i), Date::fromYmd(2000, 1, i)});
    rows.push_back({6, "x' OR '1'='1", Value()});
    ASSERT_TRUE(srv->InsertBatch("t_sel", {"id", "name", "born"}, rows).ok());

    auto q =
        srv->Query("SELECT id, name, born FROM t_sel WHERE id > ? AND id <= ? ORDER BY id", {1, 4});
    ASSERT_TRUE(q);
    TBrovanQry& row = *q;
    std::vector<long long> ids;
    while (!q->Eof()) {
        ids.push_back(row["id"]);
        EXPECT_EQ(std::string(q->FieldRaw(q->FieldPos("name"))),
                  "name " + std::to_string(ids.back()));
        EXPECT_EQ(q->GetDate("born"), Date::fromYmd(2000, 1, static_cast<unsigned>(ids.back())));
        q->Skip();
    }
    EXPECT_EQ(ids, (std::vector<long long>{2, 3, 4}));
    q->GoTop();
    EXPECT_EQ(q->GetInt("id"), 2);
    EXPECT_EQ(q->RecCount(), 3);

    for (const char* probe : {"1' OR '1'='1", "x' OR '1'='1' --", "%"}) {
        auto none = srv->Query("SELECT id FROM t_sel WHERE name = ?", {probe});
        EXPECT_EQ(none->RecCount(), 0) << probe;
    }
    auto one = srv->Query("SELECT id FROM t_sel WHERE name = ?", {"x' OR '1'='1"});
    ASSERT_EQ(one->RecCount(), 1);
    EXPECT_EQ(one->GetInt("id"), 6);
    auto nul = srv->Query("SELECT id FROM t_sel WHERE born <=> ?", {Value()});
    ASSERT_EQ(nul->RecCount(), 1);
    EXPECT_EQ(nul->GetInt("id"), 6);
    EXPECT_TRUE(reported.empty());
}

// Edits of a row read through a bound query go back as any other.
TEST_F(BoundTest, ABoundResultEditsLikeAnyOther) {
    makeTable("t_edit", "id INT PRIMARY KEY, name VARCHAR(40)");
    ASSERT_TRUE(srv->InsertBound("t_edit", {"id", "name"}, {1, "old"}));
    auto q = srv->Query("SELECT * FROM t_edit WHERE id = ?", {1});
    (*q)["name"] = "new";
    EXPECT_TRUE(q->Save());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_edit WHERE name = BINARY 'new'").toInt(), 1);
    EXPECT_TRUE(reported.empty());
}

TEST_F(BoundTest, WrongValuesAreRefusedBeforeSending) {
    makeTable("t_bad", "id INT");
    struct Case {
        const char* name;
        ValueArray values;
        int error;
    };
    for (const Case& c : {Case{"too few", {}, kPlaceholderCountError},
                          Case{"too many", {1, 2}, kPlaceholderCountError},
                          Case{"an array", {Value(ValueArray{1, 2})}, kUnbindableValueError}}) {
        SCOPED_TRACE(c.name);
        reported.clear();
        EXPECT_FALSE(srv->Execute("INSERT INTO t_bad VALUES (?)", c.values));
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].number, c.error);
        EXPECT_TRUE(reported[0].internal);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_bad").toInt(), 0);
    // Server refusals are reported as such: a statement that does not prepare, and
    // bytes that are no text for a text column.
    reported.clear();
    EXPECT_FALSE(srv->Execute("INSERT INTO t_none VALUES (?)", {1}));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kUnknownTableError);
    makeTable("t_text", "t VARCHAR(10) CHARACTER SET utf8mb4");
    reported.clear();
    EXPECT_FALSE(srv->Execute("INSERT INTO t_text VALUES (?)", {std::string("\xFF\xFE", 2)}));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, 1366);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_text").toInt(), 0);
}

TEST_F(BoundTest, AnUpdateCountsTheRowsItFound) {
    makeTable("t_upd", "id INT PRIMARY KEY, n INT");
    ASSERT_TRUE(srv->Execute("INSERT INTO t_upd VALUES (1, 5), (2, 5), (3, 6)"));
    ASSERT_TRUE(srv->Execute("UPDATE t_upd SET n = ? WHERE n = ?", {5, 5}));
    EXPECT_EQ(srv->MatchedRows(), 2);
    ASSERT_TRUE(srv->Execute("DELETE FROM t_upd WHERE id = ?", {3}));
    EXPECT_EQ(srv->MatchedRows(), 1);
}

// A statement is prepared once per connection, and again on a new connection after the
// server dropped the old one between statements; the write takes effect once, unreported.
TEST_F(BoundTest, StatementsArePreparedOnceAndAgainAfterAReconnection) {
    makeTable("t_cache", "id INT PRIMARY KEY");
    long long before = status(*srv, "Com_stmt_prepare");
    for (int i = 1; i <= 3; ++i) ASSERT_TRUE(srv->Execute("INSERT INTO t_cache VALUES (?)", {i}));
    EXPECT_EQ(status(*srv, "Com_stmt_prepare") - before, 1);

    kill(*srv);
    EXPECT_TRUE(srv->Execute("INSERT INTO t_cache VALUES (?)", {4}));
    EXPECT_EQ(status(*srv, "Com_stmt_prepare"), 1);  // a new session, prepared anew
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_cache").toInt(), 4);
    for (const auto& r : reported) ADD_FAILURE() << "reported " << r.number;

    // Fewer kept than used: the least used goes, and everything still runs.
    srv->nPreparedKept = 2;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(srv->Execute("SELECT ? + " + std::to_string(i % 3), {i}));
}

// An open bound query is run again, with its values, on the new connection.
TEST_F(BoundTest, AnOpenBoundQueryLoadsAgainAfterAReconnection) {
    makeTable("t_open", "id INT PRIMARY KEY");
    ASSERT_TRUE(srv->Execute("INSERT INTO t_open VALUES (1), (2), (3)"));
    auto q = srv->Query("SELECT id FROM t_open WHERE id >= ? ORDER BY id", {2});
    ASSERT_EQ(q->RecCount(), 2);
    kill(*srv);
    ASSERT_TRUE(srv->Execute("INSERT INTO t_open VALUES (?)", {4}));
    q->Refresh();
    EXPECT_EQ(q->RecCount(), 3);
    EXPECT_EQ(q->GetInt("id"), 2);
    for (const auto& r : reported) ADD_FAILURE() << "reported " << r.number;
}

// The connection dies while the statement runs: it may or may not have run, so it is
// reported and not sent again; the next statement goes out on a new connection.
TEST_F(BoundTest, AStatementWhoseConnectionDiesWhileItRunsIsReportedNotResent) {
    makeTable("t_kill", "id INT PRIMARY KEY, n INT");
    ASSERT_TRUE(srv->Execute("INSERT INTO t_kill VALUES (1, 0)"));
    std::string sql = "KILL CONNECTION " + std::to_string(connectionId(*srv));
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ConnectionHandle h = MYSQLCONNECT(db.host, db.user, db.password, db.port, 0, "");
        MYSQLQUERY(h, sql);
    });
    bool ok = srv->Execute("UPDATE t_kill SET n = n + ? WHERE SLEEP(?) = 0", {1, 2});
    killer.join();
    EXPECT_FALSE(ok);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kServerLostError);
    EXPECT_LE(scalar("SELECT n FROM t_kill").toInt(), 1);
    EXPECT_TRUE(srv->Execute("UPDATE t_kill SET n = n + ? WHERE id = ?", {10, 1}));
    EXPECT_EQ(reported.size(), 1u);
}

// In a transaction the lost connection takes the transaction with it: what follows is
// refused until the caller ends it, as for any statement.
TEST_F(BoundTest, ATransactionLostBetweenBoundStatementsIsNotContinued) {
    makeTable("t_tx", "id INT PRIMARY KEY");
    ASSERT_TRUE(srv->BeginTransaction());
    ASSERT_TRUE(srv->Execute("INSERT INTO t_tx VALUES (?)", {1}));
    kill(*srv);
    EXPECT_FALSE(srv->Execute("INSERT INTO t_tx VALUES (?)", {2}));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back().number, kTransactionLostError);
    srv->RollBack();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_tx").toInt(), 0);
}
