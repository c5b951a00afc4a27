/*
 * Checks that numbers at the limits of each column type come back from a query as the expected
 * value and survive an unchanged update, then that BIT columns read and write as numbers or
 * logicals. Each case gets its own table, holding the value in row 1 and a NULL in row 2.
 */
#include <gtest/gtest.h>

#include <climits>

#include "db/switches.h"
#include "test_server.h"

using namespace brovan;

// Values read from a row and saved back unchanged reach the table with the server's own
// digits, at the limits of each number type.
class ExactValuesTest : public DbTest {};

TEST_F(ExactValuesTest, ReadEditSaveKeepsEveryNumber) {
    struct Case {
        const char* type;
        const char* literal;  // as stored first, and compared with after the save
        Value read;           // what FieldGet gives for it
    } cases[] = {
        {"BIGINT", "-9223372036854775808", Value(LLONG_MIN)},
        {"BIGINT", "9223372036854775807", Value(LLONG_MAX)},
        {"BIGINT UNSIGNED", "18446744073709551615", Value(18446744073709551615ull)},
        {"DECIMAL(20,2)", "123456789012345678.91", Number::fromText("123456789012345678.91")},
        {"DECIMAL(65,30)", "-12345678901234567890123456789012345.123456789012345678901234567891",
         Number::fromText("-12345678901234567890123456789012345.123456789012345678901234567891")},
        {"DOUBLE", "1.7976931348623157e308", Value(1.7976931348623157e308)},
        {"DOUBLE", "-2.2250738585072014e-308", Value(-2.2250738585072014e-308)},
        {"DOUBLE", "1e70", Value(1e70)},
        {"BIT(1)", "b'1'", Value(true)},
        {"BIT(8)", "b'101'", Value(5)},
        {"BIT(64)", "18446744073709551615", Value(18446744073709551615ull)},
        {"TINYINT", "7", Value(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.literal);
        makeTable("t_exact", std::string("id INT PRIMARY KEY, v ") + c.type + ", note TEXT");
        ASSERT_TRUE(srv->Execute(std::string("INSERT INTO t_exact VALUES (1, ") + c.literal +
                                 ", 'old'), (2, NULL, 'other')"));
        auto q = srv->Query("SELECT id, v, note FROM t_exact ORDER BY id");
        Value v = q->FieldGet("v");
        EXPECT_EQ(v.Kind(), c.read.Kind());
        EXPECT_EQ(v, c.read);
        // For number kinds the value's text must match the server's own text for column 1, the v
        // column, digit for digit.
        if (v.isNumber() && c.type[0] != 'B') {  // BIT comes as bytes
            EXPECT_EQ(v.number().toText(), q->aRowOriginal()[1].text());
        }

        // The filled row carries v exactly as read, so the update writes it back and only note
        // changes.
        ValueMap row = q->FillHRow();
        row["note"] = Value::memo("edited");
        q->End();
        ASSERT_TRUE(srv->hUpdate("t_exact", row, "id = 1"));
        // The server compares v with the first literal itself, so any lost digit makes the count
        // 0.
        std::string same = std::string("SELECT COUNT(*) FROM t_exact WHERE id = 1 AND v = ") +
                           c.literal + " AND note = 'edited'";
        EXPECT_EQ(scalar(same).toInt(), 1);
        // Row 2 keeps its NULL, so the update reached only id = 1.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_exact WHERE id = 2 AND v IS NULL").toInt(), 1);
    }
    // No case may leave an error report.
    EXPECT_TRUE(reported.empty());
}

TEST_F(ExactValuesTest, BitColumnsReadAndWriteTheirNumbers) {
    makeTable("t_bits", "id INT PRIMARY KEY, b1 BIT(1), b8 BIT(8), b64 BIT(64)");
    ASSERT_TRUE(
        srv->Execute("INSERT INTO t_bits VALUES (1, 1, 200, 18446744073709551615), (2, 0, 0, 1)"));
    auto q = srv->Query("SELECT * FROM t_bits ORDER BY id");
    // BIT(1) is typed as a logical and BIT(8) as a number.
    EXPECT_EQ(q->FieldType("b1"), 'L');
    EXPECT_EQ(q->FieldType("b8"), 'N');
    EXPECT_EQ(q->FieldGet("b1"), Value(true));
    // Position 3 gives b8's 200, so positions here count from 1.
    EXPECT_EQ(q->FieldGet(3), Value(200));
    EXPECT_EQ((*q)["b8"].toInt(), 200);
    EXPECT_EQ((*q)["b64"].value(), Value(18446744073709551615ull));
    q->Skip();
    EXPECT_EQ(q->FieldGet("b1"), Value(false));
    EXPECT_EQ(q->FieldGet("b64"), Value(1));
    q->End();

    ASSERT_TRUE(srv->Update("t_bits", {"b1", "b8", "b64"}, {true, 7, ValueArray{41}}, "id = 2"));
    EXPECT_EQ(scalar("SELECT b1 = 1 AND b8 = 7 AND b64 = 42 FROM t_bits WHERE id = 2").toInt(), 1);

    // The switch is already restored before FieldGet, so it takes effect when the query is made:
    // b1 reads as the number 1.
    B_LOGICALVALUE(false);
    auto n = srv->Query("SELECT b1 FROM t_bits ORDER BY id");
    B_LOGICALVALUE(true);
    EXPECT_EQ(n->FieldGet("b1"), Value(1));
    EXPECT_TRUE(reported.empty());
}
