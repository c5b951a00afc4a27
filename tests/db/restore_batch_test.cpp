// The cut of a backup's INSERT into head and rows, on which a restore joins a table's chunks.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "db/internal/restore_batch.h"

using brovan::splitInsert;

TEST(RestoreBatch, OnlyPlainRowsAreCut) {
    const std::string head = "INSERT INTO `t` (`a`,`b c`,`d``e`) VALUES ";
    struct Case {
        std::string sql;
        bool cut;
    };
    const Case cases[] = {
        {head + "(1,'x')", true},
        {head + "(1,'x'),(2,NULL),(3,X'00ff')", true},
        {head + "(1,'it\\'s ),(9'),(2,'a''b')", true},
        {head + "(1,'(('),(2,\")\")", true},
        {head + "(1,2) ON DUPLICATE KEY UPDATE a = 1", false},
        {head + "(1,2),", false},
        {head + "(1,'open", false},
        {head + "(1,2)(3,4)", false},
        {head + "SELECT 1, 2", false},
        {"INSERT INTO `t` (`a`) SELECT (1)", false},
        {"INSERT INTO t (a) VALUES (1)", false},  // not as a backup writes it
        {"INSERT INTO `t` (`a) VALUES (1)", false},
    };
    for (const Case& c : cases) {
        auto parts = splitInsert(c.sql);
        EXPECT_EQ(parts.has_value(), c.cut) << c.sql;
        if (parts) {
            EXPECT_EQ(parts->head, head);
            EXPECT_EQ(std::string(parts->head) + std::string(parts->rows), c.sql);
        }
    }
}

// The rows of a backup's INSERT as the lines of a bulk load: each value as the server reads
// it from the INSERT, escaped for the load; anything Backup does not write is left to the
// INSERT, with nothing appended.
TEST(RestoreBatch, RowsBecomeBulkLoadLinesExactly) {
    struct Case {
        std::string rows;
        size_t columns;
        std::optional<std::string> lines;
    };
    const Case cases[] = {
        {"(1,'x'),(2,NULL)", 2, "1\tx\n2\t\\N\n"},
        {"(-9223372036854775808,18446744073709551615,1.7976931348623157e308,-2.5E-7,.5)", 5,
         "-9223372036854775808\t18446744073709551615\t1.7976931348623157e308\t-2.5E-7\t.5\n"},
        // Tabs, line ends, backslashes and NUL in a text; the text "\N" is no NULL.
        {"('a\\tb\\nc\\rd\\\\e\\0f','\\\\N','','it\\'s','it''s','\\\"q\\\"','\\Z\\b')", 7,
         "a\\tb\\nc\\rd\\\\e\\0f\t\\\\N\t\tit's\tit's\t\"q\"\t\x1a\b\n"},
        {"(X'00095C0A0D4E',x'ff',X'')", 3, std::string("\\0\\t\\\\\\n\\rN\t\xff\t\n")},
        {"('\xf0\x9f\x98\x80 \xc3\xa9')", 1, "\xf0\x9f\x98\x80 \xc3\xa9\n"},
        {"(1,2)", 3, std::nullopt},      // fewer values than columns
        {"(1,2,3)", 2, std::nullopt},    // more
        {"(1, 2)", 2, std::nullopt},     // blanks Backup never writes
        {"(NOW())", 1, std::nullopt},    // an expression
        {"(\"x\")", 1, std::nullopt},    // a text in double quotes
        {"('a\\%b')", 1, std::nullopt},  // an escape the server reads otherwise
        {"('a' 'b')", 1, std::nullopt},  // texts run together
        {"(X'ABC')", 1, std::nullopt},   // odd hex
        {"(X'GG')", 1, std::nullopt},
        {"(1e)", 1, std::nullopt},
        {"(-)", 1, std::nullopt},
        {"(NULLX)", 1, std::nullopt},
        {"(b'101')", 1, std::nullopt},
        {"(1),", 1, std::nullopt},
        {"(1)(2)", 1, std::nullopt},
        {"('open)", 1, std::nullopt},
        {"", 1, std::nullopt},
    };
    for (const Case& c : cases) {
        std::string out = "before\n";
        long long rows = 5;
        const bool taken = brovan::appendLoadRows(c.rows, c.columns, out, rows);
        EXPECT_EQ(taken, c.lines.has_value()) << c.rows;
        if (c.lines) {
            EXPECT_EQ(out, "before\n" + *c.lines) << c.rows;
            EXPECT_EQ(rows, 5 + static_cast<long long>(
                                    std::count(c.lines->begin(), c.lines->end(), '\n')));
        } else {
            EXPECT_EQ(out, "before\n") << c.rows;
            EXPECT_EQ(rows, 5);
        }
    }
}

TEST(RestoreBatch, BulkLoadStatementNamesTheInsertsTargetAndColumns) {
    auto parts = splitInsert("INSERT INTO `a``b` (`x`,`y z`) VALUES (1,2)");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->columns, 2u);
    EXPECT_EQ(brovan::loadStatement(*parts, "rows", "utf8mb4"),
              "LOAD DATA LOCAL INFILE 'rows' INTO TABLE `a``b` CHARACTER SET utf8mb4 FIELDS "
              "TERMINATED BY '\\t' ESCAPED BY '\\\\' LINES TERMINATED BY '\\n' (`x`,`y z`)");
}
