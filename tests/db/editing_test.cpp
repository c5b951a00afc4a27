#include "db/row.h"
#include "test_server.h"

using namespace brovan;

namespace {

const Date kSep6 = Date::fromYmd(2012, 9, 6);

class EditingTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (!srv) return;
        makeTable("edit_t",
                  "idx INT NOT NULL AUTO_INCREMENT PRIMARY KEY, subject VARCHAR(20),"
                  " dstart DATE NULL, texto TEXT");
        ASSERT_TRUE(srv->Execute(
            "INSERT INTO edit_t (idx, subject, dstart, texto) VALUES"
            " (5, 'Old', '2012-09-06', 'a'), (6, 'Other', NULL, 'b'), (7, 'Third', NULL, 'c')"));
        srv->bDebug = [this](const std::string& sql, const std::string&, int) {
            sent.push_back(sql);
        };
    }

    // The statements sent since the last call, without the reads of the table's keys.
    std::vector<std::string> takeSent() {
        std::vector<std::string> out;
        for (std::string& s : std::exchange(sent, {}))
            if (!s.starts_with("SHOW ")) out.push_back(std::move(s));
        return out;
    }

    std::vector<std::string> sent;
};

TEST_F(EditingTest, SaveWritesOnlyChangedColumnsByTheKey) {
    auto q = srv->Query("SELECT * FROM edit_t ORDER BY idx");
    takeSent();
    EXPECT_FALSE(q->Save());
    EXPECT_TRUE(takeSent().empty());

    (*q)["subject"] = "Visit";
    EXPECT_FALSE(q->IsEqual("subject"));
    EXPECT_TRUE(q->IsEqual("texto"));
    EXPECT_EQ(q->GetFieldsModified(), std::vector<std::string>{"subject"});
    EXPECT_TRUE(q->Save());
    auto statements = takeSent();
    ASSERT_FALSE(statements.empty());
    // The key names the row; the column written must still hold what was read.
    EXPECT_EQ(statements[0],
              "UPDATE edit_t SET `subject`='Visit' WHERE `idx` = 5 AND"
              " CAST(CONVERT(`subject` USING utf8mb4) AS BINARY) <=> CAST('Old' AS BINARY)");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM edit_t WHERE subject = 'Visit' AND idx = 5").toInt(), 1);
    // Reloaded, on the same row.
    EXPECT_EQ(q->RecNo(), 1);
    EXPECT_TRUE(q->GetFieldsModified().empty());
    EXPECT_TRUE(reported.empty());
}

TEST_F(EditingTest, BlankRowInsertsTheColumnsGivenAndReloads) {
    auto q = srv->Query("SELECT * FROM edit_t ORDER BY idx");
    auto row = q->GetBlankRow();
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(q->lAppend);
    (*row)["subject"] = "New";
    (*row)["dstart"] = kSep6;
    EXPECT_EQ((*row)["subject"].value(), Value("New"));
    takeSent();
    EXPECT_TRUE(row->Save());
    auto statements = takeSent();
    ASSERT_FALSE(statements.empty());
    EXPECT_EQ(statements[0], "INSERT INTO edit_t SET `subject`='New',`dstart`='2012-09-06'");
    EXPECT_FALSE(q->lAppend);
    EXPECT_EQ(q->RecCount(), 4);
    EXPECT_EQ(q->RecNo(), 4);  // on the new row
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM edit_t WHERE subject = 'New' AND idx = 8").toInt(), 1);
}

// Generated columns are computed by the server, which refuses values for them (1906 in
// strict mode): every write leaves them out, and the row reads them back once written.
TEST_F(EditingTest, GeneratedColumnsAreLeftOutAndReadBack) {
    ASSERT_TRUE(srv->Execute("SET SESSION sql_mode = 'STRICT_ALL_TABLES'"));
    makeTable("edit_gen",
              "id INT AUTO_INCREMENT PRIMARY KEY, a INT, v INT AS (a * 2) VIRTUAL,"
              " s VARCHAR(20) AS (CONCAT('s', a)) STORED");
    ASSERT_TRUE(srv->Execute("INSERT INTO edit_gen (a) VALUES (1)"));
    auto q = srv->Query("SELECT * FROM edit_gen ORDER BY id");
    ASSERT_NE(q, nullptr);
    // A blank row given every column, as a copy of another row is.
    auto row = q->GetBlankRow();
    ASSERT_NE(row, nullptr);
    (*row)["a"] = 5;
    (*row)["v"] = 99;
    (*row)["s"] = "x";
    EXPECT_TRUE(row->Save());
    EXPECT_EQ(q->RecNo(), 2);
    EXPECT_EQ(q->FieldGet("v").toInt(), 10);
    EXPECT_EQ(q->FieldGet("s").toText().substr(0, 3), "s5 ");  // padded to the width
    // An edit of the row read, with a generated column assigned too.
    (*q)["a"] = 7;
    (*q)["v"] = 1;
    EXPECT_TRUE(q->Save());
    EXPECT_EQ(q->FieldGet("v").toInt(), 14);
    EXPECT_EQ(q->FieldGet("s").toText().substr(0, 3), "s7 ");
    // The statement builders with maps.
    EXPECT_TRUE(srv->hInsert("edit_gen", {{"a", Value(3)}, {"V", Value(1)}, {"s", Value("x")}}));
    EXPECT_TRUE(srv->hUpdate("edit_gen", {{"a", Value(4)}, {"s", Value("y")}}, "a = 3"));
    EXPECT_EQ(scalar("SELECT CONCAT(COUNT(*), ':', SUM(v), ':', GROUP_CONCAT(s ORDER BY id))"
                     " FROM edit_gen")
                  .toText(),
              "3:24:s1,s7,s4");
    EXPECT_TRUE(reported.empty());
}

TEST_F(EditingTest, UndoRestoresOneFieldOrAll) {
    auto q = srv->Query("SELECT * FROM edit_t ORDER BY idx");
    (*q)["subject"] = "X";
    (*q)["texto"] = Value::memo("Y");
    q->Undo("subject");
    EXPECT_EQ(q->GetFieldsModified(), std::vector<std::string>{"texto"});
    q->Undo();
    EXPECT_TRUE(q->GetFieldsModified().empty());
    EXPECT_EQ(q->GetText("texto"), "a");

    // On a row object, the row's own buffers.
    auto row = q->GetRowObj(2);
    (*row)["subject"] = "Z";
    row->Undo("subject");
    EXPECT_EQ(std::string((*row)["subject"]).substr(0, 5), "Other");
}

TEST_F(EditingTest, RowObjectForwardsOtherNamesToItsQuery) {
    auto q = srv->Query("SELECT * FROM edit_t ORDER BY idx");
    auto row = q->GetRowObj(3);
    EXPECT_EQ(row->nRecno, 3);
    EXPECT_EQ(static_cast<long long>((*row)["idx"]), 7);
    // Edits of the row reach the table only through Save, which writes them back first.
    (*row)["texto"] = Value::memo("edited");
    EXPECT_TRUE(q->IsEqual("texto"));
    EXPECT_TRUE(q->Save());
    EXPECT_EQ(scalar("SELECT texto FROM edit_t WHERE idx = 7").toText(), "edited");
    EXPECT_TRUE(q->oRow.expired());
}

TEST_F(EditingTest, DeleteRemovesTheCurrentRowOrAll) {
    auto q = srv->Query("SELECT * FROM edit_t ORDER BY idx");
    q->GoTo(2);
    EXPECT_TRUE(q->Delete());
    EXPECT_EQ(q->RecCount(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM edit_t WHERE idx = 6").toInt(), 0);
    EXPECT_TRUE(q->Zap());
    EXPECT_EQ(q->RecCount(), 0);
}

TEST_F(EditingTest, EditsOfAJoinOrAComputedSourceAreRefused) {
    makeTable("edit_u", "idx INT PRIMARY KEY");
    struct Case {
        const char* sql;
    } cases[] = {{"SELECT * FROM edit_t JOIN edit_u USING (idx)"},
                 {"SELECT * FROM edit_t, edit_u"},
                 {"SELECT * FROM edit_t UNION SELECT * FROM edit_t"},
                 {"SELECT * FROM (SELECT * FROM edit_t) AS q"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        auto q = srv->Query(c.sql);
        reported.clear();
        EXPECT_EQ(q->GetBlankRow(), nullptr);
        EXPECT_FALSE(q->Save());
        EXPECT_FALSE(q->Delete());
        std::vector<int> numbers;
        for (const Reported& r : reported) numbers.push_back(r.number);
        EXPECT_EQ(numbers, (std::vector<int>{kMultiTableLoadError, kMultiTableSaveError,
                                             kMultiTableDeleteError}));
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM edit_t").toInt(), 3);
}

TEST_F(EditingTest, AFailedWriteKeepsTheEditsAndReportsIt) {
    auto q = srv->Query("SELECT * FROM edit_t ORDER BY idx");
    (*q)["subject"] = std::string(30, 'x');  // longer than the column: refused
    EXPECT_FALSE(q->Save());
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(q->GetText("subject"), std::string(30, 'x'));
    EXPECT_EQ(q->GetFieldsModified(), std::vector<std::string>{"subject"});

    reported.clear();
    q->Undo();
    auto row = q->GetBlankRow();
    (*row)["idx"] = 5;  // a key that exists
    (*row)["subject"] = "dup";
    EXPECT_FALSE(q->Save());  // 1062: not written
    EXPECT_FALSE(reported.empty());
    EXPECT_TRUE(q->lAppend);  // still a new row: saved again, it is inserted again
    EXPECT_EQ(q->GetText("subject").substr(0, 3), "dup");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM edit_t").toInt(), 3);

    // Corrected and saved again: a new row, the row read before untouched.
    (*q)["idx"] = 9;
    EXPECT_TRUE(q->Save());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM edit_t WHERE idx = 9 AND subject = 'dup'").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM edit_t WHERE idx = 5 AND subject = 'Old'").toInt(), 1);
}

// Keys with quotes, backslashes and text outside ASCII: each write reaches its own row
// only.
TEST_F(EditingTest, KeysAreEscapedLiterals) {
    makeTable("edit_k", "code VARCHAR(40) NOT NULL PRIMARY KEY, v INT");
    const std::vector<std::string> keys = {"O'Brien", "back\\slash", "Zoë ñ 日本", "x' OR '1'='1",
                                           "trail\\"};
    for (const std::string& k : keys)
        ASSERT_TRUE(srv->Insert("edit_k", {"code", "v"}, {Value(k), Value(0)}));
    auto q = srv->Query("SELECT code, v FROM edit_k ORDER BY code");
    for (size_t n = 0; n < keys.size(); ++n) {
        const std::string& k = keys[n];
        SCOPED_TRACE(k);
        ASSERT_GT(q->Find({Value(k)}, {"code"}), 0);
        (*q)["v"] = static_cast<int>(n) + 1;
        EXPECT_TRUE(q->Save());
        EXPECT_EQ(scalar("SELECT SUM(v) FROM edit_k").toInt(),
                  static_cast<long long>((n + 1) * (n + 2) / 2));
    }
    ASSERT_GT(q->Find({Value("x' OR '1'='1")}, {"code"}), 0);
    EXPECT_TRUE(q->Delete());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM edit_k").toInt(), 4);
    EXPECT_TRUE(reported.empty());
}

// Without a key the whole loaded row is the condition, each column NULL-safe and exact, and
// of two rows alike only one is changed.
TEST_F(EditingTest, RowsWithoutAKeyMatchTheirLoadedValues) {
    makeTable("edit_n", "a VARCHAR(10) NULL, d DATE NULL, v INT NOT NULL, INDEX (a)");
    ASSERT_TRUE(srv->Execute(
        "INSERT INTO edit_n VALUES (NULL, NULL, 1), (NULL, NULL, 1), ('x', '2012-09-06', 2)"));
    auto q = srv->Query("SELECT * FROM edit_n ORDER BY v");
    EXPECT_EQ(q->MakePrimaryKeyWhere(), "");
    EXPECT_EQ(q->BuildDataWhere(), "`a` IS NULL AND `d` IS NULL AND `v` <=> 1");
    (*q)["v"] = 9;
    EXPECT_TRUE(q->Save());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM edit_n WHERE v = 9").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM edit_n WHERE v = 1").toInt(), 1);
    q->GoTo(1);
    ASSERT_EQ(q->GetInt("v"), 1);
    EXPECT_TRUE(q->Delete());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM edit_n").toInt(), 2);
    EXPECT_TRUE(reported.empty());
}

TEST_F(EditingTest, ReservedAndUnusualNamesAreQuoted) {
    makeTable("`edit order`", "`key` INT PRIMARY KEY, `select` VARCHAR(10), `a b` INT");
    ASSERT_TRUE(srv->Execute("INSERT INTO `edit order` VALUES (1, 'x', 2)"));
    auto q = srv->Query("SELECT * FROM `edit order`");
    (*q)["select"] = "y";
    (*q)["a b"] = 3;
    EXPECT_TRUE(q->Save());

    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM `edit order` WHERE `select` = 'y' AND `a b` = 3").toInt(), 1);
    EXPECT_TRUE(reported.empty());
}

}  // namespace
