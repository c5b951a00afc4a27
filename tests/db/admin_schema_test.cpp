// Databases, tables, indexes, foreign keys, engines and table metadata against the test
// server; statement texts are taken from the debug callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "db/switches.h"
#include "test_server.h"

using namespace brovan;

namespace {

// The fixture keeps only debug texts tagged SQLQUERY in sent. TearDown drops the databases the
// tests may create, with names quoted for the server.
class AdminSchema : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (!srv) return;
        srv->bDebug = [this](const std::string& text, const std::string& op, int) {
            if (op == "SQLQUERY") sent.push_back(text);
        };
    }
    void TearDown() override {
        if (srv) {
            // The callback is cleared first, so the cleanup statements are not recorded.
            srv->bDebug = {};
            for (const char* db : {"brovan_shop", "brovan `odd` db"})
                srv->Execute(std::string("DROP DATABASE IF EXISTS ") + quotedName(db));
        }
        DbTest::TearDown();
    }
    // Wraps the name in backticks and doubles each backtick inside it: "brovan `odd` db" becomes
    // "`brovan ``odd`` db`".
    static std::string quotedName(const std::string& n) {
        std::string out = "`";
        for (char c : n) out += c == '`' ? std::string("``") : std::string(1, c);
        return out + "`";
    }
    // Gives an empty string when nothing was sent, so a test that expects a statement fails on the
    // comparison instead of reading from an empty vector.
    std::string last() const { return sent.empty() ? std::string() : sent.back(); }

    std::vector<std::string> sent;
};

// The cases run in order and build on each other: each database is created before it is dropped,
// and the index and key are added before they are removed. Names are lowercased, and the doubled
// blanks are part of the expected texts.
TEST_F(AdminSchema, StatementsAreWrittenAsTheServerTakesThem) {
    makeTable("adm_t", "a INT, b INT, c INT");
    makeTable("adm_parent", "id INT PRIMARY KEY");
    makeTable("adm_child", "id INT PRIMARY KEY, pid INT");
    makeTable("adm_a", "x INT");
    makeTable("adm_b", "x INT");
    struct Case {
        const char* what;
        std::function<bool()> run;
        std::string text;
    };
    const Case cases[] = {
        {"create database", [&] { return srv->DBCreate("brovan_shop"); },
         "CREATE DATABASE IF NOT EXISTS brovan_shop"},
        {"drop database if it exists", [&] { return srv->DeleteDB("Brovan_Shop", true); },
         "DROP DATABASE  IF EXISTS brovan_shop"},
        {"create database with character set",
         [&] { return srv->DBCreate("Brovan_Shop", false, "utf8", "utf8_bin"); },
         "CREATE DATABASE brovan_shop CHARACTER SET utf8 COLLATE  utf8_bin"},
        {"drop database", [&] { return srv->DeleteDB("brovan_shop"); },
         "DROP DATABASE brovan_shop"},
        {"unique index with an order",
         [&] {
             // A column given as a ValueArray carries its sort order, written as DESC; the bare
             // "b" gets no order word.
             return srv->CreateIndex("ix", "ADM_T", {ValueArray{"a", TBrovanSrv::kDescending}, "b"},
                                     TBrovanSrv::kUniqueIndex);
         },
         "ALTER TABLE adm_t ADD UNIQUE ix (a DESC,b) "},
        // The bare algorithm name after the columns is refused by the server.
        {"index with an algorithm",
         [&] {
             return srv->CreateIndex("ix2", "adm_t", {"c"}, TBrovanSrv::kIndex, TBrovanSrv::kBtree);
         },
         "ALTER TABLE adm_t ADD INDEX ix2 (c) USING BTREE"},
        {"drop index", [&] { return srv->DeleteIndex("ix2", "adm_t"); }, "DROP INDEX ix2 ON adm_t"},
        {"foreign key",
         [&] {
             // The two true flags turn on the ON DELETE and ON UPDATE clauses, each followed by
             // its action.
             return srv->CreateForeign("fk_p", "adm_child", {"pid"}, "adm_parent", {"id"}, true,
                                       TBrovanSrv::kCascade, true, TBrovanSrv::kSetNull);
         },
         "ALTER TABLE adm_child ADD CONSTRAINT fk_p FOREIGN KEY (pid) REFERENCES adm_parent "
         "(id) ON DELETE CASCADE ON UPDATE SET NULL "},
        {"drop foreign key", [&] { return srv->DeleteForeign("fk_p", "adm_child"); },
         "ALTER TABLE adm_child DROP FOREIGN KEY fk_p"},
        // PRIMARY is a reserved word: bare, the server refuses it.
        {"drop the primary key", [&] { return srv->DeleteIndex("", "adm_parent", true); },
         "DROP INDEX `PRIMARY` ON adm_parent"},
        {"drop two tables",
         [&] {
             // Each name is lowercased, and the names are joined with ", " after IF EXISTS.
             return srv->DeleteTables({"ADM_A", "adm_b"}, true);
         },
         "DROP TABLE  IF EXISTS adm_a, adm_b"},
        {"change engine", [&] { return srv->ChangeEngine("Adm_T", "MyISAM"); },
         "ALTER TABLE adm_t ENGINE = myisam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        EXPECT_TRUE(c.run());
        EXPECT_EQ(last(), c.text);
    }
    EXPECT_TRUE(reported.empty());
    // The server reports the engine as MyISAM although ChangeEngine sent it in lower case.
    EXPECT_EQ(srv->GetEngine("brovan_man.adm_t"), "MyISAM");
    // A name with its database answers for that database's table only.
    EXPECT_EQ(srv->GetEngine("information_schema.adm_t"), "");
    EXPECT_NE(srv->GetEngine("information_schema.tables"), "");
    // The drop-two-tables case removed adm_a.
    EXPECT_FALSE(srv->TableExist("adm_a"));
}

// Once the parent is MyISAM, both calls return false. Only ALTER statements are checked for, since
// look-ups may still be sent; rfind with position 0 tests for a prefix.
TEST_F(AdminSchema, ForeignKeysOnTablesThatAreNotInnoDbSendNothing) {
    makeTable("adm_parent", "id INT PRIMARY KEY");
    makeTable("adm_child", "id INT PRIMARY KEY, pid INT");
    ASSERT_TRUE(srv->ChangeEngine("adm_parent", "MyISAM"));
    sent.clear();
    EXPECT_FALSE(srv->CreateForeign("fk", "adm_child", {"pid"}, "adm_parent", {"id"}));
    // The key is removed from adm_parent, the MyISAM table itself.
    EXPECT_FALSE(srv->DeleteForeign("fk", "adm_parent"));
    for (const std::string& s : sent) EXPECT_EQ(s.rfind("ALTER", 0), std::string::npos) << s;
    EXPECT_TRUE(reported.empty());
}

// Names with blanks, backticks or quotes are quoted with backticks, a plain name stays bare, and a
// name compared as a value is escaped inside its quotes.
TEST_F(AdminSchema, NamesThatAreNotPlainAreQuotedAndValuesEscaped) {
    struct Case {
        const char* what;
        std::function<void()> run;
        std::string text;
    };
    const Case cases[] = {
        {"database", [&] { EXPECT_TRUE(srv->DBCreate("brovan `odd` db")); },
         "CREATE DATABASE IF NOT EXISTS `brovan ``odd`` db`"},
        {"table list",
         [&] {
             EXPECT_TRUE(srv->DeleteTables({"adm x'y", "adm_z"}, true));
         },
         "DROP TABLE  IF EXISTS `adm x'y`, adm_z"},
        {"engine of a name with a quote",
         [&] { EXPECT_EQ(srv->GetEngine("it's", "brovan_man"), ""); },
         "SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'brovan_man' AND "
         "TABLE_NAME = 'it\\'s'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        c.run();
        EXPECT_EQ(last(), c.text);
    }
    EXPECT_TRUE(srv->DBExist("brovan `odd` db"));
    EXPECT_TRUE(srv->DeleteDB("brovan `odd` db"));
    EXPECT_TRUE(reported.empty());
    sent.clear();
    // Text shaped like an injected condition is read as a single table name, so the result is 0
    // with no error reported.
    EXPECT_EQ(srv->GetAutoIncrement("x' OR '1'='1"), 0);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(srv->cDBName, "brovan_man");  // selected again after the look-up
}

// Each field row gives name, type letter, width, decimals, not-null flag and default. The width
// picks the integer type (4 gives smallint, 9 gives int, 12 gives bigint), "L" becomes tinyint
// (1), a memo drops its default, and the key names and table options are lowercased.
TEST_F(AdminSchema, CreateTableWritesADefinitionTheServerReadsBackAsDefined) {
    B_SETPADRIGHT(false);
    makeTable("adm_made", "x INT");  // dropped at the end
    // The table is dropped right away; CreateTable must make it again from nothing.
    ASSERT_TRUE(srv->Execute("DROP TABLE adm_made"));
    const std::vector<ValueArray> fields = {
        {"id", "n", 9, 0, true, Value()},    {"name", "C", 30, 0, true, "O'Neil"},
        {"price", "N", 10, 2, false, 1.5},   {"qty", "N", 4, 0, false, 0},
        {"big", "N", 12, 0, false, Value()}, {"born", "D", 8, 0, false, Value()},
        {"active", "L", 1, 0, false, true},  {"notes", "M", 10, 0, false, "ignored"},
        {"code", "C", 4, 0, true, ""},
    };
    sent.clear();
    ASSERT_TRUE(srv->CreateTable("Adm_Made", fields, "ID", "", "id", "ENGINE=InnoDB"));
    EXPECT_EQ(last(),
              "CREATE TABLE  IF NOT EXISTS adm_made (id int(9) NOT NULL  auto_increment,"
              "name char(30) NOT NULL  DEFAULT 'O\\'Neil',price decimal(10,2) DEFAULT 1.5,"
              "qty smallint(4) DEFAULT 0,big bigint(12),born date ,active tinyint (1) "
              "DEFAULT 1,notes text,code char(4) NOT NULL  DEFAULT '', PRIMARY KEY "
              "(id))engine=innodb;");
    // TableStructure returns the fields in their defined order, with defaults as the server stores
    // them: 1.5 comes back as "1.50" at the column's scale.
    std::vector<FieldDesc> s = srv->TableStructure("adm_made");
    ASSERT_EQ(s.size(), fields.size());
    struct Want {
        const char* name;
        char kind;
        const char* def;
    };
    // A null def means the default is not checked, as for the auto-increment id.
    const Want want[] = {{"id", 'N', nullptr}, {"name", 'C', "O'Neil"}, {"price", 'N', "1.50"},
                         {"qty", 'N', "0"},    {"big", 'N', ""},        {"born", 'D', ""},
                         {"active", 'L', "1"}, {"notes", 'M', ""},      {"code", 'C', ""}};
    for (size_t i = 0; i < s.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(s[i].name, want[i].name);
        EXPECT_EQ(s[i].kind, want[i].kind);
        if (want[i].def) {
            EXPECT_EQ(s[i].def, want[i].def);
        }
    }
    EXPECT_TRUE(srv->IsAutoIncrement("ID", "adm_made"));
    EXPECT_FALSE(srv->IsAutoIncrement("name", "adm_made"));
    EXPECT_TRUE(reported.empty());
}

// Each faulty definition is refused before any statement is sent, with exactly one error reported.
// Key names that are not fields are flagged internal; a malformed field row is not.
TEST_F(AdminSchema, CreateTableRefusesFaultyDefinitionsWithoutSendingAnything) {
    const ValueArray id = {"id", "N", 9, 0, true, Value()};
    struct Case {
        const char* what;
        std::vector<ValueArray> fields;
        std::string primary, unique, autoInc;
        bool verify;
        int number;
        bool internal;
    };
    const Case cases[] = {
        {"primary key not a field", {id}, "nokey", "", "", true, kPrimaryKeyError, true},
        {"unique key not a field", {id}, "id", "nokey", "", true, kUniqueKeyError, true},
        {"auto-increment not a field", {id}, "id", "", "nokey", true, kAutoIncrementError, true},
        {"definition too short", {{"id", "N", 9}}, "", "", "", true, kStructureSizeError, false},
        {"not-null flag not logical",
         {{"id", "N", 9, 0, "yes", Value()}},
         "",
         "",
         "",
         true,
         kNotNullValueError,
         false},
        {"too short and not verified",
         {{"id", "N"}},
         "",
         "",
         "",
         false,
         kStructureSizeError,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sent.clear();
        reported.clear();
        EXPECT_FALSE(srv->CreateTable("adm_never", c.fields, c.primary, c.unique, c.autoInc, "",
                                      true, c.verify));
        EXPECT_TRUE(sent.empty());
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].number, c.number);
        EXPECT_EQ(reported[0].internal, c.internal);
    }
}

// In the listing pattern "_" matches one character, so "adm_w_" finds adm_w1 and adm_w2 but not
// adm_wx9, while "%" finds all three. Quotes in a pattern are plain text: no match and no error.
TEST_F(AdminSchema, ListsMatchWildcardsAndTakeQuotesAsText) {
    makeTable("adm_w1", "x INT");
    makeTable("adm_w2", "x INT");
    makeTable("adm_wx9", "x INT");
    std::vector<std::string> tables = srv->ListTables("adm_w_");
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, (std::vector<std::string>{"adm_w1", "adm_w2"}));
    EXPECT_EQ(srv->ListTables("adm_w%").size(), 3u);
    std::vector<std::string> dbs = srv->ListDBs("brovan_m%");
    EXPECT_NE(std::find(dbs.begin(), dbs.end(), "brovan_man"), dbs.end());
    EXPECT_TRUE(srv->ListTables("x' OR '1'='1").empty());
    EXPECT_TRUE(srv->ListDBs("x'y").empty());
    EXPECT_TRUE(reported.empty());
    // Database and table names match regardless of letter case, and an empty name never exists.
    EXPECT_TRUE(srv->DBExist("Brovan_Man"));
    EXPECT_FALSE(srv->DBExist("brovan_no_such_db"));
    EXPECT_FALSE(srv->DBExist(""));
    EXPECT_TRUE(srv->TableExist("ADM_W1"));
    EXPECT_FALSE(srv->TableExist("adm_w3"));
    // Names are not patterns: "_" stands for itself.
    EXPECT_FALSE(srv->TableExist("adm_w_"));
    EXPECT_FALSE(srv->DBExist("brovan_ma_"));
}

// Names are matched as written, whatever the session's backslash rule: "_" and "%" are
// wildcards only in the listing's pattern.
TEST_F(AdminSchema, ExistenceMatchesTheNameExactly) {
    // The names hold "%" and a backslash, so an exact-name check can be told apart from a pattern
    // match.
    for (const char* db : {"brovan_xabc", "brovan_xp%q", "brovan_xa\\b"})
        ASSERT_TRUE(srv->Execute(std::string("CREATE DATABASE IF NOT EXISTS ") + quotedName(db)));
    makeTable("adm_xabc", "x INT");
    struct Case {
        const char* name;
        bool exists;
    };
    // Each name exists only if it is spelled exactly as created; the "_" and "%" variants match
    // nothing.
    const Case dbs[] = {{"brovan_xabc", true},  {"brovan_xa_c", false}, {"brovan_x%", false},
                        {"brovan_xab%", false}, {"brovan_xp%q", true},  {"brovan_xp_q", false},
                        {"brovan_xa\\b", true}, {"brovan_xa_b", false}, {"brovan_xab", false}};
    // The two modes read a backslash in a string literal differently: as an escape, and as a plain
    // character under NO_BACKSLASH_ESCAPES.
    for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
        ASSERT_TRUE(srv->Execute(std::string("SET SESSION sql_mode = '") + mode + "'"));
        for (const Case& c : dbs)
            EXPECT_EQ(srv->DBExist(c.name), c.exists) << c.name << " " << mode;
        EXPECT_TRUE(srv->TableExist("adm_xabc")) << mode;
        EXPECT_FALSE(srv->TableExist("adm_xa_c")) << mode;
        EXPECT_FALSE(srv->TableExist("adm_x%")) << mode;
        // The listing keeps its pattern.
        EXPECT_EQ(srv->ListDBs("brovan_xa_c"), std::vector<std::string>{"brovan_xabc"}) << mode;
    }
    for (const char* db : {"brovan_xabc", "brovan_xp%q", "brovan_xa\\b"})
        srv->Execute(std::string("DROP DATABASE IF EXISTS ") + quotedName(db));
    EXPECT_TRUE(reported.empty());
}

// With right padding on, a char value is padded to its column width: CHAR(6) gives six blanks, and
// 'ab' in CHAR(4) gives "ab  ". Column names come back lowercased, and the auto-increment column
// starts at 0.
TEST_F(AdminSchema, InitValuesFollowEachColumnsKindAndDefault) {
    B_SETPADRIGHT(true);
    makeTable("adm_init",
              "id INT AUTO_INCREMENT PRIMARY KEY, Name CHAR(6), code CHAR(4) "
              "DEFAULT 'ab', n DECIMAL(6,2) DEFAULT 2.5, flag TINYINT(1) "
              "DEFAULT 1, day DATE DEFAULT '2024-03-01', memo TEXT");
    auto values = srv->TableInitValues("Adm_Init");
    // Padding is switched off right after the call, so the checks and later tests run with the
    // default setting.
    B_SETPADRIGHT(false);
    ASSERT_TRUE(values);
    ValueMap& v = *values;
    EXPECT_EQ(v["id"], Value(0));
    EXPECT_EQ(v["name"], Value("      "));
    EXPECT_EQ(v["code"], Value("ab  "));
    EXPECT_EQ(v["n"].toDouble(), 2.5);
    EXPECT_EQ(v["flag"], Value(true));
    EXPECT_EQ(v["day"], Value(Date::fromYmd(2024, 3, 1)));
    EXPECT_EQ(v["memo"], Value::memo(""));
    EXPECT_TRUE(reported.empty());

    // A missing table gives no values and reports exactly one kNoTableError.
    EXPECT_FALSE(srv->TableInitValues("adm_no_such_table"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kNoTableError);
}

TEST_F(AdminSchema, AutoIncrementAndLastValue) {
    makeTable("adm_ai", "id INT AUTO_INCREMENT PRIMARY KEY, v VARCHAR(10)");
    // With the table still empty, the third argument comes back as the result.
    EXPECT_EQ(srv->LastDownData("adm_ai", "id", "none"), Value("none"));
    ASSERT_TRUE(srv->Execute("INSERT INTO adm_ai (v) VALUES ('a'),('b'),('c')"));
    // After three inserts the next auto-increment value is 4, and the last id is 3.
    EXPECT_EQ(srv->GetAutoIncrement("adm_ai"), 4);
    EXPECT_EQ(srv->cDBName, "brovan_man");
    EXPECT_EQ(srv->LastDownData("ADM_AI", "ID").toInt(), 3);
    EXPECT_EQ(srv->GetAutoIncrement(""), 0);
    EXPECT_TRUE(reported.empty());
    // Work goes on after the look-ups: no query left open, the database selected again.
    EXPECT_TRUE(srv->aQueries().empty());
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM adm_ai").toInt(), 3);
}

// The argument picks a privilege context: 4 returns all privileges, 1 only the administrative ones
// such as SHUTDOWN, and no argument leaves out SHUTDOWN.
TEST_F(AdminSchema, PrivilegesByContext) {
    auto all = srv->GetPrivileges(4);
    auto admin = srv->GetPrivileges(1);
    auto notServer = srv->GetPrivileges();
    auto has = [](const std::vector<std::string>& v, const char* p) {
        return std::find(v.begin(), v.end(), p) != v.end();
    };
    EXPECT_TRUE(has(all, "SELECT"));
    EXPECT_TRUE(has(all, "SHUTDOWN"));
    EXPECT_TRUE(has(notServer, "SELECT"));
    EXPECT_FALSE(has(notServer, "SHUTDOWN"));  // context "Server Admin"
    EXPECT_TRUE(has(admin, "SHUTDOWN"));
    EXPECT_FALSE(has(admin, "SELECT"));
    EXPECT_LT(notServer.size(), all.size());
    EXPECT_TRUE(srv->aQueries().empty());
}

// Compact runs by table name and then with no name. A following query still returns its value with
// no error reported.
TEST_F(AdminSchema, CompactLeavesTheConnectionReadyForTheNextStatement) {
    makeTable("adm_c1", "x INT");
    srv->Compact("ADM_C1");
    srv->Compact();  // every table of the database
    EXPECT_EQ(scalar("SELECT 7").toInt(), 7);
    EXPECT_TRUE(reported.empty());
}

}  // namespace
