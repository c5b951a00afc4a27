// Save and Delete reach exactly the row read, never overwrite a change made meanwhile
// unseen, and write values as given. Each case is checked in the table itself.
#include <functional>

#include "db/row.h"
#include "test_server.h"

using namespace brovan;

namespace {

class EditExactTest : public DbTest {
protected:
    std::vector<int> numbers() {
        std::vector<int> n;
        for (const Reported& r : reported) n.push_back(r.number);
        return n;
    }
    long long count(const std::string& where, const std::string& table = "ex_t") {
        return scalar("SELECT COUNT(*) FROM " + table + " WHERE " + where).toInt();
    }
    // Moves to the row whose column n holds the number.
    void goToN(TBrovanQry& q, long long n) {
        for (q.GoTop(); !q.Eof(); q.Skip())
            if (q.GetInt("n") == n) return;
        FAIL() << "no row " << n;
    }
    // Moves to the row whose column holds the stored bytes (given as a hex literal).
    void goToHex(TBrovanQry& q, const std::string& column, const std::string& hex) {
        auto at = scalar("SELECT n FROM (SELECT ROW_NUMBER() OVER (ORDER BY " + column +
                         ") AS n, " + column + " AS c FROM ex_t) AS r WHERE BINARY c = " + hex);
        ASSERT_GT(at.toInt(), 0);
        q.GoTo(at.toInt());
    }
};

// Keys that differ only by blanks or a trailing byte 0x20: each edit changes its own row.
TEST_F(EditExactTest, KeysAreMatchedByTheirStoredBytes) {
    struct Case {
        const char* type;
        const char* edited;  // the key of the row edited
        const char* other;   // a key the old condition also found
    } cases[] = {
        {"VARCHAR(10)", "' a'", "'a'"},
        {"VARBINARY(10)", "X'6120'", "X'61'"},
        {"VARCHAR(10) COLLATE utf8mb4_nopad_bin", "'b '", "'b'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        makeTable("ex_t", std::string("k ") + c.type + " NOT NULL PRIMARY KEY, v INT");
        ASSERT_TRUE(srv->Execute(std::string("INSERT INTO ex_t VALUES (") + c.edited + ", 1), (" +
                                 c.other + ", 1)"));
        auto q = srv->Query("SELECT k, v FROM ex_t ORDER BY k");
        goToHex(*q, "k", std::string("BINARY ") + c.edited);
        (*q)["v"] = 2;
        EXPECT_TRUE(q->Save());
        EXPECT_EQ(count(std::string("BINARY k = BINARY ") + c.edited + " AND v = 2"), 1);
        EXPECT_EQ(count(std::string("BINARY k = BINARY ") + c.other + " AND v = 1"), 1);
        goToHex(*q, "k", std::string("BINARY ") + c.edited);
        EXPECT_TRUE(q->Delete());
        EXPECT_EQ(count("1"), 1);
        EXPECT_EQ(count(std::string("BINARY k = BINARY ") + c.other), 1);
        q->End();
        EXPECT_TRUE(reported.empty());
    }
}

// Part of a composite key, or a unique key holding NULL, names several rows: refused.
TEST_F(EditExactTest, WithoutAWholeKeyTheEditIsRefused) {
    makeTable("ex_t", "a INT NOT NULL, b INT NOT NULL, v INT, PRIMARY KEY (a, b)");
    ASSERT_TRUE(srv->Execute("INSERT INTO ex_t VALUES (1, 1, 0), (1, 2, 0), (1, 3, 0)"));
    auto q = srv->Query("SELECT a, v FROM ex_t ORDER BY b");
    (*q)["v"] = 9;
    EXPECT_FALSE(q->Save());
    EXPECT_FALSE(q->Delete());
    EXPECT_EQ(numbers(), (std::vector<int>{kNoRowKeyError, kNoRowKeyError}));
    EXPECT_EQ(count("v = 0"), 3);
    EXPECT_EQ((*q)["v"].toInt(), 9);  // the edit is kept
    q->End();

    // The whole key: one row.
    reported.clear();
    q = srv->Query("SELECT b, v, a FROM ex_t ORDER BY b");
    q->GoTo(2);
    (*q)["v"] = 9;
    EXPECT_TRUE(q->Save());
    EXPECT_EQ(count("v = 9 AND b = 2"), 1);
    EXPECT_EQ(count("v = 9"), 1);
    q->End();

    // A unique key serves while it holds no NULL.
    makeTable("ex_u", "u VARCHAR(5) NULL UNIQUE, v INT");
    ASSERT_TRUE(srv->Execute("INSERT INTO ex_u VALUES (NULL, 0), (NULL, 0), ('x', 0)"));
    q = srv->Query("SELECT u, v FROM ex_u ORDER BY u");
    (*q)["v"] = 1;
    EXPECT_FALSE(q->Save());
    q->GoTo(3);
    (*q)["v"] = 2;
    EXPECT_TRUE(q->Save());
    EXPECT_EQ(count("v = 2 AND u = 'x'", "ex_u"), 1);
    EXPECT_EQ(count("v = 0", "ex_u"), 2);
    EXPECT_EQ(numbers(), std::vector<int>{kNoRowKeyError});
}

// A table without a key: every column matched NULL-safely and byte for byte, one row.
TEST_F(EditExactTest, RowsOfATableWithoutAKeyAreMatchedExactly) {
    makeTable("ex_t", "c VARCHAR(10) NULL, f FLOAT NULL, d DATE NULL, n INT");
    ASSERT_TRUE(srv->Execute("SET SESSION sql_mode = ''"));
    ASSERT_TRUE(
        srv->Execute("INSERT INTO ex_t VALUES ('', NULL, NULL, 1), (NULL, NULL, NULL, 2),"
                     " ('  p', NULL, NULL, 3), ('p', NULL, NULL, 4), ('P', NULL, NULL, 5),"
                     " ('q', 0.1, '0000-00-00', 6), ('q', 0.1, '2012-09-06', 7)"));
    auto q = srv->Query("SELECT * FROM ex_t ORDER BY n");
    // '' is not NULL; blanks in front count; letter case counts.
    for (int n : {1, 3, 5}) {
        SCOPED_TRACE(n);
        goToN(*q, n);
        EXPECT_TRUE(q->Delete());
    }
    EXPECT_EQ(count("n IN (2, 4, 6, 7)"), 4);
    EXPECT_EQ(count("1"), 4);
    // A FLOAT read as 0.1 and a zero date find their row.
    goToN(*q, 6);
    (*q)["n"] = 60;
    EXPECT_TRUE(q->Save());
    EXPECT_EQ(count("n = 60 AND d = '0000-00-00'"), 1);
    goToN(*q, 7);
    EXPECT_TRUE(q->Delete());
    EXPECT_EQ(count("1"), 3);
    EXPECT_TRUE(reported.empty());
}

// Another user changed or deleted the row: nothing is written, the caller hears of it and
// keeps the edits.
TEST_F(EditExactTest, AChangeMadeMeanwhileIsReportedNotOverwritten) {
    makeTable("ex_t", "id INT PRIMARY KEY, s VARCHAR(10), n INT");
    ASSERT_TRUE(srv->Execute("INSERT INTO ex_t VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3)"));
    auto q = srv->Query("SELECT * FROM ex_t ORDER BY id");
    auto other = connect("other");
    ASSERT_TRUE(other->Execute("UPDATE ex_t SET s = 'theirs' WHERE id = 1"));
    ASSERT_TRUE(other->Execute("DELETE FROM ex_t WHERE id = 2"));
    ASSERT_TRUE(other->Execute("UPDATE ex_t SET s = 'C' WHERE id = 3"));  // case only

    (*q)["s"] = "mine";
    EXPECT_FALSE(q->Save());
    EXPECT_EQ(count("id = 1 AND s = 'theirs'"), 1);
    EXPECT_EQ(q->GetText("s").substr(0, 4), "mine");
    q->GoTo(2);
    (*q)["n"] = 20;
    EXPECT_FALSE(q->Save());
    EXPECT_FALSE(q->Delete());
    q->GoTo(3);
    (*q)["s"] = "mine";
    EXPECT_FALSE(q->Save());
    EXPECT_EQ(count("id = 3 AND BINARY s = 'C'"), 1);
    EXPECT_EQ(numbers(), std::vector<int>(4, kRowChangedError));
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(reported[0].internal);

    // Reloaded, the edit goes through; a column the other user did not touch is no conflict.
    q->LoadQuery();
    q->GoTo(1);
    ASSERT_TRUE(other->Execute("UPDATE ex_t SET n = 10 WHERE id = 1"));
    (*q)["s"] = "mine";
    EXPECT_TRUE(q->Save());
    EXPECT_EQ(count("id = 1 AND s = 'mine' AND n = 10"), 1);
    other->End();
}

// The table's keys are read once per connection: again after a reconnection or a statement
// of its own that may change them. A key changed by another session never sends a write to
// another row: the write finds none by the old key, reads the keys again and is sent once
// more by the new one.
TEST_F(EditExactTest, KeysAreRememberedAndNeverMisleadAWrite) {
    makeTable("ex_t", "id INT NOT NULL, code INT NOT NULL, s VARCHAR(10), n INT, PRIMARY KEY (id)");
    ASSERT_TRUE(srv->Execute("INSERT INTO ex_t VALUES (1, 10, 'same', 1), (2, 20, 'same', 2)"));
    int keyReads = 0;
    srv->bDebug = [&](const std::string& text, const std::string& op, int) {
        if (op == "SQLQUERY" && text.rfind("SHOW KEYS", 0) == 0) ++keyReads;
    };
    auto q = srv->Query("SELECT * FROM ex_t ORDER BY id, code");
    int version = 0;
    auto edit = [&](long long id) {
        for (q->GoTop(); !q->Eof() && q->GetInt("id") != id; q->Skip()) {
        }
        (*q)["s"] = "v" + std::to_string(++version);
        return q->Save();
    };
    struct Step {
        const char* what;
        std::function<void()> before;
        int reads;
    };
    const Step steps[] = {
        {"first write", [] {}, 1},
        {"second write", [] {}, 0},
        {"own ALTER", [&] { ASSERT_TRUE(srv->Execute("ALTER TABLE ex_t COMMENT 'x'")); }, 1},
        {"own row statement", [&] { ASSERT_TRUE(srv->Execute("UPDATE ex_t SET n = n")); }, 0},
        {"reconnection", [&] { srv->ReConnect(); }, 1},
    };
    long long id = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.before();
        keyReads = 0;
        EXPECT_TRUE(edit(id));
        EXPECT_EQ(keyReads, step.reads);
        id = 3 - id;
    }
    EXPECT_EQ(count("s = 'v5'"), 1);
    EXPECT_TRUE(q->Delete());  // the row just written, by the remembered key
    EXPECT_EQ(keyReads, 1);
    EXPECT_EQ(count("1"), 1);
    ASSERT_TRUE(srv->Execute("INSERT INTO ex_t VALUES (1, 10, 'same', 1)"));
    q->LoadQuery();

    // Another session moves the key to code and makes id repeat.
    auto other = connect("other");
    ASSERT_TRUE(other->Execute("ALTER TABLE ex_t DROP PRIMARY KEY, ADD PRIMARY KEY (code)"));
    ASSERT_TRUE(other->Execute("UPDATE ex_t SET id = 1, n = 7, s = 'same'"));
    q->LoadQuery();
    goToN(*q, 7);
    ASSERT_EQ(q->GetInt("code"), 10);
    (*q)["s"] = "mine";
    keyReads = 0;
    EXPECT_TRUE(q->Save());
    EXPECT_EQ(keyReads, 1);
    EXPECT_EQ(count("code = 10 AND s = 'mine'"), 1);
    EXPECT_EQ(count("code = 20 AND s = 'same'"), 1);
    // The same for a delete by a key that another session dropped since.
    ASSERT_TRUE(other->Execute("ALTER TABLE ex_t DROP PRIMARY KEY, ADD UNIQUE KEY u (s, code)"));
    q->LoadQuery();
    q->GoTop();
    long long code = q->GetInt("code");
    EXPECT_TRUE(q->Delete());
    EXPECT_EQ(count("code = " + std::to_string(code)), 0);
    EXPECT_EQ(count("1"), 1);
    EXPECT_TRUE(reported.empty());
    other->End();
}

TEST_F(EditExactTest, ValuesReachTheTableAsGiven) {
    makeTable("ex_t",
              "id INT PRIMARY KEY, r DOUBLE, m DECIMAL(10,2), d DATE, b BLOB, vb VARBINARY(8),"
              " t TEXT, c VARCHAR(10), flag TINYINT(1)");
    ASSERT_TRUE(srv->Execute(
        "INSERT INTO ex_t VALUES (1, 0, 1.5, '2012-09-06', X'00', X'00', 't', 'ab  ', 7)"));
    auto q = srv->Query("SELECT * FROM ex_t");
    (*q)["r"] = 40.416775;
    (*q)["m"] = Value();  // NULL, also in a DECIMAL or DATE column
    (*q)["d"] = Value();
    (*q)["b"] = Value::memo(std::string("\x00\xFF\x00\x20", 4));
    (*q)["vb"] = std::string("\x20\x00", 2);
    (*q)["t"] = "  kept  ";
    (*q)["c"] = q->GetText("c");  // read and written back: unchanged
    EXPECT_TRUE(q->Save());
    EXPECT_EQ(count("id = 1 AND r = 40.416775e0 AND m IS NULL AND d IS NULL AND"
                    " b = X'00FF0020' AND vb = X'2000' AND t = '  kept  ' AND"
                    " BINARY c = 'ab  ' AND flag = 7"),
              1);
    for (double r : {1e-7, 3.14159265, -2.2250738585072014e-308}) {
        (*q)["r"] = r;
        EXPECT_TRUE(q->Save());
        EXPECT_EQ(scalar("SELECT r FROM ex_t WHERE id = 1").toDouble(), r);
    }
    // The statement builders alike.
    ASSERT_TRUE(srv->hUpdate("ex_t", {{"r", 3.14159265}, {"d", Value()}, {"vb", "a "}}, "id = 1"));
    EXPECT_EQ(count("r = 3.14159265e0 AND d IS NULL AND vb = X'6120'"), 1);
    ASSERT_TRUE(srv->hInsert("ex_t", {{"id", 2}, {"r", 1e-7}, {"m", Value()}}));
    EXPECT_EQ(count("id = 2 AND r = 1e-7 AND m IS NULL"), 1);
    EXPECT_TRUE(reported.empty());
}

TEST_F(EditExactTest, ABlankRowLeavesTheRestToTheDefaults) {
    makeTable("ex_t",
              "id INT AUTO_INCREMENT PRIMARY KEY, n INT NOT NULL DEFAULT 5,"
              " c VARCHAR(10) DEFAULT 'dflt', z INT NOT NULL DEFAULT 3");
    ASSERT_TRUE(srv->Execute("INSERT INTO ex_t (id) VALUES (1), (2)"));
    auto q = srv->Query("SELECT * FROM ex_t ORDER BY id");
    auto row = q->GetBlankRow();
    (*row)["z"] = 0;  // given, though it is the kind's empty value
    EXPECT_TRUE(row->Save());
    EXPECT_EQ(count("id = 3 AND n = 5 AND c = 'dflt' AND z = 0"), 1);
    // On the new row.
    EXPECT_EQ(q->GetInt("id"), 3);
    EXPECT_TRUE(reported.empty());
}

// After a save the position follows the row, also when the change moved it.
TEST_F(EditExactTest, SaveStaysOnTheRecordItWrote) {
    makeTable("ex_t", "id INT PRIMARY KEY, name VARCHAR(10)");
    ASSERT_TRUE(srv->Execute("INSERT INTO ex_t VALUES (1, 'a'), (2, 'b'), (3, 'c')"));
    auto q = srv->Query("SELECT * FROM ex_t ORDER BY name");
    (*q)["name"] = "z";
    EXPECT_TRUE(q->Save());
    EXPECT_EQ(q->RecNo(), 3);
    EXPECT_EQ(q->GetInt("id"), 1);
    (*q)["name"] = "y";  // the next edit lands on the same record
    EXPECT_TRUE(q->Save());
    EXPECT_EQ(count("id = 1 AND name = 'y'"), 1);
    EXPECT_EQ(count("name IN ('b', 'c')"), 2);
    // A new key moves it too.
    (*q)["id"] = 0;
    EXPECT_TRUE(q->Save());
    EXPECT_EQ(q->GetInt("id"), 0);
    EXPECT_EQ(q->GetText("name").substr(0, 1), "y");
    EXPECT_TRUE(reported.empty());
}

}  // namespace
