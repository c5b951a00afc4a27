// Search by words against the private test server: the word table the schema step keeps
// beside citas, and the search field of the program.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <algorithm>

#include "app/appointment_search.h"
#include "calendar/cal_info.h"
#include "calendar/names.h"
#include "db/query.h"
#include "shell_e2e.h"
#include "toolkit/search_box.h"

namespace {

class Search : public ShellE2E {
protected:
    // dense 1 takes every word as one in most rows: the server walks citas by day.
    std::vector<int> found(const std::string& text, int limit = 50, int dense = kSearchDense) {
        const SearchResult r = FindAppointments(*admin, text, limit, dense);
        EXPECT_FALSE(r.failure) << *r.failure;
        std::vector<int> keys;
        for (const auto& row : r.aRows) keys.push_back(row.idx);
        return keys;
    }
};

// Short words, prefixes, case and accents as the table's collation compares them; every
// word must be there, in the subject or the text.
TEST_F(Search, FindsShortWordsPrefixesAndAccents) {
    const Date d = someDay();
    const int cafe = insertRow(d, 900, 930, "Café con Ana", "TV, O'Brien; x-ray");
    const int tv = insertRow(d + 1, 800, 830, "tv repair", "");
    const int text = insertRow(d, 1000, 1030, "", "Dentist Dr. Müller");
    struct Case {
        std::string typed;
        std::vector<int> keys;
    };
    const std::vector<Case> cases{
        {"cafe", {cafe}},     // accent-insensitive
        {"CAF", {cafe}},      // the word being typed already finds
        {"tv", {cafe, tv}},   // two letters, in subject or text, by day and time
        {"o brien", {cafe}},  // "O'Brien" as typed is the two words too
        {"O'Brien", {cafe}}, {"muller dr", {text}},  // in the text only, any order
        {"tv repair", {tv}},                         // every word
        {"ana repair", {}},  {"x", {cafe}},
        {"' OR 1=1 --", {}},  // typed text is a value, never SQL
        {"%", {}},            // no word: nothing asked
        {"  ", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(found(c.typed), c.keys) << c.typed;
        EXPECT_EQ(found(c.typed, 50, 1), c.keys) << c.typed << " (walking by day)";
    }
}

// Typed text is a value, whatever it holds: quotes, backslashes, LIKE's wildcards, NUL
// bytes and very long input find exactly the rows whose words they name.
TEST_F(Search, HostileTextFindsExactlyItsWords) {
    const Date d = someDay();
    const int sale = insertRow(d, 900, 930, "50% off_sale", "C:\\temp\\x O'Neil");
    const int other = insertRow(d, 1000, 1030, "5000 offers", "");
    struct Case {
        std::string typed;
        std::vector<int> keys;
    };
    const std::vector<Case> cases{
        {"50%", {sale, other}},  // the word 50, which 5000 starts too
        {"%", {}},
        {"_", {}},
        {"%%%% sale", {sale}},
        {"off_sale", {sale}},
        {"o'neil", {sale}},
        {"O\\'Neil", {sale}},
        {"'; DROP TABLE citas; --", {}},
        {"temp\\x", {sale}},
        {"\\", {}},
        {std::string("sale\0", 5), {sale}},
        {std::string("sale\0zzz", 8), {}},
        {std::string(100000, 'a'), {}},
        {std::string(100000, '%') + " offers", {other}},
    };
    for (const Case& c : cases) {
        const std::string shown = c.typed.substr(0, 40);
        EXPECT_EQ(found(c.typed), c.keys) << shown;
        EXPECT_EQ(found(c.typed, 50, 1), c.keys) << shown << " (walking by day)";
    }
    EXPECT_EQ(rows().size(), 2u);
}

// The words follow every write of citas, by this program or any other.
TEST_F(Search, FollowsInsertsUpdatesAndDeletes) {
    const Date d = someDay();
    const int idx = insertRow(d, 900, 930, "budget meeting", "room 4");
    EXPECT_EQ(found("budget"), std::vector<int>{idx});
    ASSERT_TRUE(admin->Execute("UPDATE citas SET subject = 'review', texto = NULL WHERE idx = " +
                               std::to_string(idx)));
    EXPECT_TRUE(found("budget").empty());
    EXPECT_TRUE(found("room").empty());
    EXPECT_EQ(found("review"), std::vector<int>{idx});
    // A change of the day alone keeps the words.
    ASSERT_TRUE(admin->Execute("UPDATE citas SET dstart = dstart + INTERVAL 1 DAY WHERE idx = " +
                               std::to_string(idx)));
    EXPECT_EQ(found("review"), std::vector<int>{idx});
    ASSERT_TRUE(admin->Execute("DELETE FROM citas WHERE idx = " + std::to_string(idx)));
    EXPECT_TRUE(found("review").empty());
    auto left = admin->Query("SELECT idx FROM citas_words WHERE idx = " + std::to_string(idx));
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->Eof());
    left->End();
}

// More rows than listed: the first by day, and the caller told there are more.
TEST_F(Search, ListsTheFirstAndTellsThereAreMore) {
    const Date d = someDay();
    std::vector<int> keys;
    for (int i = 0; i < 5; ++i) keys.push_back(insertRow(d + (4 - i), 900, 930, "standup", ""));
    for (const int dense : {kSearchDense, 1}) {
        const SearchResult r = FindAppointments(*admin, "standup", 3, dense);
        ASSERT_FALSE(r.failure);
        EXPECT_TRUE(r.lMore);
        ASSERT_EQ(r.aRows.size(), 3u);
        EXPECT_EQ(r.aRows[0].idx, keys[4]);  // the earliest day first
        EXPECT_EQ(r.aRows[0].day, d);
    }
}

// Ctrl+F, typing and Enter: the day of the chosen appointment opens with it selected.
TEST_F(Search, CtrlFTypeAndEnterOpensTheDay) {
    const Date d = someDay() + 40;  // outside the month shown at start
    insertRow(d, 1000, 1100, "dentist", "");
    const int idx = insertRow(d + 3, 1400, 1500, "Zahnarzt Müller", "");
    startProgram();
    QTest::keyClick(window(), Qt::Key_F, Qt::ControlModifier);
    TSearchBox* box = program->oSearch;
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->isVisible());
    box->nDelayMs = 0;
    QTest::keyClicks(box->oEdit(), "zahn mull");
    settle();  // the answer comes from the data worker
    ASSERT_EQ(box->oList()->count(), 1);
    EXPECT_EQ(box->oList()->item(0)->text().toStdString(),
              Short(WeekdayName(d + 3)) + " " + (d + 3).toText() +
                  "  2:00 pm - 3:00 pm  Zahnarzt Müller");
    QTest::keyClick(box->oEdit(), Qt::Key_Return);
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(mirel()->oView->IsKindOf("TDAYVIEW"));
    EXPECT_EQ(mirel()->oView->dDateSelected, d + 3);
    ASSERT_TRUE(mirel()->oCalInfoSelected);
    EXPECT_EQ(mirel()->oCalInfoSelected->nIdx, idx);

    // Nothing found says so; Escape closes the field.
    QTest::keyClick(window(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(box->isVisible());
    QTest::keyClicks(box->oEdit(), "nowhere");
    settle();
    EXPECT_EQ(box->oList()->count(), 0);
    EXPECT_EQ(box->oNote()->text(), "No appointment holds these words");
    QTest::keyClick(box->oEdit(), Qt::Key_Escape);
    EXPECT_FALSE(box->isVisible());
    EXPECT_TRUE(errors.empty());
}

// A search the server cannot answer is told under the field, and the words stay there.
TEST_F(Search, AFailedSearchIsToldAndTheWordsKept) {
    insertRow(someDay(), 900, 930, "budget", "");
    startProgram();
    QTest::keyClick(window(), Qt::Key_F, Qt::ControlModifier);
    TSearchBox* box = program->oSearch;
    ASSERT_TRUE(box);
    box->nDelayMs = 0;
    ASSERT_TRUE(admin->Execute("RENAME TABLE citas_words TO citas_words_away"));
    struct Back {
        brovan::TBrovanSrv& srv;
        ~Back() { srv.Execute("RENAME TABLE IF EXISTS citas_words_away TO citas_words"); }
    } back{*admin};
    QTest::keyClicks(box->oEdit(), "budg");
    settle();
    EXPECT_EQ(box->oList()->count(), 0);
    EXPECT_TRUE(box->oNote()->text().startsWith("The search failed: "))
        << box->oNote()->text().toStdString();
    EXPECT_EQ(box->cText(), "budg");
    ASSERT_TRUE(admin->Execute("RENAME TABLE citas_words_away TO citas_words"));
    QTest::keyClicks(box->oEdit(), "e");
    settle();
    EXPECT_EQ(box->oList()->count(), 1);
    EXPECT_EQ(box->oNote()->text(), "");
}

}  // namespace
