// The control driven by mouse events: selections, arrows, header clicks,
// right-button requests and the callbacks with their arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cal_fixture.h"

namespace {

const Date kWed = Date::fromYmd(2012, 9, 5);

struct Range {
    int nRow, nCol;
    TMirel* view;
    Date first, last;
    int start, end;
    bool operator==(const Range&) const = default;
};

struct Calls {
    std::vector<Range> selected, requested;
    std::vector<std::string> log;
    void Wire(TMirel* v) {
        v->bSelected = [this](int r, int c, TMirel* w, Date a, Date b, int s, int e) {
            selected.push_back({r, c, w, a, b, s, e});
            log.push_back("selected " + a.toText());
        };
        v->bRSelected = [this](int r, int c, TMirel* w, Date a, Date b, int s, int e) {
            requested.push_back({r, c, w, a, b, s, e});
        };
        v->bOnNext = [this](TMirel*, Date d) { log.push_back("next " + d.toText()); };
        v->bOnPrev = [this](TMirel*, Date d) { log.push_back("prev " + d.toText()); };
        v->bSelectView = [this](TMirel* n, TMirel*) {
            log.push_back(std::string("select ") + (n->IsKindOf("TWEEKVIEW")  ? "week"
                                                    : n->IsKindOf("TDAYVIEW") ? "day"
                                                                              : "month"));
        };
        v->bSelectedWeek = [this](TMirel*, int n, Date d) {
            log.push_back("week " + std::to_string(n) + " " + d.toText());
        };
    }
};

int RowY(int row) {
    return 60 + (row - 1) * 24 + 10;
}

// Day view of 2012-09-05 from 02:00, 30-minute rows, 700 x 900.
struct DayMouse : ::testing::Test {
    Cal cal{700, 900};
    Calls calls;
    void SetUp() override {
        calls.Wire(cal.day());
        cal.ShowDay(kWed);
        calls.log.clear();
    }
};

TEST_F(DayMouse, AClickOnAnEmptyCellSelectsThatSlot) {
    cal.Click(300, RowY(3));
    ASSERT_EQ(calls.selected.size(), 1u);
    EXPECT_EQ(calls.selected[0], (Range{RowY(3), 300, cal.day(), kWed, kWed, 300, 330}));
    EXPECT_EQ(cal.day()->aSelectedRow, (std::vector<TCell>{{3, 1}}));
}

TEST_F(DayMouse, ADragUpwardsSelectsFromTheUpperRowToTheEndOfTheLower) {
    cal.Move(300, RowY(10));
    cal.Press(300, RowY(10));
    cal.Mouse(QEvent::MouseMove, 300, RowY(4));
    cal.Shot();  // the repaint that follows the move
    cal.Release(300, RowY(4));
    ASSERT_EQ(calls.selected.size(), 1u);
    EXPECT_EQ(calls.selected[0].start, 330);
    EXPECT_EQ(calls.selected[0].end, 700);
    std::vector<TCell> rows;
    for (int r = 4; r <= 10; ++r) rows.push_back({r, 1});
    EXPECT_EQ(cal.day()->aSelectedRow, rows);
    cal.Shot();
    EXPECT_EQ(cal.day()->aSelectedRow, rows);  // kept after the release

    cal.Release(300, RowY(4), Qt::RightButton);
    ASSERT_EQ(calls.requested.size(), 1u);
    EXPECT_EQ(calls.requested[0], (Range{RowY(4), 300, cal.day(), kWed, kWed, 330, 700}));
}

// Moves come faster than repaints (and the system may merge them): the range
// ends at the release point whatever was painted last.
TEST_F(DayMouse, AReleaseBeforeTheRepaintKeepsTheWholeDraggedRange) {
    struct Case {
        std::vector<int> moves;
        int release, first, last;
    };
    for (const Case& c : {Case{{6, 9}, 9, 4, 9}, Case{{6}, 8, 4, 8}, Case{{2}, 1, 1, 4}}) {
        calls.selected.clear();
        calls.requested.clear();
        cal.Move(300, RowY(4));
        cal.Press(300, RowY(4));
        for (int row : c.moves) cal.Mouse(QEvent::MouseMove, 300, RowY(row));
        cal.Release(300, RowY(c.release));
        std::vector<TCell> rows;
        for (int r = c.first; r <= c.last; ++r) rows.push_back({r, 1});
        EXPECT_EQ(cal.day()->aSelectedRow, rows) << "released at row " << c.release;
        const int start = cal.day()->GetTimeFromRow(c.first);
        const int end = cal.day()->GetTimeFromRow(c.last + 1);
        ASSERT_EQ(calls.selected.size(), 1u);
        EXPECT_EQ(calls.selected[0].start, start);
        EXPECT_EQ(calls.selected[0].end, end);
        // The highlight and the menu's range agree with what was dragged.
        const QImage img = cal.Shot();
        EXPECT_EQ(Pixel(img, 300, RowY(c.last)), RGB(0, 0, 100));
        cal.Release(300, RowY(c.release), Qt::RightButton);
        ASSERT_EQ(calls.requested.size(), 1u);
        EXPECT_EQ(calls.requested[0].start, start);
        EXPECT_EQ(calls.requested[0].end, end);
    }
}

TEST_F(DayMouse, ARightClickBeforeAnyRangeFiresNothing) {
    cal.Release(300, RowY(3), Qt::RightButton);
    EXPECT_TRUE(calls.requested.empty());
}

TEST_F(DayMouse, RightClickOnTheSelectedItemRequestsTheItem) {
    cal.Load(900, 1000, kWed, "a", 7);
    cal.Load(1400, 1430, kWed, "b", 8);
    cal.day()->BuildDates();
    cal.Click(300, RowY(3));  // a range first
    cal.Click(300, 400);      // then the 09:00 item
    cal.Release(300, 400, Qt::RightButton);
    ASSERT_EQ(calls.requested.size(), 1u);
    EXPECT_EQ(calls.requested[0], (Range{400, 300, cal.day(), kWed, kWed, 900, 1000}));
    EXPECT_TRUE(cal.m->oCalInfoSelected->lSelected);
    // Over another, unselected item: nothing.
    cal.Move(300, RowY(25));
    cal.Release(300, RowY(25), Qt::RightButton);
    EXPECT_EQ(calls.requested.size(), 1u);
    // A press on an empty cell drops the selection; the range request is back.
    cal.Click(300, RowY(30));
    EXPECT_EQ(cal.m->oCalInfoSelected, nullptr);
    cal.Release(300, RowY(30), Qt::RightButton);
    ASSERT_EQ(calls.requested.size(), 2u);
    EXPECT_EQ(calls.requested[1].start, 1630);
}

TEST_F(DayMouse, ArrowsStepOnlyWhenReleasedOverThePressedArrow) {
    cal.Move(25, 25);
    cal.Press(25, 25);
    cal.Move(50, 25);
    cal.Release(50, 25);
    EXPECT_TRUE(calls.log.empty());
    EXPECT_EQ(cal.day()->dStart, kWed);
    cal.Click(25, 25);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"prev 09/04/2012", "select day"}));
    EXPECT_EQ(cal.day()->dStart, kWed - 1);
    calls.log.clear();
    cal.Click(50, 25);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"next 09/05/2012", "select day"}));
    cal.DoubleClick(300, RowY(3));
    EXPECT_EQ(cal.m->oView, cal.day());
}

// Week of 3-9 September 2012, 08:00-17:00 in 30-minute rows, columns of 92.
struct WeekMouse : ::testing::Test {
    Cal cal{700, 900};
    Calls calls;
    void SetUp() override {
        calls.Wire(cal.week());
        cal.ShowWeek(kWed, 8, 18);
        calls.log.clear();
    }
    static int ColX(int col) { return 50 + (col - 1) * 92 + 40; }
};

TEST_F(WeekMouse, ADragStaysInTheColumnWhereItBegan) {
    cal.Move(ColX(2), RowY(2));
    cal.Press(ColX(2), RowY(2));
    cal.Mouse(QEvent::MouseMove, ColX(4), RowY(5));
    cal.Shot();
    cal.Release(ColX(4), RowY(5));
    EXPECT_EQ(cal.week()->aSelectedRow, (std::vector<TCell>{{2, 2}, {3, 2}, {4, 2}, {5, 2}}));
    ASSERT_EQ(calls.selected.size(), 1u);
    EXPECT_EQ(calls.selected[0].first, Date::fromYmd(2012, 9, 4));
    EXPECT_EQ(calls.selected[0].last, Date::fromYmd(2012, 9, 6));
    EXPECT_EQ(calls.selected[0].start, 830);
    EXPECT_EQ(calls.selected[0].end, 1030);
}

TEST_F(WeekMouse, AHeaderClickSelectsTheWholeDay) {
    cal.Click(ColX(1), RowY(1));  // an earlier anchor
    cal.Click(ColX(3), 45);       // Wednesday's header cell
    ASSERT_EQ(cal.week()->aSelectedRow.size(), 18u);
    EXPECT_EQ(cal.week()->aSelectedRow.front(), (TCell{1, 3}));
    EXPECT_EQ(cal.week()->aSelectedRow.back(), (TCell{18, 3}));
    cal.Release(ColX(3), 45, Qt::RightButton);
    ASSERT_EQ(calls.requested.size(), 1u);
    EXPECT_EQ(calls.requested[0].first, kWed);
    EXPECT_EQ(calls.requested[0].start, 800);
    EXPECT_EQ(calls.requested[0].end, 1700);
}

TEST_F(WeekMouse, ArrowsStepWeeks) {
    cal.Click(50, 25);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"next 09/09/2012", "select week"}));
    EXPECT_EQ(cal.week()->dStart, Date::fromYmd(2012, 9, 10));
}

// September 2012 with Monday first; the last row is 4 pixels higher.
struct MonthMouse : ::testing::Test {
    Cal cal{731, 508};
    Calls calls;
    void SetUp() override {
        calls.Wire(cal.month());
        calls.Wire(cal.week());
        cal.month()->SetDate(Date::fromYmd(2012, 9, 6));
        cal.month()->BuildDates();
    }
};

TEST_F(MonthMouse, AClickOnADaySelectsIt) {
    cal.Click(22 + 2 * 100 + 50, 60 + 2 * 88 + 50);  // row 3, column 3: Sep 12
    ASSERT_EQ(calls.selected.size(), 1u);
    EXPECT_EQ(calls.selected[0].first, Date::fromYmd(2012, 9, 12));
    EXPECT_EQ(calls.selected[0].view, cal.month());
    EXPECT_EQ(cal.month()->dDateSelected, Date::fromYmd(2012, 9, 12));
    EXPECT_EQ(cal.month()->aDateSelected, (TCell{3, 3}));
    cal.Click(40, 80);  // Aug 27, shaded: selected, the grid stays
    EXPECT_EQ(calls.selected[1].first, Date::fromYmd(2012, 8, 27));
    EXPECT_EQ(cal.month()->dStart, Date::fromYmd(2012, 8, 27));
    cal.Click(700, 60 + 4 * 88 + 89);  // the heightened part of the last row
    EXPECT_EQ(calls.selected[2].first, Date::fromYmd(2012, 9, 30));
}

TEST_F(MonthMouse, AWeekLabelOpensThatWeek) {
    cal.Click(10, 60 + 2 * 88 + 50);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"select week", "week 3 09/10/2012"}));
    EXPECT_EQ(cal.m->oView, cal.week());
    EXPECT_EQ(cal.week()->dStart, Date::fromYmd(2012, 9, 10));
    EXPECT_EQ(cal.week()->dEnd, Date::fromYmd(2012, 9, 16));
}

TEST_F(MonthMouse, ADoubleClickOpensTheDay) {
    const int x = 22 + 3 * 100 + 50, y = 60 + 88 + 50;  // Sep 6
    cal.Click(x, y);
    cal.DoubleClick(x, y);
    EXPECT_EQ(cal.m->oView, cal.day());
    EXPECT_EQ(cal.day()->dStart, Date::fromYmd(2012, 9, 6));
}

TEST_F(MonthMouse, ArrowsStepMonthsAndTheRestDoesNothing) {
    cal.Click(50, 25);
    EXPECT_EQ(calls.log.back(), "next 10/01/2012");
    EXPECT_EQ(cal.month()->dStart, Date::fromYmd(2012, 10, 1));
    cal.Click(25, 25);
    EXPECT_EQ(calls.log.back(), "prev 09/01/2012");
    calls.log.clear();
    cal.Click(300, 300, Qt::RightButton);
    cal.Wheel(-120);
    EXPECT_TRUE(calls.log.empty());
    EXPECT_TRUE(calls.requested.empty());
    EXPECT_EQ(cal.m->oView, cal.month());
}

}  // namespace
