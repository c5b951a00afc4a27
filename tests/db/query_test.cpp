/*
 * Runs TBrovanQry against a live server through DbTest, covering how each column kind reads, how
 * NULLs, zero dates and empty texts read, navigation limits, access to fields by name and number,
 * and where failures are reported. SetUp fills t_kinds with three rows: ordinary values, all
 * NULLs, and zeros with empty texts. Most tests read those rows through kinds(). Errors land in
 * the fixture's reported list through the server's bOnError, or in a RecordingHandler once that
 * callback is cleared. Tests that turn off B_SETPADRIGHT or B_LOGICALVALUE turn them back on at
 * their end.
 */
#include <gtest/gtest.h>

#include <climits>

#include "db/binding/mysql_binding.h"
#include "db/switches.h"
#include "test_server.h"

using namespace brovan;

namespace {

// The date stored in row 1's d column and in the date part of dt and ts.
const Date kSep6 = Date::fromYmd(2012, 9, 6);

}  // namespace

class QueryTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        // An empty sql_mode lets the insert store row 3's zero date '0000-00-00', which MySQL's
        // strict modes reject.
        ASSERT_TRUE(srv->Execute("SET SESSION sql_mode = ''"));
        makeTable("t_kinds",
                  "id INT PRIMARY KEY, n DECIMAL(8,2), small TINYINT, d DATE, dt DATETIME, "
                  "ts TIMESTAMP NULL, vc VARCHAR(20), txt TEXT, fl DOUBLE, yr YEAR");
        // Row 2 is NULL in every column but id, and row 3 holds zeros and empty texts. Together
        // they give each kind's empty reading two ways.
        ASSERT_TRUE(srv->Execute(
            "INSERT INTO t_kinds VALUES "
            "(1, 12.50, 5, '2012-09-06', '2012-09-06 10:00:00', '2012-09-06 10:00:00', 'abc', "
            "'long  text ', 1.5, 2012),"
            "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            "(3, 0, 0, '0000-00-00', NULL, NULL, '', '', 0, NULL)"));
    }

    // Ordering by id makes row number equal id, so GoTo(3) lands on id 3.
    std::shared_ptr<TBrovanQry> kinds() { return srv->Query("SELECT * FROM t_kinds ORDER BY id"); }
};

TEST_F(QueryTest, EveryColumnKindReadsAsItsValue) {
    auto q = kinds();
    ASSERT_EQ(q->RecCount(), 3);
    std::string letters;
    for (int i = 1; i <= q->FCount(); ++i) letters += q->FieldType(i);
    // One letter per column, in table order: INT and DECIMAL read as N, TINYINT as L while
    // B_LOGICALVALUE is on, DATE as D, DATETIME and VARCHAR as C, TIMESTAMP as T, TEXT as M, and
    // DOUBLE and YEAR as N. Column 11 lies past the ten columns and gives U.
    EXPECT_EQ(letters, "NNLDCTCMNN");
    EXPECT_EQ(q->FieldType(11), 'U');
    EXPECT_EQ(q->FieldMySqlType(7), 253);
    // A column number out of range gives no type instead of reporting.
    EXPECT_EQ(q->FieldMySqlType(99), std::nullopt);
    EXPECT_EQ(q->FieldDec("n"), 2u);

    // row 1
    EXPECT_EQ(q->FieldGet("id"), Value(1));
    // DECIMAL(8,2) reads as a Number whose text keeps the two decimals that FieldDec reports.
    EXPECT_EQ(q->FieldGet("n").number().toText(), "12.50");
    // With B_LOGICALVALUE on, the TINYINT 5 reads as true.
    EXPECT_EQ(q->FieldGet("small"), Value(true));
    EXPECT_EQ(q->FieldGet("d"), Value(kSep6));
    // DATETIME reads as its text, not as a Date.
    EXPECT_EQ(q->FieldGet("dt"), Value("2012-09-06 10:00:00"));
    EXPECT_EQ(q->FieldGet("ts").Kind(), 'T');
    EXPECT_EQ(q->FieldGet("ts").text(), "2012-09-06 10:00:00");
    // VARCHAR(20) is padded to its width: "abc" plus 17 blanks.
    EXPECT_EQ(q->FieldGet("vc"), Value("abc" + std::string(17, ' ')));
    // TEXT reads as a memo, unpadded, with inner and trailing blanks kept.
    EXPECT_EQ(q->FieldGet("txt"), Value::memo("long  text "));
    EXPECT_EQ(q->FieldGet("fl").toDouble(), 1.5);
    EXPECT_EQ(q->FieldGet("yr"), Value(2012));

    // row 2: every NULL reads as its kind's empty value
    q->Skip();
    EXPECT_EQ(q->FieldGet("n"), Value(0));
    EXPECT_EQ(q->FieldGet("small"), Value(false));
    EXPECT_EQ(q->FieldGet("d"), Value(Date()));
    // A NULL DATETIME reads as 19 blanks, the width of its text form.
    EXPECT_EQ(q->FieldGet("dt"), Value(std::string(19, ' ')));
    EXPECT_EQ(q->FieldGet("vc"), Value(std::string(20, ' ')));
    EXPECT_EQ(q->FieldGet("txt"), Value::memo(""));

    // row 3: the zero date is empty; an empty text reads as NULL does
    q->Skip();
    // The zero date reads as the empty Date, just as NULL does.
    EXPECT_EQ(q->FieldGet("d"), Value(Date()));
    EXPECT_EQ(q->FieldGet("vc"), Value(std::string(20, ' ')));
    EXPECT_EQ(q->FieldGet("txt"), Value::memo(""));
    // aRowOriginal is 0-based, so index 6 is vc. It holds the fetched empty text without padding.
    EXPECT_EQ(q->aRowOriginal()[6], Value(""));
    q->End();
}

TEST_F(QueryTest, PaddingAndLogicalReadingFollowTheSwitches) {
    ASSERT_TRUE(srv->Execute("UPDATE t_kinds SET vc = 'Señor' WHERE id = 3"));
    auto q = kinds();
    q->GoTo(3);
    // Padding counts characters, not bytes. "Señor" has 5 characters but 6 UTF-8 bytes, so it gets
    // 15 blanks, not 14.
    EXPECT_EQ(q->FieldGet("vc").text(), "Señor" + std::string(15, ' '));  // width in characters

    // With padding off, texts read trimmed and NULL texts read as "".
    B_SETPADRIGHT(false);
    q->GoTo(1);
    EXPECT_EQ(q->FieldGet("vc"), Value("abc"));
    q->Skip();
    EXPECT_EQ(q->FieldGet("vc"), Value(""));
    EXPECT_EQ(q->FieldGet("dt"), Value(""));
    B_SETPADRIGHT(true);

    // The switch decides kinds when a result loads. A new query sees TINYINT as N and reads 5,
    // while q, loaded before, still says L.
    B_LOGICALVALUE(false);
    auto n = kinds();
    EXPECT_EQ(n->FieldType("small"), 'N');
    EXPECT_EQ(n->FieldGet("small"), Value(5));
    EXPECT_EQ(q->FieldType("small"), 'L');  // a loaded result keeps its kinds
    B_LOGICALVALUE(true);
}

// With no rows, Eof and Bof both hold and RecNo stays 1. FieldGet still gives each kind's empty
// value from the column data, by name or number, and nothing is reported.
TEST_F(QueryTest, ResultWithoutRows) {
    auto q = srv->Query("SELECT * FROM t_kinds WHERE id > 100");
    EXPECT_TRUE(q->Eof());
    EXPECT_TRUE(q->Bof());
    EXPECT_EQ(q->RecNo(), 1);
    EXPECT_EQ(q->RecCount(), 0);
    EXPECT_EQ(q->FieldGet("n"), Value(0));
    EXPECT_EQ(q->FieldGet("small"), Value(false));
    EXPECT_EQ(q->FieldGet("d"), Value(Date()));
    EXPECT_EQ(q->FieldGet("vc"), Value(std::string(20, ' ')));
    EXPECT_EQ(q->FieldGet("txt"), Value::memo(""));
    EXPECT_EQ(q->FieldGet(7), Value(std::string(20, ' ')));
    EXPECT_TRUE(q->FillArray().empty());
    EXPECT_TRUE(reported.empty());
}

TEST_F(QueryTest, NavigationBounds) {
    auto q = srv->Query("SELECT id FROM t_kinds ORDER BY id");
    int eofCalls = 0;
    q->bEof = [&](TBrovanQry&) { ++eofCalls; };
    // GoTo past the last row clamps to row 3 and sets Eof while row 3 stays readable. GoTo(0)
    // clamps to row 1 and sets Bof.
    EXPECT_EQ(q->GoTo(5), 3);
    EXPECT_TRUE(q->Eof());
    EXPECT_FALSE(q->Bof());
    EXPECT_EQ(q->FieldGet("id"), Value(3));
    EXPECT_EQ(q->GoTo(0), 1);
    EXPECT_TRUE(q->Bof());
    EXPECT_FALSE(q->Eof());
    // Skip returns the rows actually moved: 0 from row 1 backwards, and -2 from row 3 to row 1.
    EXPECT_EQ(q->Skip(-1), 0);
    EXPECT_EQ(q->GoBottom(), 3);
    EXPECT_EQ(q->Skip(-2), -2);
    EXPECT_EQ(q->FieldGet("id"), Value(1));

    std::vector<long long> seen;
    for (q->GoTop(); !q->Eof(); q->Skip()) seen.push_back(q->FieldGet("id").toInt());
    EXPECT_EQ(seen, (std::vector<long long>{1, 2, 3}));
    // After the walk's last Skip, the current row is still the last row, not one past it.
    EXPECT_EQ(q->RecNo(), 3);  // the last row stays current
    EXPECT_EQ(eofCalls, 1);
}

TEST_F(QueryTest, FieldsByNameThroughTheProxy) {
    auto q = kinds();
    auto& r = *q;
    RecordingHandler handler;
    // The proxy matches names in any letter case. It converts implicitly to int, Date, string,
    // bool and double.
    EXPECT_EQ(r["Vc"].value(), q->FieldGet("vc"));
    EXPECT_EQ(r["VC"].value(), q->FieldGet(7));
    int id = r["id"];
    Date d = r["d"];
    std::string vc = r["vc"];
    bool small = r["small"];
    double n = r["n"];
    EXPECT_EQ(id, 1);
    EXPECT_EQ(d, kSep6);
    EXPECT_EQ(vc.substr(0, 3), "abc");
    EXPECT_TRUE(small);
    EXPECT_EQ(n, 12.5);
    EXPECT_EQ(r["txt"].toText(), "long  text ");
    EXPECT_EQ(r["yr"].toInt(), 2012);
    EXPECT_EQ(r["dt"].toDate(), kSep6);
    EXPECT_EQ(r["d"].toText(), "2012-09-06");

    // Writing through the proxy stores the value in hRow under "_" plus the column name. The
    // stored text is trimmed, and the read pads it again: "new text" is 8 characters, plus 12
    // blanks. FieldGet by number and hOldRow keep the fetched value.
    r["vc"] = r["dt"];
    EXPECT_EQ(q->hRow.get("_vc")->text(), "2012-09-06 10:00:00");
    r["vc"] = "  new text ";
    EXPECT_EQ(q->hRow.get("_vc")->text(), "new text");
    EXPECT_EQ(r["vc"].toText(), "new text" + std::string(12, ' '));
    EXPECT_EQ(q->FieldGet(7), Value("abc" + std::string(17, ' ')));  // as fetched
    EXPECT_EQ(q->hOldRow().get("_VC")->text(), "abc" + std::string(17, ' '));

    // A name that is no column goes to the server's error callback, as every failure.
    EXPECT_TRUE(r["NoSuch"].value().isNone());
    EXPECT_EQ(r["nosuch"].toInt(), 0);
    r["nosuch"] = 5;
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[0].number, kFieldGetError);
    EXPECT_TRUE(reported[0].internal);
    EXPECT_EQ(reported[0].extra, "nosuch");
    EXPECT_EQ(reported[1].number, kFieldGetError);
    EXPECT_EQ(reported[2].number, kFieldNameError);
    EXPECT_TRUE(handler.records.empty());
    // Without one, the process-wide handler gets the record of an unknown member.
    srv->bOnError = {};
    EXPECT_TRUE(r["nosuch"].value().isNone());
    r["nosuch"] = 5;
    ASSERT_EQ(handler.records.size(), 2u);
    EXPECT_EQ(handler.records[0].subsystem, "BASE");
    EXPECT_EQ(handler.records[0].subcode, 1004);
    EXPECT_EQ(handler.records[0].description, "Message not found");
    EXPECT_EQ(handler.records[0].operation, "TBROVYNQRY: nosuch");
    EXPECT_EQ(handler.records[1].subcode, 1005);
}

TEST_F(QueryTest, FieldErrorsAndAssignmentRules) {
    auto q = srv->Query("SELECT id, vc, NULL AS nothing FROM t_kinds ORDER BY id");
    // A text put into an INT column is refused with kFieldTypeError, and the column keeps its
    // value.
    EXPECT_TRUE(q->FieldPut("id", "10").isNone());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kFieldTypeError);
    EXPECT_EQ(reported[0].extra, "id");
    EXPECT_EQ(q->FieldGet("id"), Value(1));

    // A column that is only NULL has kind U and accepts a value of any kind.
    EXPECT_EQ(q->FieldType("nothing"), 'U');
    EXPECT_EQ(q->FieldPut("nothing", "10"), Value("10"));
    EXPECT_EQ(q->FieldPut(1, 42), Value(42));
    // A column number out of range makes FieldPut return no value, and it reports nothing: the
    // count stays 1.
    EXPECT_TRUE(q->FieldPut(9, 42).isNone());
    EXPECT_EQ(reported.size(), 1u);

    reported.clear();
    EXPECT_EQ(q->FieldName(9), "");
    EXPECT_EQ(q->FieldPos("nosuch"), 0);
    EXPECT_TRUE(q->FieldGet("nosuch").isNone());
    std::vector<int> numbers;
    for (const auto& r : reported) numbers.push_back(r.number);
    // FieldName and FieldPos report one error each. FieldGet by an unknown name reports twice: the
    // name lookup, then the read.
    EXPECT_EQ(numbers, (std::vector<int>{kFieldNumberError, kFieldNameError, kFieldNameError,
                                         kFieldGetError}));
    EXPECT_EQ(q->FieldName(2), "vc");
    EXPECT_EQ(q->FieldLen(9), 0u);
}

TEST_F(QueryTest, FillArrayAndFillHRow) {
    auto q = srv->Query("SELECT id, vc FROM t_kinds ORDER BY id");
    B_SETPADRIGHT(false);
    q->GoTop();
    // FillHRow maps each column name to the current row's value. With true, its entries hold no
    // value.
    ValueMap h = q->FillHRow();
    EXPECT_EQ(h.at("id"), Value(1));
    EXPECT_EQ(h.at("vc"), Value("abc"));
    EXPECT_TRUE(q->FillHRow(true).at("id").isNone());
    std::vector<int> counts;
    // With a column list and a callback, FillArray walks from the current row to Eof. It returns
    // the listed column's values flat and passes the running count 1, 2, 3.
    ValueArray subjects =
        q->FillArray([&](const ValueArray&, int n) { counts.push_back(n); }, {"vc"});
    EXPECT_EQ(subjects, (ValueArray{"abc", "", ""}));
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(q->Eof());
    q->GoTo(2);
    // Starting at row 2, FillArray returns rows 2 and 3 only, each as an array of its columns.
    ValueArray rows = q->FillArray();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], Value(ValueArray{3, ""}));
    B_SETPADRIGHT(true);
}

TEST_F(QueryTest, ReloadKeepsThePositionWithinTheNewRows) {
    makeTable("t_seven", "id INT");
    ASSERT_TRUE(srv->Execute("INSERT INTO t_seven VALUES (1),(2),(3),(4),(5),(6),(7)"));
    auto q = srv->Query("SELECT id FROM t_seven ORDER BY id");
    q->GoTo(7);
    ASSERT_TRUE(srv->Execute("DELETE FROM t_seven WHERE id > 5"));
    // After rows 6 and 7 are deleted, LoadQuery clamps the old position 7 to the new last row, 5,
    // and sets Eof.
    q->LoadQuery();
    EXPECT_EQ(q->RecCount(), 5);
    EXPECT_EQ(q->RecNo(), 5);
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->FieldGet("id"), Value(5));

    // A failed reload keeps the previous result.
    q->cQuery = "SELECT id FROM no_such_table";
    // A reload that fails reports the error and keeps the previous five rows and the current row.
    q->LoadQuery();
    EXPECT_EQ(reported.back().number, kUnknownTableError);
    EXPECT_EQ(q->RecCount(), 5);
    EXPECT_EQ(q->FieldGet("id"), Value(5));

    // The buffer keeps the row after the result is freed.
    q->End();
    // End frees the result, but hRow still holds the last row read.
    EXPECT_EQ(*q->hRow.get("_ID"), Value(5));
}

TEST_F(QueryTest, StatementsWithoutResultsAndQueriesWithoutServer) {
    // DO returns no result set. Query reports nothing, but GetRow then reports kResultHandleError.
    auto q = srv->Query("DO 1");
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(q->Eof());
    EXPECT_EQ(q->GetRow(1), 0);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kResultHandleError);

    auto bad = srv->Query("SELECT * FROM no_such_table");
    EXPECT_EQ(reported.back().number, kUnknownTableError);
    EXPECT_TRUE(bad->Eof());
    EXPECT_EQ(bad->RecCount(), 0);

    RecordingHandler handler;
    // A server name that matches none gives nullptr. Since no server callback exists, the error
    // goes to the process-wide handler.
    EXPECT_EQ(TBrovanQry::New("SELECT 1", std::string("no such server")), nullptr);
    ASSERT_EQ(handler.records.size(), 1u);
    EXPECT_EQ(handler.records[0].subcode, kNoServerError);
}

TEST_F(QueryTest, BuildDatasRecoversTheClauses) {
    auto q = TBrovanQry::New(std::nullopt, srv);
    // BuildDatas splits a statement into columns, tables and each clause.
    q->BuildDatas("SELECT * FROM citas WHERE a = 1");
    EXPECT_EQ(q->aColumns, std::vector<std::string>{"*"});
    EXPECT_EQ(q->aTables, std::vector<std::string>{"citas"});
    EXPECT_EQ(q->cWhere, "a = 1");

    auto o = TBrovanQry::New(std::nullopt, srv);
    o->BuildDatas("SELECT a, b FROM t ORDER BY a DESC");
    EXPECT_EQ(o->aColumns, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(o->aTables, std::vector<std::string>{"t"});
    EXPECT_EQ(o->cOrder, "a DESC");
    // Parsing again replaces the clauses instead of adding to them, so cOrder stays "a DESC".
    o->BuildDatas("SELECT a, b FROM t ORDER BY a DESC");  // a reload parses again
    EXPECT_EQ(o->cOrder, "a DESC");

    auto l = TBrovanQry::New(std::nullopt, srv);
    l->BuildDatas("select x from t group by x having count(*) > 1 limit 1");
    EXPECT_EQ(l->cLimit, "1");  // kept: a rebuild without it would give every row
    EXPECT_EQ(l->cGroup, "x");
    EXPECT_EQ(l->cHaving, "count(*) > 1");
    EXPECT_TRUE(l->IsSingleTable());

    // "SELECT 1 AS one" names no table, yet IsCommand holds and its value still reads through the
    // proxy.
    auto c = srv->Query("SELECT 1 AS one");
    EXPECT_TRUE(c->IsCommand());
    EXPECT_EQ((*c)["one"].toInt(), 1);
}

TEST_F(QueryTest, HugeMovesStopAtTheFirstOrLastRow) {
    auto q = srv->Query("SELECT id FROM t_kinds ORDER BY id");
    q->GoTo(2);
    struct Move {
        long long rows;
        long long moved, recNo;
        bool bof, eof;
    } moves[] = {
        {LLONG_MAX, 1, 3, false, true}, {LLONG_MIN, -2, 1, true, false},
        {LLONG_MAX, 2, 3, false, true}, {-LLONG_MAX, -2, 1, true, false},
        {LLONG_MIN, 0, 1, true, false},
    };
    for (const Move& m : moves) {
        EXPECT_EQ(q->Skip(m.rows), m.moved) << m.rows;
        EXPECT_EQ(q->RecNo(), m.recNo) << m.rows;
        EXPECT_EQ(q->Bof(), m.bof) << m.rows;
        EXPECT_EQ(q->Eof(), m.eof) << m.rows;
    }
    EXPECT_EQ(q->GoTo(LLONG_MAX), 3);
    EXPECT_EQ(q->FieldGet("id"), Value(3));
    EXPECT_EQ(q->GoTo(LLONG_MIN), 1);
    EXPECT_EQ(q->FieldGet("id"), Value(1));
}

// The current row stays the query's own: another fetch on its result, dropping the result
// handle, or a name made on the fly never make a read reach into foreign or freed memory.
TEST_F(QueryTest, TheCurrentRowStaysValid) {
    makeTable("t_lens", "id INT, t TEXT");
    ASSERT_TRUE(srv->Execute("INSERT INTO t_lens VALUES (1, 'a'), (2, REPEAT('x', 206))"));
    auto q = srv->Query("SELECT id, t AS a_rather_long_column_name FROM t_lens ORDER BY id");
    const std::string name = "a_rather_long_column_name";

    // Seeking and fetching row 2, with its 206-byte text, straight from the result must not change
    // the query's current row, which still reads row 1's "a".
    MYSQLDATASEEK(q->hResult, 1);
    EXPECT_EQ(MYSQLFETCHROW(q->hResult)[1].text().size(), 206u);
    EXPECT_EQ(q->FieldGet(name).text(), "a");
    EXPECT_EQ(q->FieldGet(2).text(), "a");

    // The name is a temporary. The clobber string allocated next may reuse its memory, so the
    // proxy must not keep a pointer to it.
    auto field = (*q)[name + ""];
    std::string clobber(name.size(), 'z');  // may take the memory of the freed name
    std::string text = field;
    long long id = (*q)[std::string("i") + "d"];
    EXPECT_EQ(text, "a");
    EXPECT_EQ(id, 1);

    // Once the result handle is dropped, reads come from the query's own copy of the row.
    q->hResult.reset();
    EXPECT_EQ(q->FieldGet(name).text(), "a");
    EXPECT_EQ((*q)["id"].toInt(), 1);
    EXPECT_EQ(q->aRowOriginal()[1].text(), "a");
    EXPECT_TRUE(reported.empty());
}

// FieldGet by name finds the first column of that name whatever the order of the reads,
// ignoring blanks around the name and letter case.
TEST_F(QueryTest, FieldGetByNameFindsTheFirstColumnOfTheName) {
    // Columns 1 and 3 are both named id in different case. A lookup by name always finds column 1,
    // with blanks and case ignored. The second pass checks that earlier reads do not change what a
    // name finds.
    auto q = srv->Query("SELECT id, vc, id * 10 AS ID, txt FROM t_kinds ORDER BY id");
    B_SETPADRIGHT(false);
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(q->FieldGet("txt"), Value::memo("long  text "));
        EXPECT_EQ(q->FieldGet("id"), Value(1));
        EXPECT_EQ(q->FieldGet(" ID "), Value(1));
        EXPECT_EQ(q->FieldGet("Vc"), Value("abc"));
        EXPECT_EQ(q->FieldGet(3), Value(10));
    }
    // FieldPut trims the text. After Skip, row 2 reads fresh, without the put value.
    q->FieldPut("vc", "  changed ");
    EXPECT_EQ(q->FieldGet("vc"), Value("changed"));
    q->Skip();
    EXPECT_EQ(q->FieldGet("id"), Value(2));
    EXPECT_EQ(q->FieldGet("vc"), Value(""));
    B_SETPADRIGHT(true);
    EXPECT_TRUE(reported.empty());
}

// A walk names its fields in column order and matches them in words: names that agree
// in size, start and end but differ inside must still find their own columns.
TEST_F(QueryTest, WalkByNameTellsApartNamesThatDifferInside) {
    struct Pair {
        std::string first, second;
    };
    // Each pair has the same length and the same first and last letters, differing only inside,
    // from 1 to 21 characters.
    const Pair pairs[] = {
        {"a", "b"},
        {"abc", "axc"},
        {"abcde", "abxde"},
        {"abcdefghij", "abcdeXghij"},
        {"abcdefghijklmnop", "abcdefghXjklmnop"},
        {"abcdefghijklmnopqrstu", "abcdefghijXlmnopqrstu"},
    };
    for (const Pair& p : pairs) {
        auto q = srv->Query("SELECT 1 AS " + p.first + ", 2 AS " + p.second + " FROM seq_1_to_3");
        ASSERT_EQ(q->RecCount(), 3) << p.first;
        for (; !q->Eof(); q->Skip()) {
            // The second first: the walk expects the first column next.
            EXPECT_EQ(q->GetInt(p.second), 2) << p.second;
            EXPECT_EQ(q->GetInt(p.first), 1) << p.first;
            EXPECT_EQ((*q)[p.second].toInt(), 2) << p.second;
        }
        q->End();
    }
    EXPECT_TRUE(reported.empty());
}

// The walk reads stored rows straight from the result: NULLs anywhere in the row, empty
// texts, and characters of several bytes in padded texts of every length.
TEST_F(QueryTest, WalkReadsRowsWithNullsAndWideCharactersExactly) {
    // NULLs and empty texts swap places between the two rows, so each column is read both ways.
    auto q = srv->Query(
        "SELECT NULL AS a, '' AS b, 'xy' AS c, NULL AS d, 'añb' AS e, NULL AS f UNION ALL "
        "SELECT 'p', NULL, NULL, 'qq', '', 'r'");
    ASSERT_EQ(q->RecCount(), 2);
    const char* first[] = {nullptr, "", "xy", nullptr, "añb", nullptr};
    const char* second[] = {"p", nullptr, nullptr, "qq", "", "r"};
    for (const auto* row : {first, second}) {
        for (int i = 0; i < 6; ++i) {
            // FieldRaw gives "" for NULL as well as for an empty text, so FieldIsNull is what
            // tells them apart.
            EXPECT_EQ(q->FieldIsNull(i + 1), row[i] == nullptr) << i;
            EXPECT_EQ(q->FieldRaw(i + 1), row[i] ? std::string_view(row[i]) : "") << i;
        }
        q->Skip();
    }
    q->End();

    // VARCHAR(20) pads to 20 characters, however many bytes each takes.
    const std::string texts[] = {"ñ",          "señor",           "ñandú ñ",
                                 "abcdefgñ",   "ñbcdefgh",        "abcdefghijklmñ",
                                 "€€€€€€€€€€", "ñandú ñandú ñaé", "abcdefghijklmnopqrsñ"};
    for (const std::string& t : texts) {
        ASSERT_TRUE(srv->Execute("UPDATE t_kinds SET vc = '" + t + "' WHERE id = 3"));
        auto k = kinds();
        k->GoTo(3);
        size_t chars = 0;
        // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "ñ" is 2 bytes but 1
        // character, and "€" is 3 bytes but 1. "abcdefghijklmnopqrsñ" has 20 characters and gets
        // no padding.
        for (unsigned char c : t) chars += (c & 0xC0) != 0x80;
        const std::string want = t + std::string(20 - chars, ' ');
        EXPECT_EQ((*k)["vc"].toText(), want) << t;
        EXPECT_EQ(k->FieldGet("vc").text(), want) << t;
        k->End();
    }
    EXPECT_TRUE(reported.empty());
}

// Whole numbers read by the walk come out exactly for every count of digits and both signs;
// what is no plain whole number (a decimal point, a digit count past the quick reading)
// reads as the general reading gives it.
TEST_F(QueryTest, WalkReadsWholeNumbersOfEveryLengthExactly) {
    std::vector<std::string> literals;
    const std::string digits = "918273645546372819";
    // A prefix of k digits goes into column n(2k-2), and its negative into n(2k-1). This covers
    // every length from 1 to 18 digits in both signs.
    for (size_t k = 1; k <= digits.size(); ++k) {
        literals.push_back(digits.substr(0, k));
        literals.push_back("-" + digits.substr(0, k));
    }
    for (const char* s :
         {"0", "-0", "10000000", "99999999", "100000000", "9223372036854775807",
          "-9223372036854775808", "18446744073709551615", "12.5", "-0.5", "1234567890123456.75",
          "00001234", "7"})  // the last column's digits end the row's texts
        literals.push_back(s);
    std::string sql = "SELECT ";
    for (size_t i = 0; i < literals.size(); ++i)
        sql += (i ? ", " : "") + literals[i] + " AS n" + std::to_string(i);
    // Two identical rows make the walk read every column again on a second row.
    auto q = srv->Query(sql + " FROM seq_1_to_2");
    ASSERT_EQ(q->RecCount(), 2);
    for (; !q->Eof(); q->Skip()) {
        for (size_t i = 0; i < literals.size(); ++i) {
            const std::string name = "n" + std::to_string(i);
            const std::string& text = literals[i];
            // The expected value comes from the general text reading. It covers the values the
            // quick path must hand over to it: decimals, leading zeros, and values at or past the
            // 64-bit limits.
            const long long want = Number::fromText(text).toInt();
            EXPECT_EQ(q->GetInt(name), want) << text;
            EXPECT_EQ((*q)[name].toInt(), want) << text;
        }
        // A whole number of up to 18 digits is itself.
        for (size_t k = 1; k <= digits.size(); ++k) {
            EXPECT_EQ(q->GetInt("n" + std::to_string(2 * (k - 1))),
                      std::stoll(digits.substr(0, k)));
            EXPECT_EQ(q->GetInt("n" + std::to_string(2 * (k - 1) + 1)),
                      -std::stoll(digits.substr(0, k)));
        }
    }
    q->End();
    EXPECT_TRUE(reported.empty());
}
