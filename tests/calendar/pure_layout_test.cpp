// The overlap layout of the day and week grid and the placement in the
// month view's cells, computed without any window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/month_layout.h"
#include "calendar/overlap_layout.h"

namespace {

// A day of 30-minute rows 24 pixels high from 0:00, its grid at y 60.
constexpr double kRow = 24;
// Turns an HHMM time into a y on the grid: hours times 60 plus minutes gives minutes from
// midnight, and each 30 minutes is one kRow. For example, 930 gives 570 minutes, 570 * 24 / 30 =
// 456, and 456 + 60 = 516.
double Y(int nTime) {
    return 60 + (nTime / 100 * 60 + nTime % 100) * kRow / 30;
}
// The slot is the start rounded down to its half hour, so 910 goes to 900 and 945 goes to 930. The
// height is at least one row, plus one pixel. For 910 to 920 the time span is 8 pixels, so the
// height becomes max(24, 8) + 1 = 25.
TDayItem Item(int nStart, int nEnd) {
    const int slot = nStart / 100 * 100 + (nStart % 100 >= 30 ? 30 : 0);
    return {slot, Y(nStart), std::max(kRow, Y(nEnd) - Y(nStart)) + 1};
}
// Keeps the order of aTimes, so entry i of GroupDay's result matches entry i of the times.
std::vector<TDayItem> Day(const std::vector<std::pair<int, int>>& aTimes) {
    std::vector<TDayItem> items;
    for (auto [s, e] : aTimes) items.push_back(Item(s, e));
    return items;
}
// Pairs items and places by index, so aPlaces must be at least as long as aItems. Each entry takes
// its slot from the item and its flags and box from the place.
std::vector<TSpreadItem> Spread(const std::vector<TDayItem>& aItems,
                                const std::vector<TOverlapPlace>& aPlaces) {
    std::vector<TSpreadItem> out;
    for (size_t i = 0; i < aItems.size(); ++i)
        out.push_back({aItems[i].nSlot, aPlaces[i].nFlags, aPlaces[i].aBox});
    return out;
}

}  // namespace

// Each case lists one flag per item, and one CountColumns value per group leader, in the order the
// leaders come.
TEST(OverlapLayout, GroupsAndFlags) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> times;
        std::vector<int> flags;
        std::vector<int> columns;  // CountColumns of each leader, in order
    };
    const std::vector<Case> cases{
        {"overlap, then a new group at the group's bottom",
         {{900, 1000}, {930, 1030}, {1030, 1100}},
         {kGroupLeader, kSideBySide, kGroupLeader},
         {2, 1}},
        {"starting where the item before ends: stacked",
         {{900, 1100}, {930, 1000}, {1000, 1030}},
         {kGroupLeader, kSideBySide, kStacked},
         {2}},
        {"the next leader's partner in its slot is counted too",
         {{900, 1000}, {930, 1000}, {1000, 1100}, {1000, 1100}},
         {kGroupLeader, kSideBySide, kGroupLeader, kSideBySide},
         {3, 2}},
        {"apart: each leads",
         {{800, 830}, {900, 930}, {1400, 1500}},
         {kGroupLeader, kGroupLeader, kGroupLeader},
         {1, 1, 1}},
        {"shorter than a slot: one row high, so the next slot's item overlaps",
         {{910, 920}, {930, 1000}},
         {kGroupLeader, kSideBySide},
         {2}},
    };
    for (const Case& c : cases) {
        const auto items = Day(c.times);
        const auto places = GroupDay(items, 51, 300, 0);
        std::vector<int> flags, columns;
        for (const auto& p : places) flags.push_back(p.nFlags);
        EXPECT_EQ(flags, c.flags) << c.what;
        const auto spread = Spread(items, places);
        for (size_t i = 0; i < spread.size(); ++i)
            if (spread[i].nFlags == kGroupLeader) columns.push_back(CountColumns(spread, i));
        EXPECT_EQ(columns, c.columns) << c.what;
        // Tops from the times, one row at least.
        for (size_t i = 0; i < places.size(); ++i) {
            EXPECT_EQ(places[i].aBox.top, items[i].nTop) << c.what;
            // Item makes every item at least kRow + 1 high, so each placed box must keep at least
            // one row.
            EXPECT_GE(places[i].aBox.bottom - places[i].aBox.top, kRow) << c.what;
        }
    }
}

// The tops are negative, as they are after scrolling, so the first item runs from -50 to 1 and
// crosses y 0. The second starts inside it and sits beside it. The third starts at -16 and must
// still count as inside that group.
TEST(OverlapLayout, ScrolledToATopOfZeroKeepsTheGroup) {
    // A group bottom of 0 is a real place: the third item still starts inside.
    std::vector<TDayItem> items{{0, -50, 51}, {0, -40, 25}, {0, -16, 25}};
    const auto places = GroupDay(items, 51, 300, 0);
    EXPECT_EQ(places[1].nFlags, kSideBySide);
    EXPECT_EQ(places[2].nFlags, kStacked);
}

TEST(OverlapLayout, SubColumnsShareTheDayColumn) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> times;
        double column;
        std::vector<std::pair<double, double>> leftRight;
    };
    // The expected boxes start one pixel left of x, at 50, and share the 300-pixel width equally.
    // Two items take 150 each, giving 50 to 200 and 200 to 350.
    const double x = 51;  // the column's left edge + 1
    const std::vector<Case> cases{
        {"two", {{900, 1000}, {930, 1030}}, 300, {{50, 200}, {200, 350}}},
        {"three",
         {{900, 1100}, {915, 1100}, {930, 1100}},
         300,
         {{50, 150}, {150, 250}, {250, 350}}},
        {"stacked under the second shares its sub-column",
         {{900, 1100}, {930, 1000}, {1000, 1030}},
         300,
         {{50, 200}, {200, 350}, {200, 350}}},
        {"alone: the whole column", {{900, 1000}}, 300, {{50, 350}}},
    };
    for (const Case& c : cases) {
        const auto items = Day(c.times);
        const TSpreadDay day =
            SpreadDay(Spread(items, GroupDay(items, x, c.column, 0)), x, c.column, kRow);
        ASSERT_EQ(day.aBoxes.size(), c.leftRight.size()) << c.what;
        for (size_t i = 0; i < day.aBoxes.size(); ++i) {
            EXPECT_DOUBLE_EQ(day.aBoxes[i].left, c.leftRight[i].first) << c.what << " " << i;
            EXPECT_DOUBLE_EQ(day.aBoxes[i].right, c.leftRight[i].second) << c.what << " " << i;
            // Nothing in these cases is crowded, so every box stays spread, none is folded, and no
            // overflow mark is made.
            EXPECT_TRUE(day.aSpread[i]) << c.what;
            EXPECT_FALSE(day.aFolded[i]) << c.what;
        }
        EXPECT_TRUE(day.aMarks.empty()) << c.what;
    }
}

// FitColumns sets each shown box's width and how many boxes fit. For example, 9 equal items in 300
// pixels show 7, and the other 2 go to a single mark.
TEST(OverlapLayout, ACrowdedGroupFoldsWhatIsNotReadable) {
    struct Case {
        int items;
        double column;
        int shown;  // boxes drawn; the rest go to one mark
    };
    for (const Case& c : std::vector<Case>{
             {2, 300, 2}, {8, 300, 8}, {9, 300, 7}, {30, 300, 7}, {3, 80, 1}, {2, 50, 1}}) {
        // All the times are the same, so every item falls into one group.
        std::vector<std::pair<int, int>> times(c.items, {900, 1000});
        const auto items = Day(times);
        const TSpreadDay day =
            SpreadDay(Spread(items, GroupDay(items, 51, c.column, 0)), 51, c.column, kRow);
        const TColumnFit fit = FitColumns(c.items, c.column);
        int shown = 0;
        for (size_t i = 0; i < day.aBoxes.size(); ++i) {
            if (day.aFolded[i]) continue;
            ++shown;
            EXPECT_NEAR(day.aBoxes[i].right - day.aBoxes[i].left, fit.nWidth, 1e-9);
        }
        EXPECT_EQ(shown, c.shown) << c.items << " in " << c.column;
        if (shown == c.items) {
            EXPECT_TRUE(day.aMarks.empty());
            continue;
        }
        ASSERT_EQ(day.aMarks.size(), 1u);
        const TOverlapMark& mark = day.aMarks.front();
        // The mark collects exactly the items whose boxes are folded.
        EXPECT_EQ(int(mark.aItems.size()), c.items - shown);
        // From the last shown box to the column's right edge, one row high.
        EXPECT_DOUBLE_EQ(mark.aBox.left, 50 + shown * fit.nWidth);
        EXPECT_DOUBLE_EQ(mark.aBox.right, 49 + c.column);
        EXPECT_DOUBLE_EQ(mark.aBox.bottom - mark.aBox.top, kRow);
    }
}

TEST(MonthCellLayout, BoxesLinesAndHiddenCounts) {
    struct Case {
        const char* what;
        bool compact;
        double height;
        size_t items;
        int hidden;
    };
    const std::vector<Case> cases{
        {"86 high: three boxes end inside", false, 86, 3, 0},
        {"a pixel lower: the third hidden", false, 85, 3, 1},
        {"86 high, five: two hidden", false, 86, 5, 2},
        {"a tall cell holds them all", false, 150, 5, 0},
        {"compact lines of a 13-pixel font", true, 84, 5, 2},
        {"compact and short", true, 60, 5, 3},
        {"no items", false, 86, 0, 0},
    };
    // Only the height changes from case to case. Top 101, left 123 and width 99 stay fixed.
    const TCellRect cell{101, 123, 99, 0};
    for (const Case& c : cases) {
        TCellRect at = cell;
        at.height = c.height;
        // The 13 is the font size that the compact case names. The same lines are used for each
        // height.
        const TCellLines lines = CellLines(c.compact, 13, 20, 20);
        const TCellPlaces places = PlaceInCell(at, c.items, lines);
        EXPECT_EQ(places.nHidden, c.hidden) << c.what;
        ASSERT_EQ(places.aPlaces.size(), c.items) << c.what;
        for (size_t i = 0; i < c.items; ++i) {
            const TCellRect& r = places.aPlaces[i];
            // Each box sits nFirst + 2 below the cell's top, and each following box is nStep
            // further down.
            EXPECT_DOUBLE_EQ(r.top, at.top + lines.nFirst + 2 + i * lines.nStep) << c.what;
            EXPECT_DOUBLE_EQ(r.left, at.left + (c.compact ? 2 : 10)) << c.what;
            EXPECT_DOUBLE_EQ(r.width, at.width - (c.compact ? 4 : 20)) << c.what;
            // Shown exactly when the box ends inside the cell.
            EXPECT_EQ(places.aShown[i], r.Bottom() <= at.Bottom()) << c.what << " " << i;
        }
    }
    // The boxes of a roomy cell: 22 pixels apart below the day strip.
    const TCellPlaces roomy = PlaceInCell({61, 23, 99, 86}, 2, CellLines(false, 13, 20, 20));
    // Traced: top 61 + 22 = 83, then 83 + 22 = 105; left 23 + 10 = 33; width 99 - 20 = 79; height
    // 20. Both boxes end well above the cell's bottom at 147.
    EXPECT_EQ(roomy.aPlaces[0], (TCellRect{83, 33, 79, 20}));
    EXPECT_EQ(roomy.aPlaces[1], (TCellRect{105, 33, 79, 20}));
}

TEST(MonthCellLayout, CompactBelowTheSizesThatHoldTwoBoxes) {
    // The cell is compact as soon as it is narrower than 80 or lower than 88. Meeting both sizes
    // exactly keeps it roomy.
    EXPECT_FALSE(IsCompactCell(100, 88));
    EXPECT_TRUE(IsCompactCell(79, 88));
    EXPECT_TRUE(IsCompactCell(100, 87));
    EXPECT_FALSE(IsCompactCell(80, 88));
}

TEST(MonthCellLayout, MoreLabelFoldsToTheCountWhereTheWordsDoNotFit) {
    auto width = [](const std::string& s) { return int(s.size()) * 6; };
    struct Case {
        int hidden, room;
        std::string text;
    };
    for (const Case& c : std::vector<Case>{{0, 100, ""},
                                           {1, 100, "+1 more"},
                                           {1, 42, "+1 more"},
                                           {1, 41, "+1"},
                                           {12, 48, "+12 more"},
                                           {12, 10, "+12"}})
        EXPECT_EQ(MoreLabel(c.hidden, c.room, width), c.text) << c.hidden << " " << c.room;
    // With an empty measuring function and no room, only the count is given.
    EXPECT_EQ(MoreLabel(3, 0, {}), "+3");  // without a font: the count

    // At the right of the strip, 20 pixels at least, never left of the cell.
    const TCellRect cell{61, 23, 99, 86};
    // The right edge stays at 120. The left edge is 120 minus the larger of the text width and 20,
    // but never less than the cell's left of 23. So 50 gives 70, 0 gives 100, and 500 is held at
    // 23.
    EXPECT_EQ(MoreLabelBox(cell, 50, 20), (TBox{61, 70, 80, 120}));
    EXPECT_EQ(MoreLabelBox(cell, 0, 20), (TBox{61, 100, 80, 120}));
    EXPECT_EQ(MoreLabelBox(cell, 500, 20), (TBox{61, 23, 80, 120}));
}
