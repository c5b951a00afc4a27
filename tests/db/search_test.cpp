/*
 * Tests the Seek, Locate and Find searches of a query, first on a fixed six-row table and then
 * against the server's own comparisons. SearchTest fills search_t once per test, and each case
 * runs a search and checks the 1-based row number it returns, with 0 for no match.
 * AgreesWithServer fills its own tables inside each test. For every probe, serverRow asks the
 * server for the first row, in the same ORDER BY, where the matching SQL condition holds, and the
 * search must return that same row. All fixtures share srv, makeTable and the reported list from
 * DbTest.
 */
#include "test_server.h"

using namespace brovan;

namespace {

// Its rows, ordered by num then idx, sit at positions 1..6 with num 5,5,7,9,10,10, and the cases
// below are traced against that order.
class SearchTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Without a connection no table is made, so the tests have nothing to read.
        if (!srv) return;
        makeTable("search_t",
                  "idx INT PRIMARY KEY, num INT, code VARCHAR(10), subject VARCHAR(60) NULL,"
                  " dstart DATE, amount DECIMAL(10,2)");
        // Rows of different lengths; num ascends with repeats, code ascends as text.
        ASSERT_TRUE(srv->Execute(
            "INSERT INTO search_t VALUES"
            " (1, 5, 'a1', 'Meeting with the whole team in the large room', '2012-09-01', 1.5),"
            " (2, 5, 'a2', NULL, '2012-09-02', 2),"
            " (3, 7, 'b1', 'Lunch', '2012-09-03', 9.99),"
            " (4, 9, 'b2', 'meet', '2012-09-04', 10),"
            " (5, 10, 'c1', 'x', '2012-09-05', 100.25),"
            " (6, 10, 'c2', 'A much longer subject that goes on and on', '2012-09-06', 1000)"));
    }
};

// Seek(value, field, start, end) returns the first row in [start, end] whose field equals value.
// Ten sits at rows 5 and 6, so it gives 5. A start of 2 turns the search for 5 into row 2, and a
// start of 3 gives 0. An end of 4 hides the run of tens and also gives 0. The text "10" still
// finds row 5 because num is compared as a number. "b" gives 0 because Seek wants equality, not a
// prefix.
TEST_F(SearchTest, SeekComparesNumbersAsNumbersAndFindsTheFirstOfARun) {
    auto q = srv->Query("SELECT * FROM search_t ORDER BY num, idx");
    struct Case {
        Value value;
        const char* field;
        long long start, end;
        long long want;
    } cases[] = {
        {10, "num", 1, 6, 5},
        {9, "num", 1, 6, 4},
        {5, "num", 1, 6, 1},
        {8, "num", 1, 6, 0},
        {"10", "num", 1, 6, 5},
        // The range's own first row, not row 1 of the result.
        {5, "num", 2, 6, 2},
        {5, "num", 3, 6, 0},
        {10, "num", 1, 5, 5},
        {10, "num", 1, 4, 0},
        {Number::fromText("9.99"), "amount", 1, 6, 3},
        {"b2", "code", 1, 6, 4},
        {"b", "code", 1, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toText() + " in " + c.field + " from " + std::to_string(c.start));
        // Every case starts on row 6, so a miss must leave RecNo at 6 and a hit must move the
        // query to the found row.
        q->GoTo(6);
        EXPECT_EQ(q->Seek(c.value, c.field, c.start, c.end), c.want);
        EXPECT_EQ(q->RecNo(), c.want ? c.want : 6);
    }
    // Seek with no range covers every row.
    EXPECT_EQ(q->Seek(Value(), "num"), 0);  // no value is NULL, which equals nothing
}

// Ordered by num descending then idx, the rows run 10,10,9,7,5,5. So 9 is row 3 and 5 is row 5,
// which shows Seek follows the result's direction.
TEST_F(SearchTest, SeekOnDescendingRowsAndTextOrder) {
    auto q = srv->Query("SELECT * FROM search_t ORDER BY num DESC, idx");
    // The order says which way the rows go.
    EXPECT_EQ(q->Seek(9, "num"), 3);
    EXPECT_EQ(q->Seek(5, "num"), 5);
    auto byId = srv->Query("SELECT * FROM search_t ORDER BY idx DESC");
    // Ordered by idx descending, the rows run 6..1, so idx 6 is row 1 and idx 2 is row 5.
    EXPECT_EQ(byId->Seek(6, "idx"), 1);
    EXPECT_EQ(byId->Seek(2, "idx"), 5);
    // As texts "10" sorts before "9".
    auto h = srv->Query("SELECT CAST(num AS CHAR) AS t FROM search_t ORDER BY t");
    // As text the values order as "10","10","5","5","7","9", which puts "10" at row 1 and "9" at
    // row 6.
    EXPECT_EQ(h->Seek("10", "t"), 1);
    EXPECT_EQ(h->Seek("9", "t"), 6);
}

// Ordered by code, the rows run a1,a2,b1,b2,c1,c2. Locate matches prefixes, so "b" finds b1 at row
// 3. With several columns every value must match: "c" with 10 finds c1 at row 5, and "a" with 5
// from row 2 finds a2.
TEST_F(SearchTest, LocateByPrefixesOfSortedColumns) {
    auto q = srv->Query("SELECT * FROM search_t ORDER BY code");
    EXPECT_EQ(q->Locate({Value("b")}, {"code"}), 3);
    EXPECT_EQ(q->Locate({Value("C")}, {"code"}, {}, {}, true, true), 5);
    // code has the database's collation, which ignores case as the server's = does.
    EXPECT_EQ(q->Locate({Value("C")}, {"code"}), 5);
    EXPECT_EQ(q->Locate({Value("c"), Value(10)}, {"code", "num"}), 5);
    EXPECT_EQ(q->Locate({Value("a"), Value(5)}, {"code", "num"}, 2), 2);
    EXPECT_EQ(q->Locate({Value("d")}, {"code"}), 0);
}

// Find walks rows in idx order. With the two flags set, "MEET" matches row 1's "Meeting…" as a
// case-blind prefix.
TEST_F(SearchTest, FindWalksInOrderAndLeavesNullColumnsAside) {
    auto q = srv->Query("SELECT * FROM search_t ORDER BY idx");
    EXPECT_EQ(q->Find({Value("MEET")}, {"subject"}, {}, {}, true, true), 1);
    // Row 2's subject is NULL, which equals nothing.
    EXPECT_EQ(q->Find({Value("MEET")}, {"subject"}, 2, {}, true, true), 4);
    EXPECT_EQ(q->Find({Value("meet"), Value(9)}, {"subject", "num"}), 4);
    // "Lunch" is on row 3, so a walk starting at row 4 finds nothing.
    EXPECT_EQ(q->Find({Value("Lunch")}, {"subject"}, 4), 0);
    EXPECT_EQ(q->Find({Value("2012-09-05")}, {"dstart"}), 5);
}

// A search that does not move the query leaves the current row as it was, every field
// its own length, however long the rows it looked at.
TEST_F(SearchTest, TheCurrentRowSurvivesASearch) {
    // Row 5's subject is "x", while the rows searched past it are much longer.
    auto q = srv->Query("SELECT idx, subject FROM search_t ORDER BY idx");
    q->GoTo(5);
    const std::string before = q->GetText("subject");
    // The fifth argument false leaves the query where it is, so the hit on row 6 does not move it
    // and RecNo stays 5.
    EXPECT_EQ(q->Find({Value("A much")}, {"subject"}, 3, {}, false), 6);
    EXPECT_EQ(q->Seek(1, "idx", {}, {}, false, false), 1);
    EXPECT_EQ(q->RecNo(), 5);
    EXPECT_EQ(q->GetText("subject"), before);
    // Field 1 of the unedited row is subject, and here it still holds row 5's text.
    EXPECT_EQ(q->aRowOriginal()[1].text(), "x");
    q->Skip();
    EXPECT_EQ(q->GetInt("idx"), 6);
    EXPECT_EQ(q->aRowOriginal()[1].text(), "A much longer subject that goes on and on");
}

// The row a search gives is the first row of the result for which the server's own
// comparison holds: asked of the server for every case, over collations, directions and
// kinds of value.
class AgreesWithServer : public DbTest {
protected:
    // The first row (from 1) of the ordered rows for which cond holds on the server; 0 for
    // none.
    long long serverRow(const std::string& cTable, const std::string& cOrder,
                        const std::string& cond) {
        // IS TRUE turns a NULL comparison into 0, so NULL rows read as misses instead of as NULL.
        auto q = srv->Query("SELECT (" + cond + ") IS TRUE AS hit FROM " + cTable + " ORDER BY " +
                            cOrder);
        // n counts rows from 1 in the given order, matching the row numbers a search returns.
        for (long long n = 1; !q->Eof(); q->Skip(), ++n)
            if (q->FieldGet(1).toInt() == 1) return n;
        return 0;
    }
    // Writes a text as a hex literal with a utf8mb4 introducer, so its bytes reach the server
    // without any quoting or escaping. For example, "a" becomes _utf8mb4 X'61'.
    static std::string literal(const std::string& text) {
        std::string hex;
        for (unsigned char c : text) {
            // Each byte gives its high nibble then its low one, so 0xC3 becomes "C3".
            static const char d[] = "0123456789ABCDEF";
            hex += d[c >> 4];
            hex += d[c & 15];
        }
        // The empty text is written as a plain '' instead of an introducer with no digits.
        return text.empty() ? std::string("''") : "_utf8mb4 X'" + hex + "'";
    }
};

// Each value goes into all six columns, so one list is tested under general, unicode, binary,
// default, VARBINARY and TEXT comparison alike.
TEST_F(AgreesWithServer, TextsInTheirCollationAndDirection) {
    makeTable("search_coll",
              "id INT PRIMARY KEY, g VARCHAR(20) COLLATE utf8mb4_general_ci,"
              " u VARCHAR(20) COLLATE utf8mb4_unicode_ci, b VARCHAR(20) COLLATE utf8mb4_bin,"
              " d VARCHAR(20), vb VARBINARY(20), tx TEXT COLLATE utf8mb4_unicode_ci");
    const std::vector<std::string> values = {"Banana",
                                             "apple",
                                             "\xC3\x84pfel",
                                             "Zulu",
                                             "zebra",
                                             "\xC3\x9F",
                                             "ss",
                                             "a ",
                                             "a",
                                             " a",
                                             "\xC3\xA9tude",
                                             "Etude",
                                             "",
                                             "b",
                                             "\xF0\x9F\x98\x80",
                                             "ch",
                                             "A",
                                             "AB"};
    std::string insert = "INSERT INTO search_coll VALUES ";
    int id = 1;
    for (const std::string& v : values) {
        const std::string l = literal(v);
        insert += "(" + std::to_string(id++) + "," + l + "," + l + "," + l + "," + l + "," + l +
                  "," + l + "),";
    }
    // A final all-NULL row, whose id follows the last value's, checks that NULL matches no probe.
    insert += "(" + std::to_string(id) + ",NULL,NULL,NULL,NULL,NULL,NULL)";
    ASSERT_TRUE(srv->Execute(insert));
    const std::vector<std::string> probes = {"banana",
                                             "Banana",
                                             "ZULU",
                                             "Zulu",
                                             "apfel",
                                             "\xC3\xA4pfel",
                                             "\xC3\x84pfel",
                                             "ss",
                                             "\xC3\x9F",
                                             "a",
                                             "a  ",
                                             " a",
                                             "etude",
                                             "",
                                             "b",
                                             "c",
                                             "\xF0\x9F\x98\x80",
                                             "zz",
                                             "AB"};
    for (const char* col : {"g", "u", "b", "d", "vb", "tx"}) {
        for (const char* dir : {"", " DESC"}) {
            // Adding id to the order fixes the position of equal keys, so the query and serverRow
            // see rows in the same order.
            const std::string order = std::string(col) + dir + ", id";
            auto q = srv->Query(std::string("SELECT id, ") + col + " FROM search_coll ORDER BY " +
                                order);
            for (const std::string& p : probes) {
                SCOPED_TRACE(std::string(col) + dir + " probe [" + p + "]");
                const std::string l = literal(p);
                // Seek is checked against the server's = in the column's collation, with both
                // flags false so the query does not move.
                EXPECT_EQ(q->Seek(p, col, {}, {}, false, false),
                          serverRow("search_coll", order, std::string(col) + " = " + l));
                // A binary string's characters are its bytes.
                const std::string starts =
                    "LEFT(" + std::string(col) +
                    (std::string(col) == "vb" ? ", LENGTH(" : ", CHAR_LENGTH(") + l + ")) = " + l;
                // Find and Locate match prefixes, so both are checked against the column's first
                // CHAR_LENGTH(probe) characters equalling the probe. A VARBINARY column uses
                // LENGTH instead.
                EXPECT_EQ(q->Find({Value(p)}, {col}, {}, {}, false),
                          serverRow("search_coll", order, starts));
                EXPECT_EQ(q->Locate({Value(p)}, {col}, {}, {}, false),
                          serverRow("search_coll", order, starts));
            }
        }
    }
}

// Values are picked near edges: the top of BIGINT UNSIGNED, DECIMAL digits past a double's
// precision, millisecond DATETIMEs and negative TIME. Row 5 holds NULLs and a zero date.
TEST_F(AgreesWithServer, NumbersDatesAndTimesAsValues) {
    makeTable("search_kinds",
              "id INT PRIMARY KEY, n INT, big BIGINT UNSIGNED, dx DECIMAL(65,30), dbl DOUBLE,"
              " d DATE, dt DATETIME(3), ts TIMESTAMP NULL, tm TIME, yr YEAR");
    ASSERT_TRUE(srv->Execute(
        "INSERT INTO search_kinds VALUES"
        " (1, 2, 18446744073709551615, 1.000000000000000000000000000001, 40.416775,"
        "  '2012-09-06', '2012-09-06 10:00:00.500', '2012-09-06 10:00:00', '-01:00:00', 2012),"
        " (2, 20, 18446744073709551614, 1.000000000000000000000000000002, 1e-7,"
        "  '2012-09-07', '2012-09-06 10:00:00', '2013-01-01 00:00:00', '10:30:00', 2013),"
        " (3, 3, 0, 1, -2.5, '2011-12-31', '2011-01-01 00:00:00', '2012-12-31 23:59:59',"
        "  '838:59:59', 1999),"
        " (4, -20, 5, -1.000000000000000000000000000001, 3.14159265, NULL, NULL, NULL, NULL,"
        "  NULL),"
        " (5, NULL, NULL, NULL, NULL, '0000-00-00', '2012-09-06 09:59:59.999', NULL,"
        "  '00:00:00', NULL)"));
    struct Case {
        const char* col;
        Value key;
        std::string sql;  // the same value written for the server
    } cases[] = {
        {"n", 2, "2"},
        {"n", 20, "20"},
        {"n", -20, "-20"},
        {"n", "3", "3"},
        {"n", 4, "4"},
        {"big", Value(18446744073709551615ULL), "18446744073709551615"},
        {"big", Value(18446744073709551614ULL), "18446744073709551614"},
        {"dx", Number::fromText("1.000000000000000000000000000001"),
         "1.000000000000000000000000000001"},
        {"dx", Number::fromText("1.000000000000000000000000000002"),
         "1.000000000000000000000000000002"},
        {"dx", 1, "1"},
        {"dx", Number::fromText("-1.000000000000000000000000000001"),
         "-1.000000000000000000000000000001"},
        {"dbl", 40.416775, "40.416775"},
        {"dbl", 1e-7, "1e-7"},
        {"dbl", 3.14159265, "3.14159265"},
        {"dbl", -2.5, "-2.5"},
        {"d", Date::fromYmd(2012, 9, 6), "'2012-09-06'"},
        {"d", Date::fromYmd(2011, 12, 31), "'2011-12-31'"},
        {"d", "2012-09-07", "'2012-09-07'"},
        {"dt", "2012-09-06 10:00:00", "'2012-09-06 10:00:00'"},
        {"dt", "2012-09-06 10:00:00.5", "'2012-09-06 10:00:00.5'"},
        {"dt", "2012-09-06 09:59:59.999", "'2012-09-06 09:59:59.999'"},
        {"ts", "2012-12-31 23:59:59", "'2012-12-31 23:59:59'"},
        {"ts", "2012-01-01 00:00:00", "'2012-01-01 00:00:00'"},
        {"tm", "10:30:00", "'10:30:00'"},
        {"tm", "-01:00:00", "'-01:00:00'"},
        {"tm", "838:59:59", "'838:59:59'"},
        {"tm", "00:00:00", "'00:00:00'"},
        {"yr", 2013, "2013"},
    };
    // Every case runs in both directions, and Seek, Locate and Find must all agree with the
    // server's = on the same ordered rows.
    for (const char* dir : {"", " DESC"}) {
        for (const Case& c : cases) {
            const std::string order = std::string(c.col) + dir + ", id";
            SCOPED_TRACE(order + " = " + c.sql);
            // Each query is opened fresh and ended after its case, so no case starts from
            // another's position.
            auto q = srv->Query("SELECT * FROM search_kinds ORDER BY " + order);
            const long long want =
                serverRow("search_kinds", order, std::string(c.col) + " = " + c.sql);
            EXPECT_EQ(q->Seek(c.key, c.col, {}, {}, false, false), want);
            EXPECT_EQ(q->Locate({c.key}, {c.col}, {}, {}, false), want);
            EXPECT_EQ(q->Find({c.key}, {c.col}, {}, {}, false), want);
            q->End();
        }
    }
}

// Find matches values whole for numbers, keeps the blanks a text begins with, and never
// lets NULL stand for a value.
TEST_F(AgreesWithServer, FindMatchesNoNumberByItsDigitsAndNoNull) {
    // Row 1 is all NULL, so every Find must pass over it.
    makeTable("search_find", "id INT PRIMARY KEY, n INT, t VARCHAR(10)");
    ASSERT_TRUE(
        srv->Execute("INSERT INTO search_find VALUES (1, NULL, NULL), (2, 20, 'a'), (3, 2, ' a'), "
                     "(4, 21, 'ab')"));
    auto q = srv->Query("SELECT * FROM search_find ORDER BY id");
    // Row 2's 20 begins with the digit 2 but is not 2, so the whole value only matches row 3.
    EXPECT_EQ(q->Find({Value(2)}, {"n"}), 3);
    EXPECT_EQ(q->Find({Value(" a")}, {"t"}), 3);
    // "a" skips row 3's " a", so a leading blank is not trimmed away.
    EXPECT_EQ(q->Find({Value("a")}, {"t"}), 2);
    EXPECT_EQ(q->Find({Value("ab"), Value(21)}, {"t", "n"}), 4);
    EXPECT_EQ(q->Find({Value("zz")}, {"t"}), 0);
    // No row holds 7, and the NULL row does not stand in for it.
    EXPECT_EQ(q->Find({Value(7)}, {"n"}), 0);
}

}  // namespace
