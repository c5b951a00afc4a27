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

// Row 777 repeats a key. All or nothing: nothing stays, and the report names the row.
TEST_F(BatchBoundTest, AllOrNothingNamesTheRowThatStoppedIt) {
    BatchReport r = srv->InsertBatch("t_batch", cols, rows(1234, 777), 500, true);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.nError, kDuplicateKeyError);
    EXPECT_NE(r.cError.find("Duplicate"), std::string::npos) << r.cError;
    EXPECT_FALSE(r.lInternal);
    EXPECT_EQ(r.nFailedRow, 777);
    ASSERT_EQ(r.aRefused.size(), 1u);
    EXPECT_EQ(r.aRefused[0].nRow, 777);
    EXPECT_EQ(r.aRefused[0].nError, kDuplicateKeyError);
    EXPECT_EQ(r.nDone, 0);
    EXPECT_FALSE(r.lUnknown);
    EXPECT_EQ(count(), 0);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kDuplicateKeyError);
    // The connection is fit for what follows, outside any transaction.
    EXPECT_TRUE(srv->InsertBound("t_batch", {"id"}, {5000}));
    EXPECT_TRUE(srv->RollBack() == 0);
    EXPECT_EQ(count(), 1);
}

// Not all or nothing, the batch goes past refused rows: every one is named with its error
// (and reported once), every other row is stored, whether rows go in arrays or one by one.
// The repeated keys sit at the ends of the exchanges, side by side, and in the last one.
TEST_F(BatchBoundTest, WithoutTheTransactionEveryRefusedRowIsNamed) {
    const std::vector<std::pair<long long, int>> repeats{{3, 0},   {499, 1}, {500, 2},
                                                         {777, 5}, {778, 5}, {1233, 10}};
    std::vector<ValueArray> all = rows(1234);
    for (const auto& [row, id] : repeats) all[static_cast<size_t>(row)][0] = id;
    for (int step : {500, 1}) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(srv->Execute("DELETE FROM t_batch"));
        reported.clear();
        BatchReport r = srv->InsertBatch("t_batch", cols, all, step, false);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.nError, kDuplicateKeyError);
        EXPECT_EQ(r.nFailedRow, 3);
        EXPECT_EQ(r.nDone, 1234);
        EXPECT_FALSE(r.lUnknown);
        ASSERT_EQ(r.aRefused.size(), repeats.size());
        for (size_t i = 0; i < repeats.size(); ++i) {
            EXPECT_EQ(r.aRefused[i].nRow, repeats[i].first);
            EXPECT_EQ(r.aRefused[i].nError, kDuplicateKeyError);
            EXPECT_NE(r.aRefused[i].cError.find("Duplicate"), std::string::npos)
                << r.aRefused[i].cError;
        }
        EXPECT_EQ(reported.size(), repeats.size());
        // Exactly the other rows, once each.
        EXPECT_EQ(count(), 1234 - static_cast<long long>(repeats.size()));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_batch WHERE id IN (3, 499, 500, 777, 778, 1233)")
                      .toInt(),
                  0);
        // The row of key 5 as given: n'5 and a backslash.
        EXPECT_EQ(scalar("SELECT HEX(name) = '6E27355C' FROM t_batch WHERE id = 5").toInt(), 1);
    }
}

// A statement the server refuses whole names no row and stops at once.
TEST_F(BatchBoundTest, ARefusedStatementStopsTheBatch) {
    BatchReport r = srv->InsertBatch("t_none", cols, rows(20), 5, false);
    EXPECT_EQ(r.nError, kUnknownTableError);
    EXPECT_EQ(r.nFailedRow, -1);
    EXPECT_TRUE(r.aRefused.empty());
    EXPECT_EQ(r.nDone, 0);
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(BatchBoundTest, AMisshapenBatchIsRefusedBeforeAnythingRuns) {
    std::vector<ValueArray> all = rows(10);
    all[6].pop_back();
    BatchReport r = srv->InsertBatch("t_batch", cols, all);
    EXPECT_EQ(r.nError, kPlaceholderCountError);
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
