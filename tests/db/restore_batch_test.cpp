// The cut of a backup's INSERT into head and rows, on which a restore joins a table's chunks.
#include <gtest/gtest.h>

#include <string>

#include "db/restore_batch.h"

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
