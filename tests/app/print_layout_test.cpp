#include <gtest/gtest.h>

#include <map>

#include "app/print_layout.h"
#include "app/print_sheet.h"

namespace {

PrintSheet sheetWith(int rows, int cols, const std::vector<int>& lines) {
    PrintSheet s;
    s.cTitle = "T";
    s.nRows = rows;
    s.nCols = cols;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        PrintCell c;
        c.cHeading = "D" + std::to_string(i);
        for (int k = 0; k < lines[i]; ++k)
            c.aLines.push_back("c" + std::to_string(i) + "l" + std::to_string(k));
        s.aCells.push_back(c);
    }
    return s;
}

bool inside(const PlacedText& t, const PageMetrics& m) {
    return t.nTop >= 0 && t.nLeft >= 0 && t.nTop + t.nHeight <= m.nHeight + 1e-9 &&
           t.nLeft + t.nWidth <= m.nWidth + 1e-9;
}

// Every line is printed exactly once, inside the page and inside its own cell; lines that
// do not fit go on in the same cell of the next page; A4 and Letter, both orientations.
TEST(PrintLayout, EveryLineOnceInsideItsCell) {
    struct Case {
        double width, height;
        int rows, cols;
        std::vector<int> lines;
    };
    const std::vector<Case> cases{
        {523, 770, 1, 1, {0}},                      // A4 upright, an empty day
        {523, 770, 1, 1, {150}},                    // a crowded day
        {770, 523, 1, 7, {3, 0, 80, 1, 0, 0, 2}},   // A4 landscape week
        {540, 720, 7, 1, {3, 0, 80, 1, 0, 0, 2}},   // Letter upright week
        {720, 540, 6, 7, std::vector<int>(42, 0)},  // Letter landscape month
        {720, 540, 6, 7,
         [] {
             std::vector<int> v(42, 1);
             v[17] = 25;
             return v;
         }()},
        {100, 60, 6, 7, std::vector<int>(42, 2)},  // smaller than a line: still goes on
    };
    for (const Case& c : cases) {
        PageMetrics m;
        m.nWidth = c.width;
        m.nHeight = c.height;
        const PrintSheet sheet = sheetWith(c.rows, c.cols, c.lines);
        const auto pages = LayoutPages(sheet, m);
        const int cap = CellCapacity(sheet, m);
        int most = 0;
        for (int n : c.lines) most = std::max(most, n);
        ASSERT_EQ(pages.size(), static_cast<std::size_t>(std::max(1, (most + cap - 1) / cap)));
        std::map<std::string, int> seen;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            ASSERT_EQ(pages[p].aCells.size(), c.lines.size());
            int lineCount = 0;
            for (const PlacedText& t : pages[p].aTexts) {
                if (cap > 1) {
                    EXPECT_TRUE(inside(t, m)) << t.cText;
                }
                if (t.kind != PlacedText::Kind::Line) continue;
                ++lineCount;
                ++seen[t.cText];
                // Inside the box of its own cell.
                const std::size_t cell = std::stoul(t.cText.substr(1, t.cText.find('l') - 1));
                const PlacedBox& b = pages[p].aCells[cell];
                EXPECT_GE(t.nTop, b.nTop);
                EXPECT_GE(t.nLeft, b.nLeft);
                EXPECT_LE(t.nLeft + t.nWidth, b.nLeft + b.nWidth + 1e-9);
                if (cap > 1) {
                    EXPECT_LE(t.nTop + t.nHeight, b.nTop + b.nHeight + 1e-9);
                }
            }
            EXPECT_LE(lineCount, cap * static_cast<int>(c.lines.size()));
        }
        int total = 0;
        for (int n : c.lines) total += n;
        EXPECT_EQ(static_cast<int>(seen.size()), total);
        for (const auto& [text, n] : seen) EXPECT_EQ(n, 1) << text;
    }
}

// A continued page says so in its title and in the headings of the days that go on.
TEST(PrintLayout, ContinuedPagesSaySo) {
    PageMetrics m;
    m.nWidth = 523;
    m.nHeight = 770;
    const auto pages = LayoutPages(sheetWith(1, 2, {200, 1}), m);
    ASSERT_GE(pages.size(), 2u);
    EXPECT_EQ(pages[0].aTexts[0].cText, "T (page 1 of " + std::to_string(pages.size()) + ")");
    EXPECT_EQ(pages[1].aTexts[1].cText, "D0 (continued)");
    EXPECT_EQ(pages[1].aTexts.back().cText.rfind("D1", 0), 0u);  // the done day: heading only
    EXPECT_EQ(LayoutPages(sheetWith(1, 1, {3}), m)[0].aTexts[0].cText, "T");
}

// One cell per day in the shape of the range, each day's appointments in order of start.
TEST(PrintSheet, DaysWeeksAndMonths) {
    const Date mon = Date::fromYmd(2027, 1, 25);
    const std::vector<PrintItem> items{{mon + 2, 1400, 1500, "late", ""},
                                       {mon + 2, 900, 930, "early", "with\ntext"},
                                       {mon + 2, 1000, 1030, "", "only text"}};
    const PrintSheet day = SheetOf(PrintRange::Day, mon + 2, mon + 2, mon + 2, items, false, false);
    EXPECT_EQ(day.cTitle, "Wednesday 01/27/2027");
    ASSERT_EQ(day.aCells.size(), 1u);
    EXPECT_EQ(
        day.aCells[0].aLines,
        (std::vector<std::string>{"9:00 am - 9:30 am  early - with text",
                                  "10:00 am - 10:30 am  only text", "2:00 pm - 3:00 pm  late"}));
    const PrintSheet upright = SheetOf(PrintRange::Week, mon, mon + 6, mon, items, true, false);
    EXPECT_EQ(upright.cTitle, "Week 01/25/2027 - 01/31/2027");
    EXPECT_EQ(std::pair(upright.nRows, upright.nCols), std::pair(7, 1));
    EXPECT_EQ(upright.aCells[2].aLines.front(), "9:00 early");
    EXPECT_EQ(upright.aCells[2].cHeading, "Wednesday 01/27/2027");
    const PrintSheet wide = SheetOf(PrintRange::Week, mon, mon + 6, mon, items, false, true);
    EXPECT_EQ(std::pair(wide.nRows, wide.nCols), std::pair(1, 7));
    const PrintSheet month =
        SheetOf(PrintRange::Month, mon - 28, mon + 13, mon, items, false, true);
    EXPECT_EQ(month.cTitle, "January 2027");
    EXPECT_EQ(std::pair(month.nRows, month.nCols), std::pair(6, 7));
    EXPECT_EQ(month.aCells[30].cHeading, "Wed 01/27");
    EXPECT_EQ(month.aCells[30].aLines.size(), 3u);
}

}  // namespace
