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

// Every word from the word table, only the keys sorted; or a walk of citas by day.
TEST(SearchSql, ReadsTheWordTableOrWalksByDay) {
    const auto quote = [](const std::string& s) { return "<" + s + ">"; };
    EXPECT_EQ(SearchSql({}, quote, 10), "");
    const std::string columns = "SELECT c.idx, c.dstart, c.start, c.endi, c.subject, c.texto";
    const std::string order = " ORDER BY c.dstart, c.start, c.idx";
    EXPECT_EQ(SearchSql({"tv", "Café"}, quote, 201),
              columns +
                  " FROM (SELECT c.idx FROM citas c WHERE c.idx IN (SELECT w.idx FROM "
                  "citas_words w WHERE w.word LIKE <tv%>) AND c.idx IN (SELECT w.idx FROM "
                  "citas_words w WHERE w.word LIKE <Café%>)" +
                  order + " LIMIT 201) k JOIN citas c ON c.idx = k.idx" + order);
    EXPECT_EQ(SearchSql({"tv"}, quote, 201, true),
              columns +
                  " FROM citas c FORCE INDEX (by_day) WHERE (SELECT 1 FROM citas_words w "
                  "WHERE w.idx = c.idx AND w.word LIKE <tv%> LIMIT 1) IS NOT NULL" +
                  order + " LIMIT 201");
    EXPECT_EQ(SearchCountSql({"a", "b"}, quote, 50),
              "SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM citas_words w WHERE w.word LIKE <a%> "
              "LIMIT 50) t) AS n0, (SELECT COUNT(*) FROM (SELECT 1 FROM citas_words w WHERE "
              "w.word LIKE <b%> LIMIT 50) t) AS n1");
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
