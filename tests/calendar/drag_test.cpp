// Moving and resizing appointments with the mouse in the week view: the
// callback's arguments, the outline, Escape, the window's edges, a refused save.
#include <gtest/gtest.h>

#include <vector>

#include "cal_fixture.h"

namespace {

// Monday of the shown week; kWed is two days later and is the column every case presses in.
const Date kMon = Date::fromYmd(2012, 9, 3);
const Date kWed = kMon + 2;
// Colour of the drag outline, compared pixel by pixel with the window's screenshot.
const int kOutline = RGB(235, 137, 0);

// One call of bOnMove: the day and the new start and end as hhmm, e.g. 930 for 9:30. The defaulted
// == lets EXPECT_EQ compare whole records.
struct Moved {
    Date day;
    int start, end;
    bool operator==(const Moved&) const = default;
};

// Week of 2012-09-03 from 00:00, 30-minute rows, 700 x 960 (the grid scrolls).
struct Drag : ::testing::Test {
    Cal cal{700, 960};
    std::vector<Moved> moves;
    // bOnMove returns this, so setting it to false makes every save in the test refused.
    bool accept = true;
    // Counts bDragEnded calls, so a test can tell an ended drag from a plain click.
    int ended = 0;

    void SetUp() override {
        cal.week()->bOnMove = [this](TMirel*, const TCalInfoRef&, Date d, int s, int e) {
            moves.push_back({d, s, e});
            return accept;
        };
        cal.m->bDragEnded = [this] { ++ended; };
        cal.ShowWeek(kWed);
    }
    // Loads one "Dentist" appointment with index 7 and lays it out with BuildDates. It returns the
    // last entry in hCalInfo's iteration order, so it assumes the new item sorts last.
    TCalInfoRef Item(int start, int end, Date day = kWed) {
        cal.Load(start, end, day, "Dentist", 7);
        cal.week()->BuildDates();
        return cal.m->hCalInfo.rbegin()->second;
    }
    // Middle of the column of `day`, at the height of `time`.
    QPoint At(Date day, int time) const {
        // p[0] is the y of the time's row and p[1] the column's left x. The point is taken
        // mid-column at the row's top edge, not its middle.
        const TPoint p = cal.week()->GetCoorFromTime(time, day);
        return QPoint(int(p[1] + cal.week()->ColumnWidth() / 2), int(p[0]));
    }
    void Press(QPoint p) { cal.Press(p.x(), p.y()); }
    void MoveTo(QPoint p) { cal.Move(p.x(), p.y()); }
    void Release(QPoint p) { cal.Release(p.x(), p.y()); }
};

TEST_F(Drag, MovesAndResizesSnapToSlotsAndStayInsideTheDay) {
    struct Case {
        const char* what;
        int start, end;
        bool bottomEdge;  // pressed on the bottom edge: a resize
        int scroll;       // grid offset before the press
        Date toDay;       // where the pointer goes (x)
        int toTime;       // and its height (y); -1: the title band above the grid
        Moved expected;
    };
    const std::vector<Case> cases = {
        {"to another day and time", 200, 300, false, 0, kWed + 2, 415, {kWed + 2, 400, 500}},
        {"snaps the start and keeps the length", 210, 320, false, 0, kWed, 515, {kWed, 500, 610}},
        {"above the grid stops at its first row", 200, 300, false, 0, kWed, -1, {kWed, 0, 100}},
        {"past midnight stops at its end", 2100, 2230, false, 250, kWed, 2315, {kWed, 2230, 2400}},
        {"bottom edge to the row's end", 200, 300, true, 0, kWed + 3, 515, {kWed, 200, 530}},
        {"bottom edge above the start keeps a slot", 200, 300, true, 0, kWed, 15, {kWed, 200, 230}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty control and an empty call log, so the single-call check
        // below holds per case.
        cal.m->Reset();
        moves.clear();
        const TCalInfoRef item = Item(c.start, c.end);
        // The scroll comes before the press. With an offset of 250, the 21:00–22:30 item is in
        // sight in the 960-pixel window.
        cal.week()->VScrollSetPos(c.scroll);
        // A resize presses 2 pixels above the box's bottom. A move presses 12 pixels below the
        // start row's top, inside the box. Either way the drop snaps the moving edge to a row.
        const QPoint press = c.bottomEdge ? QPoint(At(kWed, c.start).x(), int(item->nBottom()) - 2)
                                          : At(kWed, c.start) + QPoint(0, 12);
        // For toTime -1 the pointer goes to y 30, which is above the grid's first row. The drop
        // clamps to 0:00, so 200–300 becomes 0–100.
        QPoint to = c.toTime < 0 ? QPoint(At(c.toDay, 0).x(), 30) : At(c.toDay, c.toTime);
        Press(press);
        MoveTo(to);
        EXPECT_TRUE(cal.m->IsDragging());
        Release(to);
        EXPECT_FALSE(cal.m->IsDragging());
        // One drag gives exactly one bOnMove call. For example, 210–320 dropped at 515 snaps to
        // 500 and keeps its 1:10 length, giving 500–610.
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0], c.expected);
        // Saved: the item is there now, and its box with it.
        EXPECT_EQ((Moved{item->dStart, item->nStart, item->nEnd}), c.expected);
        // The box's top never goes above y 60. It is clamped there when the new start row is
        // scrolled above that line.
        EXPECT_EQ(item->nTop(), std::max<double>(60, cal.week()->GetCoorFromTime(
                                                         c.expected.start, c.expected.day)[0]));
    }
}

TEST_F(Drag, OutlineFollowsThePointerAndEscapeCancels) {
    const TCalInfoRef item = Item(200, 300);
    Press(At(kWed, 215));
    MoveTo(At(kWed + 2, 415));
    const QImage img = cal.Shot();
    // Row 1, column 5 is the Friday cell. Its left edge plus one pixel lies inside the outline
    // drawn for the drop on kWed + 2.
    const TBox cell = cal.week()->GetCoorFromPos(1, 5);
    const int y = int(cal.week()->GetCoorFromTime(430, kWed + 2)[0]);
    EXPECT_EQ(Pixel(img, int(cell.left) + 1, y), kOutline);
    // The outline spans 400–500. Three 24-pixel rows below the 4:30 line is 6:00, already past the
    // outline's end.
    EXPECT_NE(Pixel(cal.Shot(), int(cell.left) + 1, y + 3 * 24), kOutline);  // not past its end

    cal.Key(Qt::Key_Escape);
    EXPECT_FALSE(cal.m->IsDragging());
    EXPECT_NE(Pixel(cal.Shot(), int(cell.left) + 1, y), kOutline);
    // After Escape the button is still held, but moving no longer restarts a drag.
    MoveTo(At(kWed + 3, 615));  // the button is still down: nothing follows it
    Release(At(kWed + 3, 615));
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ((Moved{item->dStart, item->nStart, item->nEnd}), (Moved{kWed, 200, 300}));
    // Escape still ends the drag, so bDragEnded fires once even though nothing was saved.
    EXPECT_EQ(ended, 1);
}

TEST_F(Drag, ReleasedOutsideTheWindowChangesNothing) {
    // Points below, left of and right of the 700 x 960 window.
    for (const QPoint out : {QPoint(350, 2000), QPoint(-40, 300), QPoint(900, 300)}) {
        SCOPED_TRACE(out.x());
        const TCalInfoRef item = Item(200, 300);
        const double top = item->nTop();
        Press(At(kWed, 215));
        MoveTo(out);
        const TBox cell = cal.week()->GetCoorFromPos(1, 3);
        EXPECT_NE(Pixel(cal.Shot(), int(cell.left) + 1, int(top) + 60), kOutline);
        Release(out);
        EXPECT_TRUE(moves.empty());
        EXPECT_EQ(item->nStart, 200);
        EXPECT_EQ(item->nTop(), top);
        // Each pass loads a new item, so the control is emptied before the next pass.
        cal.m->Reset();
    }
}

TEST_F(Drag, RefusedSaveLeavesTheItemWhereItWas) {
    // The callback is still called once, but its false return must leave the item's times, box and
    // hit test unchanged.
    accept = false;
    const TCalInfoRef item = Item(200, 300);
    const double top = item->nTop();
    Press(At(kWed, 215));
    MoveTo(At(kWed + 1, 815));
    Release(At(kWed + 1, 815));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ((Moved{item->dStart, item->nStart, item->nEnd}), (Moved{kWed, 200, 300}));
    EXPECT_EQ(item->nTop(), top);
    EXPECT_EQ(cal.week()->GetInfoFromCoors(top + 10, At(kWed, 200).x(), kWed), item);
}

// The owner reloads from inside the callback (the row was deleted meanwhile).
TEST_F(Drag, AReloadDuringTheSaveKeepsTheReloadedItems) {
    const TCalInfoRef item = Item(200, 300);
    // This callback empties the control and loads another item before returning. The release must
    // not touch the dragged item, which no longer exists.
    cal.week()->bOnMove = [this](TMirel*, const TCalInfoRef&, Date, int, int) {
        cal.m->Reset();
        cal.Load(900, 1000, kWed, "other", 8);
        return false;
    };
    Press(At(kWed, 215));
    MoveTo(At(kWed, 615));
    Release(At(kWed, 615));
    ASSERT_EQ(cal.m->hCalInfo.size(), 1u);
    const TCalInfoRef other = cal.m->hCalInfo.begin()->second;
    EXPECT_EQ(other->nIdx, 8);
    // The reloaded item must be laid out, so hit testing at 9:15 finds it.
    EXPECT_TRUE(other->lCreated);  // laid out
    EXPECT_EQ(cal.week()->GetInfoFromCoors(At(kWed, 915).y(), At(kWed, 915).x(), kWed), other);
}

TEST_F(Drag, ThePointerAtTheBottomEdgeScrollsTheGrid) {
    Item(200, 300);
    Press(At(kWed, 215));
    // y 955 lies within the window's last 5 pixels. Each move there scrolls the grid by one
    // 24-pixel row.
    const QPoint edge(At(kWed, 0).x(), 955);
    MoveTo(edge);
    EXPECT_EQ(cal.week()->nVirtualTop, 24);
    MoveTo(edge);
    EXPECT_EQ(cal.week()->nVirtualTop, 48);
    Release(edge);
    EXPECT_EQ(cal.week()->nVirtualTop, 48);  // the release itself does not scroll
    ASSERT_EQ(moves.size(), 1u);
    // Row 40 lies under the pointer now: 19:30.
    EXPECT_EQ(moves[0], (Moved{kWed, 1930, 2030}));
}

TEST_F(Drag, AClickWithoutMovementOnlySelects) {
    const TCalInfoRef item = Item(200, 300);
    const QPoint p = At(kWed, 215);
    Press(p);
    // A 2-pixel move stays below the drag threshold. The press only selects the item, and
    // bDragEnded is not called.
    MoveTo(p + QPoint(2, 2));
    Release(p + QPoint(2, 2));
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(cal.m->oCalInfoSelected, item);
    EXPECT_EQ(ended, 0);
    // Without the callback nothing is dragged.
    cal.week()->bOnMove = nullptr;
    Press(p);
    MoveTo(At(kWed, 815));
    EXPECT_FALSE(cal.m->IsDragging());
    Release(At(kWed, 815));
    EXPECT_EQ(item->nStart, 200);
}

}  // namespace
