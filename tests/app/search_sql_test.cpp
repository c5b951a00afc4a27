#include <gtest/gtest.h>

#include "app/search_sql.h"

namespace {

// Words as the schema's triggers cut them: runs of letters and digits in any script.
TEST(SearchWords, CutAsTheWordTableIs) {
    struct Case {
        std::string text;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases{
        {"", {}},
        {"  ,;- ", {}},
        {"Café con Ana", {"Café", "con", "Ana"}},
        {"O'Brien, x-ray 3D", {"O", "Brien", "x", "ray", "3D"}},
        {"a a A", {"a", "A"}},  // the server's collation decides that a and A are one
        {"日本語 Ωmega ½", {"日本語", "Ωmega", "½"}},
        {"50% _x_ \\'", {"50", "x"}},  // LIKE wildcards and quotes never get into a word
        {"1 2 3 4 5 6 7 8 9 10", {"1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SearchWords(c.text), c.words) << c.text;
}

// A long word is cut at the table's width (in characters, not bytes), as the table cuts it.
TEST(SearchWords, LongWordsCutInCharacters) {
    std::string longWord;
    for (int i = 0; i < 70; ++i) longWord += "é";
    const auto words = SearchWords(longWord + " b");
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].size(), 2u * kSearchWordLength);  // é is two bytes
    EXPECT_EQ(words[1], "b");
}

// Every word from the word table, only the keys sorted; or a walk of citas by day. The
// words are bound values, never part of the text.
TEST(SearchSql, ReadsTheWordTableOrWalksByDay) {
    EXPECT_EQ(SearchSql({}, 10).sql, "");
    const std::string columns = "SELECT c.idx, c.dstart, c.start, c.endi, c.subject, c.texto";
    const std::string order = " ORDER BY c.dstart, c.start, c.idx";
    const std::string like = "w.word LIKE ? ESCAPE '!'";
    BoundSql s = SearchSql({"tv", "Café"}, 201);
    EXPECT_EQ(s.sql, columns +
                         " FROM (SELECT c.idx FROM citas c WHERE c.idx IN (SELECT w.idx FROM "
                         "citas_words w WHERE " +
                         like + ") AND c.idx IN (SELECT w.idx FROM citas_words w WHERE " + like +
                         ")" + order + " LIMIT 201) k JOIN citas c ON c.idx = k.idx" + order);
    EXPECT_EQ(s.values,
              (brovan::ValueArray{brovan::Value::memo("tv%"), brovan::Value::memo("Café%")}));
    s = SearchSql({"tv"}, 201, true);
    EXPECT_EQ(s.sql, columns +
                         " FROM citas c FORCE INDEX (by_day) WHERE (SELECT 1 FROM citas_words w "
                         "WHERE w.idx = c.idx AND " +
                         like + " LIMIT 1) IS NOT NULL" + order + " LIMIT 201");
    EXPECT_EQ(s.values, brovan::ValueArray{brovan::Value::memo("tv%")});
    s = SearchCountSql({"a", "b"}, 50);
    EXPECT_EQ(s.sql,
              "SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM citas_words w WHERE " + like +
                  " LIMIT 50) t) AS n0, (SELECT COUNT(*) FROM (SELECT 1 FROM citas_words w WHERE " +
                  like + " LIMIT 50) t) AS n1");
    EXPECT_EQ(s.values, (brovan::ValueArray{brovan::Value::memo("a%"), brovan::Value::memo("b%")}));
}

// Whatever a word holds, it is matched as the characters it is: LIKE's wildcards and the
// escape mark are escaped, quotes, backslashes and NUL bytes travel as they are.
TEST(SearchSql, AWordIsMatchedAsItIs) {
    struct Case {
        std::string word;
        std::string pattern;
    };
    const std::vector<Case> cases{
        {"50%", "50!%%"},
        {"a_b", "a!_b%"},
        {"x!y", "x!!y%"},
        {"O'Brien\\", "O'Brien\\%"},
        {std::string("a\0b", 3), std::string("a\0b%", 4)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SearchSql({c.word}, 5).values, brovan::ValueArray{brovan::Value::memo(c.pattern)})
            << c.word;
        EXPECT_EQ(SearchCountSql({c.word}, 5).values,
                  brovan::ValueArray{brovan::Value::memo(c.pattern)})
            << c.word;
    }
}

// A walk by day only when every word is in many rows: one rare word keeps it short otherwise.
TEST(SearchSql, WalksOnlyWhenEveryWordIsCommon) {
    EXPECT_FALSE(SearchWalks({}, 50));
    EXPECT_FALSE(SearchWalks({5}, 50));
    EXPECT_TRUE(SearchWalks({50}, 50));
    EXPECT_FALSE(SearchWalks({50, 49}, 50));
    EXPECT_TRUE(SearchWalks({50, 50}, 50));
}

}  // namespace
