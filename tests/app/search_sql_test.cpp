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

TEST(SearchSql, EveryWordAsAPrefixThroughTheQuote) {
    const auto quote = [](const std::string& s) { return "<" + s + ">"; };
    EXPECT_EQ(SearchSql({}, quote, 10), "");
    EXPECT_EQ(SearchSql({"tv", "Café"}, quote, 201),
              "SELECT c.idx, c.dstart, c.start, c.endi, c.subject, c.texto FROM citas c WHERE "
              "c.idx IN (SELECT w.idx FROM citas_words w WHERE w.word LIKE <tv%>) AND "
              "c.idx IN (SELECT w.idx FROM citas_words w WHERE w.word LIKE <Café%>) "
              "ORDER BY c.dstart, c.start, c.idx LIMIT 201");
}

}  // namespace
