// Stored procedures and SQL scripts against the test server.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "db/admin.h"
#include "db/registry.h"
#include "db/switches.h"
#include "test_server.h"

using namespace brovan;

namespace {

// Each expected vector is the exact split: a semicolon at the very end still leaves one more,
// empty, piece; a piece holding only blanks, or only a trailing # comment, comes back as an empty
// string; and an empty script gives one empty string, not an empty vector.
TEST(ScriptStatements, CutsOnlyAtSemicolonsOutsideQuotesNamesAndComments) {
    using V = std::vector<std::string>;
    struct Case {
        const char* script;
        V statements;
    };
    const Case cases[] = {
        {"a;b;", {"a", "b", ""}},
        {"INSERT INTO t VALUES ('x;y');SELECT 1", {"INSERT INTO t VALUES ('x;y')", "SELECT 1"}},
        {"SELECT \"a;b\", 'it\\'s;', 'o''k;'", {"SELECT \"a;b\", 'it\\'s;', 'o''k;'"}},
        {"SELECT `odd;name` FROM t", {"SELECT `odd;name` FROM t"}},
        {"-- one; two\nSELECT 1; # three; four\n", {"-- one; two\nSELECT 1", ""}},
        {"/* a; b */ SELECT 2 /* c; */;", {"/* a; b */ SELECT 2 /* c; */", ""}},
        {"SELECT 1;;  ;\n;SELECT 2", {"SELECT 1", "", "", "", "SELECT 2"}},
        {"", {""}},
        // The server reads what an executable comment holds: a quoted "*/" does not end it.
        {"SELECT 1 /*! , '*/' */; SELECT 2", {"SELECT 1 /*! , '*/' */", "SELECT 2"}},
        // Two dashes and a control character start a comment.
        {"SELECT 1 --\x01; x\n;SELECT 2", {"SELECT 1 --\x01; x", "SELECT 2"}},
        {"SELECT 1--1; SELECT 2", {"SELECT 1--1", "SELECT 2"}},
    };
    // The script is streamed into the failure message so that a failing case names its own input.
    for (const Case& c : cases) EXPECT_EQ(scriptStatements(c.script), c.statements) << c.script;
    // Under NO_BACKSLASH_ESCAPES a backslash is a character of its own.
    EXPECT_EQ(scriptStatements("SELECT 'a\\';SELECT 2", false),
              (std::vector<std::string>{"SELECT 'a\\'", "SELECT 2"}));
    // With true, the backslash escapes the quote, so the string runs on past the semicolon and the
    // whole input is one statement; the false call above reads the backslash as
    // NO_BACKSLASH_ESCAPES does, the quote closes the string, and the cut falls after it.
    EXPECT_EQ(scriptStatements("SELECT 'a\\';SELECT 2", true),
              (std::vector<std::string>{"SELECT 'a\\';SELECT 2"}));
}

// Gives each test a scratch folder for script files and records in sent every statement text the
// server's bDebug hook reports; tests clear sent just before the call they check, so it holds only
// that call's statements.
class AdminScripts : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // When DbTest::SetUp found no server, srv is null and every step below would dereference
        // it.
        if (!srv) return;
        // The setting switched off here is switched back on in TearDown, so it does not carry over
        // into other tests.
        B_SETPADRIGHT(false);
        // The folder name carries the process id, so two test processes running at once never
        // share script files.
        dir = std::filesystem::temp_directory_path() /
              ("brovan_scripts_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        srv->bDebug = [this](const std::string& text, const std::string&, int) {
            sent.push_back(text);
        };
        // Dropping first means a procedure left by an earlier aborted run cannot make the CREATE
        // PROCEDURE calls of a test fail.
        for (const char* p : {"adm_p2", "adm_sel", "adm_two", "adm_fail"})
            srv->Execute(std::string("DROP PROCEDURE IF EXISTS ") + p);
    }
    void TearDown() override {
        if (srv)
            for (const char* p : {"adm_p2", "adm_sel", "adm_two", "adm_fail"})
                srv->Execute(std::string("DROP PROCEDURE IF EXISTS ") + p);
        B_SETPADRIGHT(true);
        // The error_code overload keeps remove_all from throwing in TearDown when the folder is
        // already gone or cannot be removed.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
        DbTest::TearDown();
    }
    // Writes text unchanged (binary mode, so no line-end translation) to s0.sql, s1.sql and so on
    // in dir; the counter gives every call of a test a file of its own. The temporary stream is
    // flushed and closed at the end of that statement, before the path is returned.
    std::string script(const std::string& text) {
        std::string file = (dir / ("s" + std::to_string(files++) + ".sql")).string();
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    std::filesystem::path dir;
    int files = 0;
    std::vector<std::string> sent;
};

TEST_F(AdminScripts, RunsEachStatementInOneTransaction) {
    makeTable("adm_s", "id INT PRIMARY KEY, t VARCHAR(40)");
    std::vector<std::pair<int, int>> steps;
    std::string file = script(
        "INSERT INTO adm_s VALUES (1, 'a;b');\n"
        "-- a comment; with a semicolon\n"
        "INSERT INTO adm_s VALUES (2, 'it\\'s; \"q;\"') /* c; */;\n"
        "INSERT INTO adm_s VALUES (3, `no;such`);");
    // The backquotes make `no;such` a column name rather than a text, so the third statement fails
    // on the server and the whole transaction is rolled back.
    sent.clear();
    // A column that does not exist fails the third statement: nothing stays.
    EXPECT_FALSE(srv->ExecuteScript(file, [&](int n, int t) { steps.push_back({n, t}); }));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM adm_s").toInt(), 0);
    ASSERT_FALSE(reported.empty());
    // The extra text starts with the failing statement as it was cut from the file, then the
    // server's error; rfind with position 0 returning 0 is a starts-with test.
    EXPECT_EQ(reported.back().number, kMultiQueryError);
    EXPECT_EQ(
        reported.back().extra.value_or("").rfind(
            "INSERT INTO adm_s VALUES (3, `no;such`) [MYSQL/1054 Unknown column 'no;such'", 0),
        0u)
        << reported.back().extra.value_or("");
    EXPECT_EQ(srv->nScriptKept, 0);
    // Statements 1 and 2 of 3 reached the callback and the failing third did not.
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}}));

    reported.clear();
    steps.clear();
    sent.clear();
    file = script("INSERT INTO adm_s VALUES (1, 'a;b');INSERT INTO adm_s VALUES (2, 'c');");
    EXPECT_TRUE(srv->ExecuteScript(file, [&](int n, int t) { steps.push_back({n, t}); }));
    // BEGIN, then each statement without its semicolon, then the closing commit text: the whole
    // script goes in one transaction.
    EXPECT_EQ(sent, (std::vector<std::string>{"BEGIN", "INSERT INTO adm_s VALUES (1, 'a;b')",
                                              "INSERT INTO adm_s VALUES (2, 'c')", "COMMITED"}));
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    EXPECT_EQ(scalar("SELECT t FROM adm_s WHERE id = 1").toText(), "a;b");
    EXPECT_TRUE(reported.empty());
}

// A statement that commits by itself cannot be rolled back with the others: it runs
// alone, the statements between such statements run all or nothing, and after a failure
// nScriptKept tells exactly how many statements stayed.
TEST_F(AdminScripts, AScriptSaysExactlyWhatItKept) {
    makeTable("adm_k", "id INT PRIMARY KEY");
    // Example of the first case: the INSERT before CREATE TABLE commits together with it, so 2 are
    // kept and 1 row stays; the two INSERTs after it run as one group, the duplicate key fails
    // that group and its row 2 goes too.
    struct Case {
        const char* script;
        bool ok;
        int kept;
        long long rows;  // in adm_k afterwards
        bool made;       // adm_k2 exists afterwards
    } cases[] = {
        {"INSERT INTO adm_k VALUES (1);\nCREATE TABLE adm_k2 (id INT);\n"
         "INSERT INTO adm_k VALUES (2);\nINSERT INTO adm_k VALUES (1);",
         false, 2, 1, true},
        {"INSERT INTO adm_k VALUES (1);\nINSERT INTO adm_k VALUES (1);\n"
         "CREATE TABLE adm_k2 (id INT);",
         false, 0, 0, false},
        {"INSERT INTO adm_k VALUES (1);\nDROP TABLE adm_no_such;\nINSERT INTO adm_k VALUES (2);",
         false, 1, 1, false},
        {"CREATE TABLE adm_k2 (id INT);\nINSERT INTO adm_k2 VALUES (1);\n"
         "INSERT INTO adm_k SELECT id FROM adm_k2;",
         true, 3, 1, true},
    };
    // Second case: the duplicate ends the group before CREATE TABLE is reached, so nothing is
    // kept. Third case: DROP TABLE runs alone and fails, leaving only the INSERT committed before
    // it, so 1 is kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Each case starts from an empty adm_k and no adm_k2, so the row count and the table check
        // belong to that case alone.
        ASSERT_TRUE(srv->Execute("DELETE FROM adm_k"));
        ASSERT_TRUE(srv->Execute("DROP TABLE IF EXISTS adm_k2"));
        EXPECT_EQ(srv->ExecuteScript(script(c.script)), c.ok);
        EXPECT_EQ(srv->nScriptKept, c.kept);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM adm_k").toInt(), c.rows);
        EXPECT_EQ(srv->TableExist("adm_k2"), c.made);
    }
    srv->Execute("DROP TABLE IF EXISTS adm_k2");
}

TEST_F(AdminScripts, ASessionWithoutBackslashEscapesCutsWhereTheServerDoes) {
    makeTable("adm_b", "id INT PRIMARY KEY, t VARCHAR(40)");
    // With NO_BACKSLASH_ESCAPES in the session, 'C:\' is a complete text, so the splitter must
    // follow the session's mode and cut after it; reading the backslash as an escape would swallow
    // the semicolon and the second statement with it.
    ASSERT_TRUE(
        srv->Execute("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',NO_BACKSLASH_ESCAPES')"));
    const std::string file =
        script("INSERT INTO adm_b VALUES (1, 'C:\\');INSERT INTO adm_b VALUES (2, ';');");
    const bool ran = srv->ExecuteScript(file);
    // The mode is put back right after the run and before any check, so the rest of the test and
    // TearDown work in the default mode.
    srv->Execute("SET SESSION sql_mode = DEFAULT");
    EXPECT_TRUE(ran);
    EXPECT_EQ(scalar("SELECT t FROM adm_b WHERE id = 1").toText(), "C:\\");
    EXPECT_EQ(scalar("SELECT t FROM adm_b WHERE id = 2").toText(), ";");
    EXPECT_TRUE(reported.empty());
}

TEST_F(AdminScripts, AFileThatCannotBeReadIsReported) {
    sent.clear();
    // A path that cannot be read is reported as kFileReadError and nothing at all is sent to the
    // server.
    EXPECT_FALSE(srv->ExecuteScript((dir / "missing.sql").string()));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kFileReadError);
    EXPECT_TRUE(sent.empty());
    reported.clear();
    // An empty path is refused with a different error, kEmptyStatementError.
    EXPECT_FALSE(srv->ExecuteScript(""));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kEmptyStatementError);
}

TEST_F(AdminScripts, CallSendsLiteralsAndLeavesTheConnectionReady) {
    makeTable("adm_log", "n INT, t VARCHAR(20)");
    ASSERT_TRUE(
        srv->Execute("CREATE PROCEDURE adm_p2(a INT, b VARCHAR(20)) "
                     "INSERT INTO adm_log VALUES (a, b)"));
    ASSERT_TRUE(srv->Execute("CREATE PROCEDURE adm_sel() SELECT 1 AS one"));
    ASSERT_TRUE(
        srv->Execute("CREATE PROCEDURE adm_two() BEGIN SELECT 'first' AS f; "
                     "SELECT 'second' AS s; END"));
    ASSERT_TRUE(
        srv->Execute("CREATE PROCEDURE adm_fail() SIGNAL SQLSTATE '45000' "
                     "SET MESSAGE_TEXT = 'refused'"));
    sent.clear();
    EXPECT_TRUE(srv->Call("adm_p2", {1, "x"}));
    // The statement sent is "call", the name, an opening parenthesis and a blank, then the
    // arguments joined by commas, texts in quotes.
    EXPECT_EQ(sent.back(), "call adm_p2( 1,'x')");
    EXPECT_TRUE(srv->Call("adm_p2", {2, "it's"}));
    // The quote inside the text is sent escaped with a backslash, and the stored value comes back
    // unescaped.
    EXPECT_EQ(sent.back(), "call adm_p2( 2,'it\\'s')");
    EXPECT_EQ(scalar("SELECT t FROM adm_log WHERE n = 2").toText(), "it's");

    // A procedure that answers with rows: they are read, the next statement runs.
    EXPECT_TRUE(srv->Call("adm_sel"));
    EXPECT_EQ(sent.back(), "call adm_sel()");
    EXPECT_EQ(scalar("SELECT 5").toInt(), 5);

    // ReturnCall hands back a query on the procedure's first row set; End is called on it before
    // the next statement is sent.
    auto q = srv->ReturnCall("adm_two");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->FieldGet("f").toText(), "first");
    q->End();
    EXPECT_EQ(scalar("SELECT 6").toInt(), 6);
    EXPECT_TRUE(reported.empty());

    // A SIGNAL from the procedure fails the call with kSignalError, and the SELECT 7 after it
    // shows the connection still answers.
    EXPECT_FALSE(srv->Call("adm_fail"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kSignalError);
    EXPECT_EQ(scalar("SELECT 7").toInt(), 7);
}

TEST_F(AdminScripts, CallWithoutAProcedureNameIsRefused) {
    sent.clear();
    // No name, a number in the name's place, and an empty name are each refused before anything is
    // sent, each with one internal kCallArgumentsError.
    EXPECT_FALSE(srv->Call());
    EXPECT_FALSE(srv->Call(5, {1}));
    EXPECT_FALSE(srv->ReturnCall(""));
    EXPECT_TRUE(sent.empty());
    ASSERT_EQ(reported.size(), 3u);
    for (const Reported& r : reported) {
        EXPECT_EQ(r.number, kCallArgumentsError);
        EXPECT_TRUE(r.internal);
    }
}

TEST_F(AdminScripts, ExecuteScriptOnTheDefaultServer) {
    makeTable("adm_d", "id INT");
    // With an empty first argument the macro runs the script on the server set as default just
    // above.
    SETSERVERDEFAULT(srv);
    _EXECUTESCRIPT({}, script("INSERT INTO adm_d VALUES (4);"));
    EXPECT_EQ(scalar("SELECT id FROM adm_d").toInt(), 4);
}

}  // namespace
