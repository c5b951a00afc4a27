/*
 * Drives the write path against a test server: map-based hInsert and hUpdate, list-based Insert,
 * Update and InsertBound, TableStructure, and the clearing of lError. The fixture creates t_citas
 * and hooks srv->bDebug so every statement text is appended to sent. Tests can then assert both
 * the exact SQL that was built and what the table holds afterwards. Errors land in reported with
 * their number and internal flag, and most tests end by requiring it empty. Tests that turn
 * B_SETPADRIGHT off turn it back on before they finish.
 */
#include <gtest/gtest.h>
#include <mysql.h>  // the client library's flag bits, which FieldDesc::flags holds

#include <algorithm>
#include <functional>

#include "db/switches.h"
#include "test_server.h"

using namespace brovan;

using namespace std::string_literals;

class WritesTest : public DbTest {
protected:
    // The debug hook is installed after makeTable, so the table's creation never appears in sent.
    void SetUp() override {
        DbTest::SetUp();
        // When the base fixture skips the test, nothing more is set up.
        if (IsSkipped()) return;
        makeTable("t_citas",
                  "idx INT NOT NULL AUTO_INCREMENT PRIMARY KEY, dstart DATE, start INT, "
                  "endi INT, subject VARCHAR(100), texto TEXT, done TINYINT DEFAULT 0, "
                  "counter INT DEFAULT 0");
        // Only the statement text, the first argument, is kept; the other two are ignored.
        srv->bDebug = [this](const std::string& t, const std::string&, int) { sent.push_back(t); };
    }

    // Being a map, its keys iterate in byte order. That fixes the column order
    // dstart,endi,start,subject,texto expected in the SQL.
    ValueMap appointment(const Value& subject, const Value& texto) {
        return {{"start", 1000},
                {"endi", 1030},
                {"dstart", Date::fromYmd(2012, 9, 6)},
                {"subject", subject},
                {"texto", texto}};
    }

    // Statements in the order sent; back() is the latest.
    std::vector<std::string> sent;
};

TEST_F(WritesTest, HInsertAndHUpdateSendTheColumnsInKeyOrder) {
    ASSERT_TRUE(srv->hInsert("t_citas", appointment("Meeting", "Room 2")));
    EXPECT_EQ(sent.back(),
              "INSERT INTO t_citas ( dstart,endi,start,subject,texto) VALUES ( "
              "'2012-09-06',1030,1000,'Meeting','Room 2')");
    // The auto-increment key of the row just inserted, used to target the updates.
    long long idx = srv->LastInsertID();
    ASSERT_TRUE(
        srv->hUpdate("t_citas", appointment("Meeting", "Room 2"), "idx = " + std::to_string(idx)));
    EXPECT_EQ(sent.back(),
              "UPDATE t_citas SET dstart = '2012-09-06',endi = 1030,start = 1000,"
              "subject = 'Meeting',texto = 'Room 2' WHERE idx = " +
                  std::to_string(idx));
    // A blank subject becomes NULL; a blank long text keeps its blanks in a TEXT column.
    ASSERT_TRUE(srv->hUpdate("t_citas", appointment("   ", "  "), "idx = " + std::to_string(idx)));
    EXPECT_NE(sent.back().find("subject = NULL,texto = '  '"), std::string::npos);
    EXPECT_EQ(scalar("SELECT subject IS NULL FROM t_citas").toInt(), 1);
    EXPECT_TRUE(reported.empty());
}

// Texts from outside reach the table exactly as given (less the outer blanks of C texts).
TEST_F(WritesTest, AwkwardTextsRoundTrip) {
    const std::string texts[] = {"O'Brien",     "back\\slash\\",  "quote\" and '",
                                 "zero\0byte"s, "Señor Müller ☃", "x'); DROP TABLE t_citas; --"};
    // Each text is written to both columns, texto as a memo, read back byte for byte, then updated
    // with "!" appended and read again. The texts include an embedded zero byte, made possible by
    // the s suffix, and one carrying SQL that must arrive as plain data.
    B_SETPADRIGHT(false);
    for (const std::string& t : texts) {
        ASSERT_TRUE(srv->hInsert("t_citas", appointment(t, Value::memo(t))));
        long long idx = srv->LastInsertID();
        auto q =
            srv->Query("SELECT subject, texto FROM t_citas WHERE idx = " + std::to_string(idx));
        EXPECT_EQ(q->FieldGet("subject").text(), t);
        EXPECT_EQ(q->FieldGet("texto").text(), t);
        q->End();
        ASSERT_TRUE(srv->Update("t_citas", {"subject"}, {t + "!"}, "idx = " + std::to_string(idx)));
        EXPECT_EQ(scalar("SELECT subject FROM t_citas WHERE idx = " + std::to_string(idx)).text(),
                  t + "!");
    }
    B_SETPADRIGHT(true);
    // The first INSERT (after the read of the table's columns).
    auto insert = std::find_if(sent.begin(), sent.end(),
                               [](const std::string& s) { return s.starts_with("INSERT"); });
    ASSERT_NE(insert, sent.end());
    // The quote in the first text is sent backslash-escaped.
    EXPECT_NE(insert->find("'O\\'Brien'"), std::string::npos);
    EXPECT_TRUE(reported.empty());
}

// Bytes reach binary columns and long texts as given, one row or several; a short text
// column keeps its rule (trimmed, the empty text NULL).
TEST_F(WritesTest, InsertWritesBytesAsGivenByTheColumnKind) {
    // For each value, the test inserts one row alone and then two rows at once. The second row's
    // id is offset by 100 so it never clashes with the counted ids. Only the counted row is
    // checked. vc gets a plain letter so its blank rule does not interfere.
    makeTable("t_bin", "id INT PRIMARY KEY, vb VARBINARY(20), bl BLOB, tx TEXT, vc VARCHAR(20)");
    const std::string values[] = {" a ", "a ", "", "\0\xc3\xa9 \t "s, "  "};
    B_SETPADRIGHT(false);
    int id = 0;
    for (const std::string& v : values) {
        for (bool several : {false, true}) {
            ++id;
            ValueArray row{id, v, v, v, "x"};
            ASSERT_TRUE(several
                            ? srv->Insert("t_bin", {"id", "vb", "bl", "tx", "vc"},
                                          {Value(row), Value(ValueArray{id + 100, v, v, v, "y"})})
                            : srv->Insert("t_bin", {"id", "vb", "bl", "tx", "vc"}, row));
            // The binary and TEXT columns must be non-NULL even for the empty value, and their HEX
            // must equal the bytes as given, blanks included.
            for (const char* col : {"vb", "bl", "tx"}) {
                auto q = srv->Query(std::string("SELECT ") + col + " IS NULL, HEX(" + col +
                                    ") FROM t_bin WHERE id = " + std::to_string(id));
                EXPECT_EQ(q->FieldGet(1).toInt(), 0) << col << " " << id;
                std::string hex;
                // Builds uppercase hex, high nibble first, to match the server's HEX. A blank,
                // 0x20, gives "20".
                for (unsigned char c : v) {
                    static const char* d = "0123456789ABCDEF";
                    hex += d[c >> 4];
                    hex += d[c & 15];
                }
                EXPECT_EQ(q->FieldGet(2).text(), hex) << col << " " << id;
                q->End();
            }
        }
    }
    // Bytes that are no text at all.
    ASSERT_TRUE(srv->hInsert("t_bin", {{"id", 202}, {"vb", "\xff\x80 "}, {"bl", " \xfe"}}));
    EXPECT_EQ(scalar("SELECT CONCAT(HEX(vb), '/', HEX(bl)) FROM t_bin WHERE id = 202").text(),
              "FF8020/20FE");
    // The short text column trims, and its empty text is NULL, as before.
    ASSERT_TRUE(srv->hInsert("t_bin", {{"id", 200}, {"vb", ""}, {"vc", " a "}}));
    ASSERT_TRUE(srv->hInsert("t_bin", {{"id", 201}, {"vb", " "}, {"vc", ""}}));
    EXPECT_EQ(scalar("SELECT CONCAT('[', vc, ']') FROM t_bin WHERE id = 200").text(), "[a]");
    EXPECT_EQ(scalar("SELECT vc IS NULL FROM t_bin WHERE id = 201").toInt(), 1);
    B_SETPADRIGHT(true);
    EXPECT_TRUE(reported.empty());
}

TEST_F(WritesTest, InsertOfSeveralRowsAndItsChecks) {
    makeTable("t_ab", "a INT, b VARCHAR(10)");
    ASSERT_TRUE(srv->Insert("t_ab", {"a", "b"}, {ValueArray{1, "x"}, ValueArray{2, "y"}}));
    EXPECT_EQ(sent.back(), "INSERT INTO t_ab ( a,b) VALUES(1,'x'),(2,'y')");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_ab").toInt(), 2);

    // None of the failing calls below may add a statement to sent, including the unknown-column
    // check.
    size_t before = sent.size();
    EXPECT_FALSE(srv->Insert("t_ab", {}, {}));
    EXPECT_FALSE(srv->Insert("  ", {"a"}, {1}));
    EXPECT_FALSE(srv->Insert("t_ab", {"a", "b"}, {1}));
    EXPECT_FALSE(srv->Update("t_ab", {}, {}));
    EXPECT_FALSE(srv->Update("t_ab", {"a", "b"}, {1}));
    EXPECT_FALSE(srv->Update("t_ab", {"a", "nosuch"}, {1, 2}));
    std::vector<int> numbers;
    // Exactly one error per failed call, in call order.
    for (const auto& r : reported) numbers.push_back(r.number);
    EXPECT_EQ(numbers, (std::vector<int>{kEmptyValuesError, kEmptyTableError, kColumnsValuesError,
                                         kEmptyValuesError, kColumnsValuesError, kFieldNameError}));
    EXPECT_EQ(sent.size(), before);  // nothing was sent
}

// Insert, Update and InsertBound check their arguments alike, before anything is sent or
// the table asked for: nothing to write, no table, columns and values that do not pair.
// Insert alone takes columns without values (or values without columns) as a count fault.
TEST_F(WritesTest, TheWritesShareTheirArgumentChecks) {
    makeTable("t_ab", "a INT, b VARCHAR(10)");
    struct Case {
        const char* name;
        std::string table;
        std::vector<std::string> columns;
        ValueArray values;
        int insert, update, bound;  // the error of each call
    };
    // The case with no table and nothing to write reports kEmptyValuesError, so the empty check
    // comes before the table check.
    const std::vector<Case> cases{
        {"nothing", "t_ab", {}, {}, kEmptyValuesError, kEmptyValuesError, kEmptyValuesError},
        {"nothing and no table",
         "",
         {},
         {},
         kEmptyValuesError,
         kEmptyValuesError,
         kEmptyValuesError},
        {"values without columns",
         "t_ab",
         {},
         {1},
         kColumnsValuesError,
         kEmptyValuesError,
         kEmptyValuesError},
        {"columns without values",
         "t_ab",
         {"a"},
         {},
         kColumnsValuesError,
         kEmptyValuesError,
         kEmptyValuesError},
        {"empty table", "", {"a"}, {1}, kEmptyTableError, kEmptyTableError, kEmptyTableError},
        {"blank table", "   ", {"a"}, {1}, kEmptyTableError, kEmptyTableError, kEmptyTableError},
        {"white space table",
         " \t\n",
         {"a"},
         {1},
         kEmptyTableError,
         kEmptyTableError,
         kEmptyTableError},
        {"too few values",
         "t_ab",
         {"a", "b"},
         {1},
         kColumnsValuesError,
         kColumnsValuesError,
         kColumnsValuesError},
        {"too many values",
         "t_ab",
         {"a"},
         {1, 2},
         kColumnsValuesError,
         kColumnsValuesError,
         kColumnsValuesError},
    };
    using Call = std::function<bool(const Case&)>;
    const std::vector<std::pair<const char*, Call>> calls{
        {"Insert", [&](const Case& c) { return srv->Insert(c.table, c.columns, c.values); }},
        {"Update", [&](const Case& c) { return srv->Update(c.table, c.columns, c.values); }},
        {"InsertBound",
         [&](const Case& c) { return srv->InsertBound(c.table, c.columns, c.values); }},
    };
    // reported and sent are cleared before each call, so every call is judged on its own error
    // alone.
    for (const Case& c : cases) {
        const int want[] = {c.insert, c.update, c.bound};
        for (size_t i = 0; i < calls.size(); ++i) {
            SCOPED_TRACE(std::string(c.name) + " / " + calls[i].first);
            reported.clear();
            sent.clear();
            EXPECT_FALSE(calls[i].second(c));
            ASSERT_EQ(reported.size(), 1u);
            EXPECT_EQ(reported[0].number, want[i]);
            EXPECT_TRUE(reported[0].internal);
            // gtest evaluates the streamed message only on failure, so front() runs only when sent
            // is not empty.
            EXPECT_TRUE(sent.empty()) << sent.front();
        }
    }
    // No failed call wrote a row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_ab").toInt(), 0);
}

TEST_F(WritesTest, UpdateConvertsByTheColumnKind) {
    ASSERT_TRUE(srv->hInsert("t_citas", appointment("a", Value::memo("notes"))));
    // Each value is converted to its column's kind. "0815" for an INT gives 815. true for a
    // TINYINT gives 1. The number 3 for a VARCHAR gives '3'. A date text for a DATE is kept as a
    // date.
    ASSERT_TRUE(srv->Update("t_citas", {"start", "done", "subject", "dstart"},
                            {"0815", true, 3, Value("2000-01-01")}));
    EXPECT_EQ(sent.back(),
              "UPDATE t_citas SET start = 815,done = 1,subject = '3',dstart = '2000-01-01'");
    ASSERT_TRUE(srv->Update("t_citas", {"dstart", "subject"}, {Date(), ""}));
    EXPECT_EQ(sent.back(), "UPDATE t_citas SET dstart = NULL,subject = NULL");

    // Increments: one-element lists add to the column, or append to a long text.
    ASSERT_TRUE(srv->Update("t_citas", {"counter"}, ValueArray{Value(ValueArray{5})}));
    EXPECT_EQ(sent.back(), "UPDATE t_citas SET counter = counter + 5");
    ASSERT_TRUE(srv->Update("t_citas", {"counter", "texto"},
                            {ValueArray{2}, ValueArray{Value::memo(" & more")}}));
    EXPECT_EQ(sent.back(),
              "UPDATE t_citas SET counter = counter + 2,texto = CONCAT(texto, ' & more')");
    // A TINYINT reads as a logical, but a number given for it is written as that number.
    ASSERT_TRUE(srv->Update("t_citas", {"done"}, ValueArray{Value(7)}));
    EXPECT_EQ(sent.back(), "UPDATE t_citas SET done = 7");
    ASSERT_TRUE(srv->Update("t_citas", {"done"}, ValueArray{Value(ValueArray{3})}));
    EXPECT_EQ(sent.back(), "UPDATE t_citas SET done = done + 3");
    // done was set to 7 and then increased by 3, giving 10. "+ 0" reads it as a number, since the
    // column otherwise reads as a logical.
    EXPECT_EQ(scalar("SELECT done + 0 FROM t_citas").toInt(), 10);
    auto q = srv->Query("SELECT counter, texto, start, done FROM t_citas");
    // counter starts at its default 0, then gains 5 and 2, giving 7. A nonzero done reads as true.
    EXPECT_EQ(q->FieldGet("counter"), Value(7));
    EXPECT_EQ(q->FieldGet("texto").text(), "notes & more");
    EXPECT_EQ(q->FieldGet("start"), Value(815));
    EXPECT_EQ(q->FieldGet("done"), Value(true));
    q->End();
    EXPECT_TRUE(reported.empty());
}

// The table's columns cannot be read: that is the failure, not a column of the call.
TEST_F(WritesTest, UpdateOfAnUnknownTableReportsTheRealFailureOnly) {
    size_t before = sent.size();
    // Reading the unknown table's columns fails, so only kUnknownTableError is reported, no
    // kFieldNameError for "a" follows, and nothing is sent.
    EXPECT_FALSE(srv->Update("no_such_table", {"a"}, {1}));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kUnknownTableError);
    EXPECT_EQ(sent.size(), before);
    // A column that is not in a table that is there still is one.
    reported.clear();
    EXPECT_FALSE(srv->Update("t_citas", {"no_such_column"}, {1}));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kFieldNameError);
}

// lError tells of the last statement only: one that succeeds after a failure clears it.
TEST_F(WritesTest, EveryStatementStartsWithoutAnEarlierFailure) {
    const std::pair<const char*, std::function<bool()>> statements[] = {
        {"Execute", [&] { return srv->Execute("DO 1"); }},
        {"Query",
         [&] {
             auto q = srv->Query("SELECT 1");
             q->End();
             return true;
         }},
        {"hInsert",
         [&] {
             return srv->hInsert("t_citas", {{"subject", "x"}});
         }},
        {"hUpdate",
         [&] {
             return srv->hUpdate("t_citas", {{"subject", "y"}}, "1 = 0");
         }},
        {"TableStructure", [&] { return !srv->TableStructure("t_citas").empty(); }},
        {"Ping", [&] { return srv->Ping(); }},
        {"transaction", [&] { return srv->BeginTransaction() && srv->RollBack() == 0; }},
    };
    // A failing Execute first sets lError; the statement must then succeed and clear it. The
    // hUpdate condition matches no row and still counts as success. The transaction case passes
    // when RollBack returns 0.
    for (const auto& [name, statement] : statements) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(srv->Execute("INSERT INTO no_such_table VALUES (1)"));
        ASSERT_TRUE(srv->lError);
        EXPECT_TRUE(statement());
        EXPECT_FALSE(srv->lError);
    }
}

TEST_F(WritesTest, TableStructureGivesTheColumnsWithDefaults) {
    // One entry per column in table order. INT reads as N, DATE as D, VARCHAR as C, TEXT as M and
    // TINYINT as L. flags holds the client library's flag bits, and def holds the default as text.
    auto s = srv->TableStructure("t_citas");
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s[0].name, "idx");
    EXPECT_EQ(s[0].table, "t_citas");
    EXPECT_EQ(s[0].kind, 'N');
    EXPECT_TRUE(s[0].flags & AUTO_INCREMENT_FLAG);
    EXPECT_EQ(s[1].kind, 'D');
    EXPECT_EQ(s[4].kind, 'C');
    EXPECT_EQ(s[5].kind, 'M');
    EXPECT_EQ(s[6].kind, 'L');
    EXPECT_EQ(s[6].def, "0");
    EXPECT_TRUE(reported.empty());
}
