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

// Read from the rarest word and probe the others on its rows, or walk citas by day.
TEST(SearchSql, ReadsFromTheRarestWordOrWalksByDay) {
    const auto quote = [](const std::string& s) { return "<" + s + ">"; };
    EXPECT_EQ(SearchSql({}, quote, 10), "");
    const std::string head =
        "SELECT c.idx, c.dstart, c.start, c.endi, c.subject, c.texto FROM citas c";
    const std::string probeTv =
        "(SELECT 1 FROM citas_words w WHERE w.idx = c.idx AND w.word LIKE <tv%> LIMIT 1) IS NOT "
        "NULL";
    const std::string tail = " ORDER BY c.dstart, c.start, c.idx LIMIT 201";
    EXPECT_EQ(
        SearchSql({"tv", "Café"}, quote, 201, 1),
        head + " WHERE c.idx IN (SELECT w.idx FROM citas_words w WHERE w.word LIKE <Café%>) AND " +
            probeTv + tail);
    EXPECT_EQ(SearchSql({"tv"}, quote, 201, -1),
              head + " FORCE INDEX (by_day) WHERE " + probeTv + tail);
    EXPECT_EQ(SearchCountSql({"a", "b"}, quote, 50),
              "SELECT (SELECT COUNT(*) FROM (SELECT 1 FROM citas_words w WHERE w.word LIKE <a%> "
              "LIMIT 50) t) AS n0, (SELECT COUNT(*) FROM (SELECT 1 FROM citas_words w WHERE "
              "w.word LIKE <b%> LIMIT 50) t) AS n1");
}

TEST(SearchSql, DriverIsTheRarestWordBelowTheCap) {
    struct Case {
        std::vector<long long> counts;
        int driver;
    };
    const std::vector<Case> cases{{{5}, 0},      {{50}, -1},   {{40, 3, 7}, 1},
                                  {{50, 49}, 1}, {{0, 50}, 0}, {{50, 50}, -1}};
    for (const Case& c : cases) EXPECT_EQ(SearchDriver(c.counts, 50), c.driver);
}

}  // namespace
