#include "test_server.h"

using namespace brovan;

namespace {

class SearchTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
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
        q->GoTo(6);
        EXPECT_EQ(q->Seek(c.value, c.field, c.start, c.end), c.want);
        EXPECT_EQ(q->RecNo(), c.want ? c.want : 6);
    }
    // A date column is not searched.
    EXPECT_EQ(q->Seek(Date::fromYmd(2012, 9, 3), "dstart"), 0);
}

TEST_F(SearchTest, SeekOnDescendingRowsAndTextOrder) {
    auto q = srv->Query("SELECT * FROM search_t ORDER BY num DESC, idx");
    q->lInverted = true;
    EXPECT_EQ(q->Seek(9, "num"), 3);
    EXPECT_EQ(q->Seek(5, "num"), 5);
    // As texts "10" sorts before "9".
    auto h = srv->Query("SELECT CAST(num AS CHAR) AS t FROM search_t ORDER BY t");
    EXPECT_EQ(h->Seek("10", "t"), 1);
    EXPECT_EQ(h->Seek("9", "t"), 6);
}

TEST_F(SearchTest, LocateByPrefixesOfSortedColumns) {
    auto q = srv->Query("SELECT * FROM search_t ORDER BY code");
    EXPECT_EQ(q->Locate({Value("b")}, {"code"}), 3);
    EXPECT_EQ(q->Locate({Value("C")}, {"code"}, {}, {}, true, true), 5);
    EXPECT_EQ(q->Locate({Value("C")}, {"code"}), 0);
    EXPECT_EQ(q->Locate({Value("c"), Value(10)}, {"code", "num"}), 5);
    EXPECT_EQ(q->Locate({Value("a"), Value(5)}, {"code", "num"}, 2), 2);
    EXPECT_EQ(q->Locate({Value("d")}, {"code"}), 0);
}

TEST_F(SearchTest, FindWalksInOrderAndLeavesNullColumnsAside) {
    auto q = srv->Query("SELECT * FROM search_t ORDER BY idx");
    EXPECT_EQ(q->Find({Value("MEET")}, {"subject"}, {}, {}, true, true), 1);
    EXPECT_EQ(q->Find({Value("MEET")}, {"subject"}, 2, {}, true, true), 2);  // NULL subject
    EXPECT_EQ(q->Find({Value("meet"), Value(9)}, {"subject", "num"}), 4);
    EXPECT_EQ(q->Find({Value("Lunch")}, {"subject"}, 4), 0);
    EXPECT_EQ(q->Find({Value("2012-09-05")}, {"dstart"}), 5);
}

// A search that does not move the query leaves the current row as it was, every field
// its own length, however long the rows it looked at.
TEST_F(SearchTest, TheCurrentRowSurvivesASearch) {
    auto q = srv->Query("SELECT idx, subject FROM search_t ORDER BY idx");
    q->GoTo(5);
    const std::string before = q->GetText("subject");
    EXPECT_EQ(q->Find({Value("A much")}, {"subject"}, 3, {}, false), 6);
    EXPECT_EQ(q->Seek(1, "idx", {}, {}, false, false), 1);
    EXPECT_EQ(q->RecNo(), 5);
    EXPECT_EQ(q->GetText("subject"), before);
    EXPECT_EQ(q->aRowOriginal()[1].text(), "x");
    q->Skip();
    EXPECT_EQ(q->GetInt("idx"), 6);
    EXPECT_EQ(q->aRowOriginal()[1].text(), "A much longer subject that goes on and on");
}

}  // namespace
