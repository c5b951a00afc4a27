// Transactions by scope, NULL by name and typed reads, against the test server.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "db/row.h"
#include "db/transaction.h"
#include "test_server.h"

using namespace brovan;

namespace {

std::vector<int> numbers(const std::vector<Reported>& reported) {
    std::vector<int> out;
    for (const auto& r : reported) out.push_back(r.number);
    return out;
}

}  // namespace

class ScopedTransactionTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        makeTable("t_tx", "id INT PRIMARY KEY");
    }

    long long count() { return scalar("SELECT COUNT(*) FROM t_tx").toInt(); }

    void kill(TBrovanSrv& victim) {
        auto q = victim.Query("SELECT CONNECTION_ID()");
        std::string sql = "KILL CONNECTION " + std::to_string(q->FieldGet(1).toInt());
        q->End();
        auto killer = connect("killer");
        ASSERT_TRUE(killer->Execute(sql));
        killer->End();
    }
};

TEST_F(ScopedTransactionTest, LeavingScopeRollsBackACommitKeeps) {
    {
        auto t = srv->Transaction();
        ASSERT_TRUE(t.Active());
        ASSERT_TRUE(srv->Execute("INSERT INTO t_tx VALUES (1)"));
    }
    EXPECT_EQ(count(), 0);
    {
        auto t = srv->Transaction();
        ASSERT_TRUE(srv->Execute("INSERT INTO t_tx VALUES (2)"));
        EXPECT_TRUE(t.Commit());
        EXPECT_FALSE(t.Active());
    }
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(reported.empty());
}

TEST_F(ScopedTransactionTest, AnExceptionLeavingTheScopeRollsBack) {
    try {
        auto t = srv->Transaction();
        ASSERT_TRUE(srv->Execute("INSERT INTO t_tx VALUES (1)"));
        throw std::runtime_error("halfway");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(count(), 0);
}

TEST_F(ScopedTransactionTest, MovedTheTransactionEndsOnce) {
    TBrovanTransaction outer;
    {
        auto t = srv->Transaction();
        ASSERT_TRUE(srv->Execute("INSERT INTO t_tx VALUES (1)"));
        outer = std::move(t);
        EXPECT_FALSE(t.Active());  // NOLINT: the moved-from object holds nothing
    }
    EXPECT_TRUE(outer.Active());  // the inner scope's end did not roll it back
    EXPECT_TRUE(outer.Commit());
    EXPECT_EQ(count(), 1);
}

// Nested use would commit the outer transaction unseen (a BEGIN commits): refused.
TEST_F(ScopedTransactionTest, NestedUseIsRefused) {
    auto t = srv->Transaction();
    ASSERT_TRUE(srv->Execute("INSERT INTO t_tx VALUES (1)"));
    auto inner = srv->Transaction();
    EXPECT_FALSE(inner.Active());
    EXPECT_FALSE(srv->BeginTransaction());
    EXPECT_FALSE(srv->Execute("START TRANSACTION"));
    EXPECT_FALSE(srv->MultiQuery({"INSERT INTO t_tx VALUES (2)"}));
    EXPECT_EQ(numbers(reported), (std::vector<int>{kTransactionOpenError, kTransactionOpenError,
                                                   kTransactionOpenError, kTransactionOpenError}));
    t.RollBack();
    EXPECT_EQ(count(), 0);  // nothing of it was committed by the refused BEGINs
    // A transaction begun by hand refuses an object as well.
    reported.clear();
    ASSERT_TRUE(srv->BeginTransaction());
    EXPECT_FALSE(srv->Transaction().Active());
    EXPECT_EQ(numbers(reported), (std::vector<int>{kTransactionOpenError}));
    srv->RollBack();
    EXPECT_TRUE(srv->Transaction().Active());  // and after it ends, one is made again
}

// A COMMIT or ROLLBACK sent by hand ends the transaction: what ran after it was not part of
// one, and the object's Commit says so.
TEST_F(ScopedTransactionTest, EndedByHandTheCommitFails) {
    auto t = srv->Transaction();
    ASSERT_TRUE(srv->Execute("INSERT INTO t_tx VALUES (1)"));
    ASSERT_TRUE(srv->Execute("ROLLBACK"));
    ASSERT_TRUE(srv->Execute("INSERT INTO t_tx VALUES (2)"));  // autocommitted
    EXPECT_FALSE(t.Commit());
    EXPECT_EQ(numbers(reported), (std::vector<int>{kTransactionEndedElsewhere}));
    RecordingHandler handler;  // an ended object has no server to report through
    EXPECT_FALSE(t.Commit());
    ASSERT_EQ(handler.records.size(), 1u);
    EXPECT_EQ(handler.records[0].subcode, kTransactionEndedError);
    EXPECT_EQ(count(), 1);
}

// The connection dies inside the scope: the statements after are refused (9046), the
// commit fails and says so, nothing was kept, and the connection works after the scope.
TEST_F(ScopedTransactionTest, ALostConnectionFailsTheCommit) {
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit);
        reported.clear();
        {
            auto t = srv->Transaction();
            ASSERT_TRUE(srv->Execute("INSERT INTO t_tx VALUES (1)"));
            kill(*srv);
            EXPECT_FALSE(srv->Execute("INSERT INTO t_tx VALUES (2)"));
            if (commit) {
                EXPECT_FALSE(t.Commit());
            }
        }
        std::vector<int> expected = {kTransactionLostError};
        if (commit) expected.push_back(kTransactionLostError);
        EXPECT_EQ(numbers(reported), expected);
        EXPECT_EQ(count(), 0);
        EXPECT_TRUE(srv->Execute("INSERT INTO t_tx VALUES (3)"));
        ASSERT_TRUE(srv->Execute("DELETE FROM t_tx"));
    }
}

// A commit that fails leaves nothing open: the statements after it run in autocommit.
TEST_F(ScopedTransactionTest, AFailedCommitLeavesNothingOpen) {
    auto t = srv->Transaction();
    kill(*srv);  // before any statement of it
    EXPECT_FALSE(t.Commit());
    EXPECT_EQ(numbers(reported), (std::vector<int>{kTransactionLostError}));
    reported.clear();
    EXPECT_TRUE(srv->Execute("INSERT INTO t_tx VALUES (2)"));
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(srv->Transaction().Active());
}

class TypedReadTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        makeTable("t_typed",
                  "id INT PRIMARY KEY, big BIGINT, ubig BIGINT UNSIGNED, d DOUBLE, f FLOAT, "
                  "dec_ DECIMAL(30,10), c CHAR(10), v VARCHAR(20), b VARBINARY(20), "
                  "blb BLOB, day DATE, stamp DATETIME, yes TINYINT(1), bits BIT(16), "
                  "n INT");
    }
};

TEST_F(TypedReadTest, ValuesComeBackExactlyAndNullIsToldApart) {
    const std::string bytes("\x00\xff'\\\"\n", 6);
    ASSERT_TRUE(srv->Execute(
        "INSERT INTO t_typed VALUES (1, -9223372036854775808, 18446744073709551615, "
        "0.1, 0.1, 12345678901234567890.0123456789, 'ab', 'O''Brien ', 0x00ff275c220a, "
        "0x00ff275c220a, '2024-02-29', '2024-03-01 10:20:30', 7, b'1000000000000001', NULL)"));
    ASSERT_TRUE(srv->Execute("INSERT INTO t_typed (id) VALUES (2)"));
    auto q = srv->Query("SELECT * FROM t_typed ORDER BY id");
    ASSERT_FALSE(q->Eof());
    EXPECT_EQ(q->Get<long long>("big"), std::numeric_limits<long long>::min());
    EXPECT_EQ(q->Get<unsigned long long>("ubig"), std::numeric_limits<unsigned long long>::max());
    EXPECT_EQ(q->Get<double>("d"), 0.1);
    EXPECT_EQ(q->Get<double>("f"), 0.1);  // the server writes the float's shortest text
    EXPECT_EQ(q->Get<std::string>("dec_"), "12345678901234567890.0123456789");
    EXPECT_EQ(q->Get<std::string>("c"), "ab");  // no padding
    EXPECT_EQ(q->Get<std::string>("v"), "O'Brien ");
    EXPECT_EQ(q->Get<std::string>("b"), bytes);
    EXPECT_EQ(q->Get<std::string>("blb"), bytes);
    EXPECT_EQ(q->Get<Date>("day"), Date::fromYmd(2024, 2, 29));
    EXPECT_EQ(q->Get<Date>("stamp"), Date::fromYmd(2024, 3, 1));
    EXPECT_EQ(q->Get<bool>("yes"), true);
    EXPECT_EQ(q->Get<long long>("yes"), 7);
    EXPECT_EQ(q->Get<long long>("bits"), 0x8001);
    EXPECT_EQ(q->Get<std::optional<long long>>("BIG"), std::numeric_limits<long long>::min());
    EXPECT_TRUE(q->IsNull("n"));
    EXPECT_FALSE(q->IsNull("big"));
    EXPECT_EQ(q->Get<std::optional<long long>>("n"), std::nullopt);
    EXPECT_TRUE(reported.empty());

    // Every column of the second row is NULL: each optional is empty, each plain read
    // reports and throws instead of making a value up.
    q->Skip();
    for (const char* col : {"big", "ubig", "d", "f", "dec_", "c", "v", "b", "blb", "day", "stamp",
                            "yes", "bits", "n"}) {
        SCOPED_TRACE(col);
        EXPECT_TRUE(q->IsNull(col));
        EXPECT_EQ(q->Get<std::optional<std::string>>(col), std::nullopt);
        EXPECT_EQ(q->Get<std::optional<double>>(col), std::nullopt);
        EXPECT_EQ(q->Get<std::optional<Date>>(col), std::nullopt);
        EXPECT_EQ(q->Get<std::optional<bool>>(col), std::nullopt);
        EXPECT_TRUE(reported.empty());
        try {
            q->Get<std::string>(col);
            ADD_FAILURE() << "no exception";
        } catch (const FieldReadError& e) {
            EXPECT_EQ(e.number, kNullReadError);
        }
        ASSERT_EQ(numbers(reported), (std::vector<int>{kNullReadError}));
        reported.clear();
    }
    q->End();
}

// A name that is no column, or a value the type cannot hold, is reported and never read as
// a made-up value.
TEST_F(TypedReadTest, MissingColumnsAndValuesThatDoNotFitAreReported) {
    ASSERT_TRUE(
        srv->Execute("INSERT INTO t_typed (id, ubig, d, v, dec_) VALUES "
                     "(1, 18446744073709551615, 1e300, 'twelve', 1.5)"));
    auto q = srv->Query("SELECT * FROM t_typed");
    struct Case {
        const char* what;
        std::function<void()> read;
        int number;
    };
    const Case cases[] = {
        {"optional of no column",
         [&] { EXPECT_EQ(q->Get<std::optional<int>>("nope"), std::nullopt); }, kFieldGetError},
        {"IsNull of no column", [&] { EXPECT_FALSE(q->IsNull("nope")); }, kFieldGetError},
        {"plain of no column", [&] { EXPECT_THROW(q->Get<double>("nope"), FieldReadError); },
         kFieldGetError},
        {"unsigned beyond long long",
         [&] { EXPECT_EQ(q->Get<std::optional<long long>>("ubig"), std::nullopt); },
         kValueFitError},
        {"double beyond int", [&] { EXPECT_THROW(q->Get<int>("d"), FieldReadError); },
         kValueFitError},
        {"text as number", [&] { EXPECT_THROW(q->Get<long long>("v"), FieldReadError); },
         kValueFitError},
        {"decimal with a fraction as whole",
         [&] { EXPECT_THROW(q->Get<long long>("dec_"), FieldReadError); }, kValueFitError},
        {"text as date", [&] { EXPECT_THROW(q->Get<Date>("v"), FieldReadError); }, kValueFitError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reported.clear();
        c.read();
        EXPECT_EQ(numbers(reported), (std::vector<int>{c.number}));
    }
    EXPECT_EQ(q->Get<double>("dec_"), 1.5);
    EXPECT_EQ(q->Get<double>("d"), 1e300);
    q->End();
}

// Typed reads follow assignments to the buffer and read row objects alike.
TEST_F(TypedReadTest, AssignedValuesAndRowObjects) {
    ASSERT_TRUE(srv->Execute("INSERT INTO t_typed (id, big, c) VALUES (1, 5, 'x')"));
    auto q = srv->Query("SELECT id, big, c, n FROM t_typed");
    (*q)["big"] = 9007199254740993LL;  // beyond a double's exact range
    (*q)["c"] = Value();               // NULL
    EXPECT_EQ(q->Get<long long>("big"), 9007199254740993LL);
    EXPECT_TRUE(q->IsNull("c"));
    q->Undo();
    EXPECT_EQ(q->Get<long long>("big"), 5);
    EXPECT_EQ(q->Get<std::string>("c"), "x");

    auto row = q->GetRowObj();
    EXPECT_EQ(row->Get<std::string>("c"), "x");  // as fetched, not padded
    EXPECT_TRUE(row->IsNull("n"));
    (*row)["n"] = -3;
    EXPECT_EQ(row->Get<std::optional<int>>("n"), -3);
    EXPECT_FALSE(row->IsNull("n"));
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(row->Get<std::optional<int>>("nope"), std::nullopt);
    EXPECT_EQ(numbers(reported), (std::vector<int>{kFieldGetError}));
    q->End();
}
