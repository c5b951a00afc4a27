/*
 * Checks the SQL tokenizer and the SELECT clause splitter it feeds. parseSelect must return each
 * clause as written with comments removed. It must flag with complete=false what its clauses
 * cannot express and with select=false statements that do not start as a plain SELECT. sqlTokens
 * must return each token's kind and its begin/end offsets, reading quotes, comments and executable
 * comments as the server does under both escape settings. singleTableOf and plainOrderColumn
 * reduce a FROM entry and an ORDER BY clause to a single name, or to nullopt when they cannot.
 */
#include <gtest/gtest.h>

#include "db/internal/sql_tokens.h"

using namespace brovan;

namespace {

using Strings = std::vector<std::string>;

// In one expected parse an empty string means the clause is absent. complete defaults to true,
// since most cases fit the clauses.
struct ParseCase {
    const char* sql;
    Strings columns, tables;
    const char *where, *group, *having, *order, *limit;
    bool complete = true;
};

TEST(SelectParser, RecoversClausesAsWritten) {
    const ParseCase cases[] = {
        {"SELECT * FROM citas WHERE a = 1", {"*"}, {"citas"}, "a = 1", "", "", "", ""},
        {"SELECT a, b FROM t ORDER BY a DESC", {"a", "b"}, {"t"}, "", "", "", "a DESC", ""},
        {"select x from t group by x having count(*) > 1 limit 1",
         {"x"},
         {"t"},
         "",
         "x",
         "count(*) > 1",
         "",
         "1"},
        // Keywords inside quoted texts, backquotes and after a dot are not clauses.
        {"SELECT * FROM t WHERE s = 'x ORDER BY y' OR s = \"a \\\" LIMIT 1\" LIMIT 0,10",
         {"*"},
         {"t"},
         "s = 'x ORDER BY y' OR s = \"a \\\" LIMIT 1\"",
         "",
         "",
         "",
         "0,10"},
        {"SELECT `from`, t.order FROM `select` WHERE `where` = 'it''s from'",
         {"`from`", "t.order"},
         {"`select`"},
         "`where` = 'it''s from'",
         "",
         "",
         "",
         ""},
        // A subquery keeps its own clauses; the outer column list stays.
        {"SELECT a FROM t WHERE a IN (SELECT b FROM u WHERE c = 1 ORDER BY b) ORDER BY a",
         {"a"},
         {"t"},
         "a IN (SELECT b FROM u WHERE c = 1 ORDER BY b)",
         "",
         "",
         "a",
         ""},
        {"SELECT f(a, b), c FROM t, u", {"f(a, b)", "c"}, {"t", "u"}, "", "", "", "", ""},
        // Comments go; a line comment never swallows what follows it.
        {"SELECT a /* from x */, b -- where y\nFROM t # limit 1\nWHERE a > 0",
         {"a", "b"},
         {"t"},
         "a > 0",
         "",
         "",
         "",
         ""},
        {"SELECT DISTINCT a FROM t JOIN u ON t.a = u.a GROUP BY a WITH ROLLUP",
         {"DISTINCT a"},
         {"t JOIN u ON t.a = u.a"},
         "",
         "a WITH ROLLUP",
         "",
         "",
         ""},
        {"SELECT 1 AS one", {"1 AS one"}, {}, "", "", "", "", ""},
        {"SELECT a FROM t LIMIT 10 OFFSET 20;", {"a"}, {"t"}, "", "", "", "", "10 OFFSET 20"},
        // A comment between two minus signs: no blank that would make them a comment.
        {"SELECT a FROM t WHERE x = 1--/**/1 ORDER BY a LIMIT 2",
         {"a"},
         {"t"},
         "x = 1--1",
         "",
         "",
         "a",
         "2"},
        {"SELECT a FROM t WHERE x = 1--/**/ 1", {"a"}, {"t"}, "x = 1--1", "", "", "", ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.sql);
        SelectClauses p = parseSelect(c.sql);
        // Each field is compared in full, so a stray blank left where a comment was removed would
        // fail.
        EXPECT_TRUE(p.select);
        EXPECT_EQ(p.complete, c.complete);
        EXPECT_EQ(p.columns, c.columns);
        EXPECT_EQ(p.tables, c.tables);
        EXPECT_EQ(p.where, c.where);
        EXPECT_EQ(p.group, c.group);
        EXPECT_EQ(p.having, c.having);
        EXPECT_EQ(p.order, c.order);
        EXPECT_EQ(p.limit, c.limit);
    }
}

TEST(SelectParser, FlagsWhatTheClausesCannotCarry) {
    // UNION, FOR UPDATE, INTO, a second statement and LOCK IN SHARE MODE have no place among the
    // returned clauses, so complete is false.
    for (const char* sql : {"SELECT a FROM t UNION SELECT b FROM u", "SELECT a FROM t FOR UPDATE",
                            "SELECT a INTO @x FROM t", "SELECT 1; DROP TABLE t",
                            "SELECT a FROM t LOCK IN SHARE MODE"}) {
        SCOPED_TRACE(sql);
        EXPECT_FALSE(parseSelect(sql).complete);
    }
    // Statements that do not begin with the SELECT keyword itself, including WITH and a
    // parenthesised SELECT, give select=false even when SELECT appears later.
    for (const char* sql : {"SHOW TABLES", "WITH q AS (SELECT 1) SELECT * FROM q", "(SELECT 1)",
                            "UPDATE t SET a = 'SELECT'"}) {
        SCOPED_TRACE(sql);
        EXPECT_FALSE(parseSelect(sql).select);
    }
}

TEST(SelectParser, TokensKeepQuotesAndCommentsWhole) {
    const std::string sql = "a'b\\'c'`d``e`/*f*/-- g\n#h\n/*!50000 i */-1";
    std::vector<std::pair<SqlTokenKind, std::string>> want = {
        {SqlTokenKind::Word, "a"},
        {SqlTokenKind::Text, "'b\\'c'"},
        {SqlTokenKind::Name, "`d``e`"},
        {SqlTokenKind::Comment, "/*f*/"},
        {SqlTokenKind::Comment, "-- g"},
        {SqlTokenKind::Comment, "#h"},
        {SqlTokenKind::Executable, "/*!50000 i */"},
        {SqlTokenKind::Symbol, "-"},
        {SqlTokenKind::Word, "1"}};
    auto tokens = sqlTokens(sql);
    ASSERT_EQ(tokens.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(tokens[i].kind, want[i].first) << i;
        // Tokens hold offsets into the string, so each is checked by cutting its span out of sql.
        EXPECT_EQ(sql.substr(tokens[i].begin, tokens[i].end - tokens[i].begin), want[i].second);
    }
    // As the server reads them: a quoted "*/" inside an executable comment, two dashes
    // before a control character, a backslash under NO_BACKSLASH_ESCAPES.
    const std::string more = "/*! , '*/' */ --\x01x\n'a\\' b";
    const auto kinds = [](const std::vector<SqlToken>& ts) {
        std::vector<SqlTokenKind> k;
        for (const SqlToken& t : ts) k.push_back(t.kind);
        return k;
    };
    EXPECT_EQ(kinds(sqlTokens(more, false)),
              (std::vector<SqlTokenKind>{SqlTokenKind::Executable, SqlTokenKind::Comment,
                                         SqlTokenKind::Text, SqlTokenKind::Word}));
    EXPECT_EQ(kinds(sqlTokens(more, true)),
              (std::vector<SqlTokenKind>{SqlTokenKind::Executable, SqlTokenKind::Comment,
                                         SqlTokenKind::Text}));
}

TEST(SelectParser, SingleTableOfAFromEntry) {
    // A lone table, qualified or quoted, gives its name without the alias. Joins, derived tables,
    // index hints and dual give nullopt.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"citas", "citas"},
        {"brovan_man.citas", "brovan_man.citas"},
        {"`my table` AS x", "`my table`"},
        {"citas c", "citas"},
        {"t JOIN u ON t.a = u.a", std::nullopt},
        {"t LEFT JOIN u USING (a)", std::nullopt},
        {"(SELECT 1) AS q", std::nullopt},
        {"t FORCE INDEX (a)", std::nullopt},
        {"dual", std::nullopt},
    };
    for (const auto& [entry, want] : cases) EXPECT_EQ(singleTableOf(entry), want) << entry;
}

TEST(SelectParser, PlainOrderColumn) {
    // Only a single column name with no direction or with ASC is accepted, returned unquoted and
    // lower-cased. DESC, lists and positional numbers give nullopt.
    EXPECT_EQ(plainOrderColumn("idx"), "idx");
    EXPECT_EQ(plainOrderColumn("`My Key` ASC"), "my key");
    EXPECT_EQ(plainOrderColumn("idx DESC"), std::nullopt);
    EXPECT_EQ(plainOrderColumn("a, b"), std::nullopt);
    EXPECT_EQ(plainOrderColumn("2"), std::nullopt);
}

}  // namespace
