// Batches of bound rows: sent in arrays, all or nothing, and a report that names the row.
#include <string>
#include <vector>

#include "test_server.h"

using namespace brovan;

namespace {

class BatchBoundTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        makeTable("t_batch",
                  "id INT PRIMARY KEY, name VARCHAR(40), amount DECIMAL(12,2), "
                  "day DATE, raw VARBINARY(8), flag TINYINT");
    }
    static std::vector<ValueArray> rows(int n, int duplicateAt = -1) {
        std::vector<ValueArray> out;
        for (int i = 0; i < n; ++i) {
            int id = i == duplicateAt ? 0 : i;
            out.push_back({id, i % 7 == 0 ? Value() : Value("n'" + std::to_string(i) + "\\"),
                           Value(Number::fromText(std::to_string(i) + ".25")),
                           Date::fromYmd(2024, 1, 1) + i, std::string("\xFF\x00", 2), i % 2 == 0});
        }
        return out;
    }
    long long count() { return scalar("SELECT COUNT(*) FROM t_batch").toInt(); }
    std::vector<std::string> cols = {"id", "name", "amount", "day", "raw", "flag"};
};

}  // namespace

TEST_F(BatchBoundTest, EveryRowGoesExactly) {
    std::vector<ValueArray> all = rows(1234);
    BatchReport r = srv->InsertBatch("t_batch", cols, all, 500);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.nRows, 1234);
    EXPECT_EQ(r.nDone, 1234);
    EXPECT_EQ(r.nFailedRow, -1);
    EXPECT_EQ(count(), 1234);
    auto q = srv->Query("SELECT * FROM t_batch ORDER BY id");
    for (const ValueArray& want : all) {
        ASSERT_FALSE(q->Eof());
        EXPECT_EQ(q->GetInt("id"), want[0].toInt());
        EXPECT_EQ(q->FieldIsNull(2), want[1].isNone());
        if (!want[1].isNone()) {
            EXPECT_EQ(std::string(q->FieldRaw(q->FieldPos("name"))), want[1].text());
        }
        EXPECT_EQ(std::string(q->FieldRaw(3)), want[2].number().toText());
        EXPECT_EQ(q->GetDate("day"), want[3].date());
        EXPECT_EQ(std::string(q->FieldRaw(5)), want[4].text());
        EXPECT_EQ(q->FieldGet("flag").toBool(), want[5].toBool());
        q->Skip();
    }
    EXPECT_TRUE(reported.empty());
}

// Row 777 repeats a key. All or nothing: nothing stays; without the transaction the
// exchanges before the refused one stay. Either way the report names the row.
TEST_F(BatchBoundTest, ARefusedRowIsNamedAndTheRestIsAccountedFor) {
    struct Case {
        bool transaction;
        long long done;
    };
    for (Case c : {Case{true, 0}, Case{false, 500}}) {
        SCOPED_TRACE(c.transaction);
        ASSERT_TRUE(srv->Execute("DELETE FROM t_batch"));
        reported.clear();
        BatchReport r = srv->InsertBatch("t_batch", cols, rows(1234, 777), 500, c.transaction);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.nError, 1062);
        EXPECT_NE(r.cError.find("Duplicate"), std::string::npos) << r.cError;
        EXPECT_FALSE(r.lInternal);
        EXPECT_EQ(r.nFailedRow, 777);
        EXPECT_EQ(r.nDone, c.done);
        EXPECT_FALSE(r.lUnknown);
        EXPECT_EQ(count(), c.done);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].number, 1062);
        // The connection is fit for what follows, outside any transaction.
        EXPECT_TRUE(srv->InsertBound("t_batch", {"id"}, {5000}));
        EXPECT_TRUE(srv->RollBack() == 0);
        EXPECT_EQ(count(), c.done + 1);
    }
}

TEST_F(BatchBoundTest, AMisshapenBatchIsRefusedBeforeAnythingRuns) {
    std::vector<ValueArray> all = rows(10);
    all[6].pop_back();
    BatchReport r = srv->InsertBatch("t_batch", cols, all);
    EXPECT_EQ(r.nError, 9081);
    EXPECT_TRUE(r.lInternal);
    EXPECT_EQ(r.nFailedRow, 6);
    EXPECT_EQ(count(), 0);
}

// A column whose values are of several kinds goes as text the server reads in the
// column's type.
TEST_F(BatchBoundTest, MixedKindsInAColumn) {
    std::vector<ValueArray> all = {{1, "a", 1, Value(), Value(), 1},
                                   {2, 5, Value(Number::fromText("2.50")), Value(), "b", 0},
                                   {3, Value(2.5), "3.75", "2024-05-06", Value(), Value()}};
    BatchReport r = srv->InsertBatch("t_batch", cols, all);
    ASSERT_TRUE(r.ok()) << r.cError;
    auto q = srv->Query("SELECT name, amount, day FROM t_batch ORDER BY id");
    EXPECT_EQ(std::string(q->FieldRaw(q->FieldPos("name"))), "a");
    q->Skip();
    EXPECT_EQ(std::string(q->FieldRaw(q->FieldPos("name"))), "5");
    EXPECT_EQ(std::string(q->FieldRaw(2)), "2.50");
    q->Skip();
    EXPECT_EQ(std::string(q->FieldRaw(q->FieldPos("name"))), "2.5");
    EXPECT_EQ(std::string(q->FieldRaw(2)), "3.75");
    EXPECT_EQ(q->GetDate("day"), Date::fromYmd(2024, 5, 6));
}
