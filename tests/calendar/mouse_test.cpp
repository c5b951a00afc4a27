// The control driven by mouse events: selections, arrows, header clicks,
// right-button requests and the callbacks with their arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

// Day view of 2012-09-05 from 02:00, 30-minute rows, 700 x 960.
struct DayMouse : ::testing::Test {
    Cal cal{700, 960};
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

// A request without dates and times: the owner offers nothing about an appointment.
const Range kNothing{0, 0, nullptr, Date(), Date(), 0, 0};
Range Bare(Range r) {
    r.nRow = r.nCol = 0;
    r.view = nullptr;
    return r;
}

// "New appointment" is offered only for a range of the days shown, under the
// pointer; anywhere else the request carries no range.
TEST_F(DayMouse, ARightClickOffersOnlyTheRangeUnderThePointer) {
    struct Case {
        const char* what;
        std::function<void()> before;
        int y;
        Range expected;
    };
    const Range range{0, 0, nullptr, kWed, kWed, 300, 400};
    auto drag = [&] {  // rows 3 and 4: 03:00-04:00
        cal.Move(300, RowY(3));
        cal.Press(300, RowY(3));
        cal.Release(300, RowY(4));
    };
    const std::vector<Case> cases{
        {"before any range", [] {}, RowY(3), kNothing},
        {"on the range", drag, RowY(4), range},
        {"below the range", drag, RowY(8), kNothing},
        {"on the header of a part of the day", drag, 45, kNothing},
        {"after a step to the next day",
         [&] {
             drag();
             cal.Click(50, 25);
         },
         RowY(3), kNothing},
        {"after a step and back",
         [&] {
             drag();
             cal.Click(50, 25);
             cal.Click(25, 25);
         },
         RowY(3), kNothing},
        {"after a date change",
         [&] {
             drag();
             cal.m->SetDayView(kWed);
         },
         RowY(3), kNothing},
        {"after a slot change",
         [&] {
             drag();
             cal.day()->SetInterval(60);
         },
         RowY(3), kNothing},
        {"on the whole day's header", [&] { cal.Click(300, 45); }, 45,
         Range{0, 0, nullptr, kWed, kWed, 200, 2000}},
    };
    for (const Case& c : cases) {
        cal.ShowDay(kWed);
        calls.requested.clear();
        c.before();
        cal.Move(300, c.y);
        cal.Release(300, c.y, Qt::RightButton);
        ASSERT_EQ(calls.requested.size(), 1u) << c.what;
        EXPECT_EQ(Bare(calls.requested[0]), c.expected) << c.what;
        EXPECT_EQ(calls.requested[0].view, cal.day()) << c.what;
    }
}

// A drag that leaves the grid stops at its edge rows; neither the selection,
// the callbacks nor the menu's range ever reach outside 00:00-24:00 or end
// before they start.
TEST(DragLeavingTheGrid, RangesStayInsideTheGrid) {
    struct Case {
        const char* what;
        bool week;
        int minutes, windowHeight, scroll;
        int pressRow;    // grid row pressed
        int toX, toY;    // where the pointer goes and the button is released
        int start, end;  // the range handed out
    };
    const int belowLast = 60 + 24 * 24 + 10;  // just under the 24th hourly row
    const std::vector<Case> cases{
        {"scrolled week, far below the window", true, 30, 600, 9999, 45, 300, 900, 2200, 2400},
        {"scrolled week, into the labels below", true, 30, 600, 9999, 45, 20, 700, 2200, 2400},
        {"hourly week, far below", true, 60, 700, 0, 23, 300, 2000, 2200, 2400},
        {"hourly week, onto a 25th hour", true, 60, 700, 0, 24, 300, belowLast, 2300, 2400},
        {"day, into the labels below the grid", false, 30, 960, 0, 30, 20, 950, 1630, 2000},
        {"day, below the grid", false, 30, 960, 0, 30, 300, 950, 1630, 2000},
        {"day, above the window", false, 30, 960, 0, 5, 300, -300, 200, 430},
        {"day, into the labels above the grid", false, 30, 960, 0, 5, 20, 10, 200, 430},
        {"day, out to the left", false, 30, 960, 0, 5, -50, RowY(7), 400, 530},
        {"week, out to the right", true, 30, 700, 0, 5, 2000, RowY(7), 200, 330},
    };
    for (const Case& c : cases) {
        Cal cal(700, c.windowHeight);
        Calls calls;
        TMirel* v = c.week ? static_cast<TMirel*>(cal.week()) : cal.day();
        calls.Wire(v);
        if (c.week)
            cal.ShowWeek(kWed, 0, 25, c.minutes);
        else
            cal.ShowDay(kWed, 2, 19, c.minutes);
        v->VScrollSetPos(std::min(c.scroll, std::max(0, v->nVirtualHeight - c.windowHeight)));
        const int x = c.week ? 50 + 2 * 92 + 40 : 300;  // Wednesday
        const int y = 60 + (c.pressRow - 1) * 24 + 10 - v->nVirtualTop;
        ASSERT_GT(y, 60) << c.what;
        cal.Move(x, y);
        cal.Press(x, y);
        cal.Mouse(QEvent::MouseMove, c.toX, c.toY);
        cal.Shot();
        cal.Release(c.toX, c.toY);
        for (const TCell& cell : v->aSelectedRow) {
            EXPECT_GE(cell[0], 1) << c.what;
            EXPECT_LE(cell[0], v->nRowCount) << c.what;
        }
        for (const Range& r : calls.selected) {
            EXPECT_EQ(r.start, c.start) << c.what;
            EXPECT_EQ(r.end, c.end) << c.what;
            EXPECT_TRUE(r.first >= v->dStart && r.last <= v->dEnd) << c.what;
        }
        // The menu's range, right-clicked on its first row.
        const int ry = 60 + (v->aSelectedRow.front()[0] - 1) * 24 + 10 - v->nVirtualTop;
        cal.Move(x, ry);
        cal.Release(x, ry, Qt::RightButton);
        ASSERT_EQ(calls.requested.size(), 1u) << c.what;
        EXPECT_EQ(calls.requested[0].start, c.start) << c.what;
        EXPECT_EQ(calls.requested[0].end, c.end) << c.what;
        EXPECT_EQ(calls.requested[0].first, kWed) << c.what;
    }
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
    // Over another, unselected item: it becomes the selection and is requested.
    cal.Move(300, RowY(25));
    cal.Release(300, RowY(25), Qt::RightButton);
    ASSERT_EQ(calls.requested.size(), 2u);
    EXPECT_EQ(calls.requested[1].start, 1400);
    ASSERT_TRUE(cal.m->oCalInfoSelected);
    EXPECT_EQ(cal.m->oCalInfoSelected->nIdx, 8);
    // Over empty space: nothing about an appointment.
    cal.Move(300, RowY(3));
    cal.Release(300, RowY(3), Qt::RightButton);
    EXPECT_EQ(Bare(calls.requested.back()), kNothing);
    // A press on an empty cell drops the selection; the range request is back.
    cal.Click(300, RowY(30));
    EXPECT_EQ(cal.m->oCalInfoSelected, nullptr);
    cal.Release(300, RowY(30), Qt::RightButton);
    ASSERT_EQ(calls.requested.size(), 4u);
    EXPECT_EQ(calls.requested[3].start, 1630);
}

// A click on the day's header selects the day instead of the item: the item
// is no longer marked, until a right click over it selects it again.
TEST_F(DayMouse, AHeaderClickUnselectsTheItem) {
    cal.Load(900, 1000, kWed, "a", 7);
    cal.day()->BuildDates();
    const TCalInfoRef item = cal.m->hCalInfo.begin()->second;
    cal.Click(300, 400);
    ASSERT_EQ(cal.m->oCalInfoSelected, item);
    cal.Click(300, 45);
    EXPECT_EQ(cal.m->oCalInfoSelected, nullptr);
    EXPECT_FALSE(item->lSelected);
    cal.Move(300, 400);
    cal.Release(300, 400, Qt::RightButton);
    ASSERT_EQ(calls.requested.size(), 1u);
    EXPECT_EQ(Bare(calls.requested[0]), (Range{0, 0, nullptr, kWed, kWed, 900, 1000}));
    EXPECT_EQ(cal.m->oCalInfoSelected, item);
    // A click in the label column keeps the item selected and marked.
    cal.Click(300, 400);
    cal.Click(20, 400);
    EXPECT_EQ(cal.m->oCalInfoSelected, item);
    EXPECT_TRUE(item->lSelected);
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
    cal.Click(ColX(1), RowY(1));                      // an earlier anchor
    cal.Click(ColX(3), 45);                           // Wednesday's header cell
    ASSERT_EQ(cal.week()->aSelectedRow.size(), 22u);  // 08:00 to 19:00
    EXPECT_EQ(cal.week()->aSelectedRow.front(), (TCell{1, 3}));
    EXPECT_EQ(cal.week()->aSelectedRow.back(), (TCell{22, 3}));
    cal.Release(ColX(3), 45, Qt::RightButton);
    ASSERT_EQ(calls.requested.size(), 1u);
    EXPECT_EQ(calls.requested[0].first, kWed);
    EXPECT_EQ(calls.requested[0].last, kWed);
    EXPECT_EQ(calls.requested[0].start, 800);
    EXPECT_EQ(calls.requested[0].end, 1900);
}

// Below about 400 pixels the columns are narrower than the label column: the
// corner above the labels must not count as a day before the week.
TEST(NarrowWeek, NoPointGivesADayOutsideTheWeek) {
    Cal cal(300, 700);
    Calls calls;
    calls.Wire(cal.week());
    cal.ShowWeek(kWed, 8, 18);
    ASSERT_LT(cal.week()->ColumnWidth(), 50);
    for (int x = -20; x <= 320; x += 3) {
        for (int y : {45, 59, 70, 300}) {
            const THit hit = cal.week()->HitTest(y, x);
            if (hit.nKind == kHitDayNames) {
                EXPECT_TRUE(hit.nValue >= 1 && hit.nValue <= 7) << x;
            }
            EXPECT_TRUE(cal.week()->nAtCol >= 0 && cal.week()->nAtCol <= 7) << x;
        }
    }
    cal.Click(5, 45);  // the blank corner
    cal.Release(5, 45, Qt::RightButton);
    for (const Range& r : calls.requested) {
        if (r.first.isEmpty()) continue;
        EXPECT_GE(r.first, cal.week()->dStart);
        EXPECT_LE(r.last, cal.week()->dEnd);
    }
    for (const TCell& cell : cal.week()->aSelectedRow) EXPECT_GE(cell[1], 1);
}

// A press on an item leaves no range anchor: the release reports the day
// under the pointer, never one before the week.
TEST_F(WeekMouse, AClickOnAnItemReportsItsOwnDay) {
    const Date tue = Date::fromYmd(2012, 9, 4);
    cal.Load(900, 1000, tue, "a", 7);
    cal.week()->BuildDates();
    cal.Click(ColX(2), RowY(3) + 24);
    ASSERT_NE(cal.m->oCalInfoSelected, nullptr);
    ASSERT_EQ(calls.selected.size(), 1u);
    EXPECT_EQ(calls.selected[0].first, tue);
    EXPECT_EQ(calls.selected[0].last, tue);
}

TEST_F(WeekMouse, ArrowsStepWeeks) {
    cal.Click(50, 25);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"next 09/12/2012", "select week"}));
    EXPECT_EQ(cal.week()->dStart, Date::fromYmd(2012, 9, 10));
    EXPECT_EQ(cal.week()->dDateSelected, kWed + 7);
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

// Stepping fast: a double click on an arrow steps once per click and opens no day.
TEST_F(MonthMouse, ADoubleClickOnAnArrowStepsTwice) {
    cal.Click(50, 25);
    cal.DoubleClick(50, 25);
    cal.Release(50, 25);
    EXPECT_EQ(cal.m->oView, cal.month());
    EXPECT_EQ(cal.month()->dStart, Date::fromYmd(2012, 10, 29));  // November 2012
    cal.Click(25, 25);
    cal.DoubleClick(25, 25);
    cal.Release(25, 25);
    EXPECT_EQ(cal.m->oView, cal.month());
    EXPECT_EQ(cal.month()->dDate.month(), 9u);
}

TEST_F(MonthMouse, ArrowsAndTheWheelStepMonthsAndARightClickBesideBoxesOffersTheDay) {
    cal.Click(50, 25);
    EXPECT_EQ(calls.log.back(), "next 10/01/2012");
    EXPECT_EQ(cal.month()->dStart, Date::fromYmd(2012, 10, 1));
    cal.Click(25, 25);
    EXPECT_EQ(calls.log.back(), "prev 09/01/2012");
    calls.log.clear();
    cal.Click(300, 300, Qt::RightButton);  // beside the boxes: a new one on that day
    EXPECT_TRUE(calls.log.empty());
    ASSERT_EQ(calls.requested.size(), 1u);
    EXPECT_EQ(calls.requested[0].start, 800);
    EXPECT_EQ(calls.requested[0].end, 900);
    cal.Wheel(-120);
    EXPECT_EQ(calls.log, std::vector<std::string>{"next 10/01/2012"});
    EXPECT_EQ(cal.m->oView, cal.month());
}

}  // namespace
