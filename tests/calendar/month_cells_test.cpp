// Month cells at the window's smallest size, new appointments from a cell,
// and appointments dragged to another day.
#include <gtest/gtest.h>

#include <vector>

#include "cal_fixture.h"
#include "calendar/fit.h"

namespace {

const Date kWed = Date::fromYmd(2012, 9, 5);
const Date kTwelfth = Date::fromYmd(2012, 9, 12);

// Counts pixels whose red channel is below 100, taken as a sign of drawn text or lines. Only the
// inside of the box is scanned: the first row and column are skipped and the bottom and right
// edges are excluded, so the box's own frame is not counted. A box one pixel wide or high gives 0.
int DarkPixels(const QImage& img, const TBox& box) {
    int n = 0;
    for (int y = int(box.top) + 1; y < int(box.bottom); ++y)
        for (int x = int(box.left) + 1; x < int(box.right); ++x) n += qRed(img.pixel(x, y)) < 100;
    return n;
}

// The calendar's part of a 640 x 480 window beside the explorer panel.
TEST(SmallMonthCells, ListSubjectsInLinesAndCountTheRest) {
    Cal cal{359, 450};
    TMonthView* v = cal.month();
    v->SetDate(kWed);
    // Six half-hour appointments on the 12th, from 08:00-08:30 up to 13:00-13:30, with indexes 1
    // to 6.
    for (int i = 0; i < 6; ++i) cal.Load(800 + 100 * i, 830 + 100 * i, kTwelfth, "Meeting", i + 1);
    v->BuildDates();
    ASSERT_TRUE(v->Compact());
    const TCell at = v->GetPosFromDate(kTwelfth);
    const TCellRect cell = v->GetCoorFromPos(at[0], at[1]);  // {top, left, width, height}
    int shown = 0;
    // Taken once, after the layout, so every visible box is checked against the same painted
    // image.
    const QImage img = cal.Shot();
    for (const auto& [id, item] : cal.m->hCalInfo) {
        // Hidden boxes are not checked here; their number must match what HiddenCount reports
        // below.
        if (!item->lVisible) continue;
        ++shown;
        // Nearly the whole cell wide, one line high, with its subject in it.
        EXPECT_GE(item->nRight() - item->nLeft(), cell.width - 5);
        EXPECT_LE(item->nBottom() - item->nTop(), 20);
        EXPECT_GT(DarkPixels(img, {item->nTop(), item->nLeft(), item->nBottom(), item->nRight()}),
                  15)
            << item->nIdx;
        EXPECT_LE(item->nBottom(), cell.top + cell.height);
    }
    EXPECT_GE(shown, 2);  // boxes of 20 pixels would fit one
    EXPECT_EQ(v->HiddenCount(kTwelfth), 6 - shown);
    const std::string more = v->MoreText(at[0], at[1]);
    // The compact cell may use the short "+N" or the worded "+N more" form. Either is accepted, as
    // long as N is the number of hidden items.
    EXPECT_TRUE(more == "+" + std::to_string(6 - shown) ||
                more == "+" + std::to_string(6 - shown) + " more")
        << more;
    EXPECT_GT(DarkPixels(img, v->MoreBox(at[0], at[1])), 0);
}

TEST(SmallMonthCells, WideCellsSayMoreInWords) {
    Cal cal{1000, 600};
    TMonthView* v = cal.month();
    v->SetDate(kWed);
    for (int i = 0; i < 6; ++i) cal.Load(800 + 100 * i, 830 + 100 * i, kTwelfth, "Meeting", i + 1);
    v->BuildDates();
    // At 1000 x 600 the cells are not compact, so the label must be the worded form.
    EXPECT_FALSE(v->Compact());
    const TCell at = v->GetPosFromDate(kTwelfth);
    EXPECT_EQ(v->MoreText(at[0], at[1]), "+" + std::to_string(v->HiddenCount(kTwelfth)) + " more");
}

// Worked cases for the same day: 10:20 gives 11:00-12:00, and 06:00 gives 08:00-09:00. On any
// other day the slot is 08:00-09:00. Late in the day, both 22:30 and 23:59 give 23:00-24:00, so
// the slot never starts at 24:00.
TEST(NewFromTheMonth, TimesAreTheNextWorkingHourOnTodayAndEightElsewhere) {
    struct Case {
        int now;
        Date day;
        std::pair<int, int> want;
    };
    for (const Case& c : {Case{1020, kWed, {1100, 1200}}, Case{600, kWed, {800, 900}},
                          Case{1020, kWed + 1, {800, 900}}, Case{2230, kWed, {2300, 2400}},
                          Case{2359, kWed, {2300, 2400}}})
        EXPECT_EQ(NewAppointmentTimes(c.day, TNow{kWed, c.now}), c.want) << c.now;
}

// ------------------------------------------------------------------ drags

struct MonthDrag : ::testing::Test {
    // bOnMove records each request and returns accept, so a case can refuse the move. The ended
    // field counts bDragEnded calls.
    Cal cal;
    struct Moved {
        Date day;
        int start, end;
        bool operator==(const Moved&) const = default;
    };
    std::vector<Moved> moves;
    bool accept = true;
    int ended = 0;
    TCalInfoRef item;
    void SetUp() override {
        TMonthView* v = cal.month();
        v->bOnMove = [this](TMirel*, const TCalInfoRef&, Date d, int s, int e) {
            moves.push_back({d, s, e});
            return accept;
        };
        cal.m->bDragEnded = [this] { ++ended; };
        v->SetDate(kWed);
        // A single 09:30-10:45 appointment on the 12th with index 7. Its box is the one every drag
        // starts from.
        cal.Load(930, 1045, kTwelfth, "Dentist", 7);
        v->BuildDates();
        item = cal.m->hCalInfo.begin()->second;
    }
    QPoint Box() const {
        return QPoint(int(item->nLeft() + item->nRight()) / 2,
                      int(item->nTop() + item->nBottom()) / 2);
    }
    // A point at the horizontal middle of the date's cell, 8 pixels above its bottom edge.
    QPoint CellOf(Date d) const {
        const TCell p = cal.month()->GetPosFromDate(d);
        const TCellRect c = cal.month()->GetCoorFromPos(p[0], p[1]);
        return QPoint(int(c.left + c.width / 2), int(c.top + c.height) - 8);
    }
    // Presses at the box centre and moves 10 pixels away before going to the target, so the
    // pointer has moved before it reaches the target. The button is not released, so each test
    // chooses how the drag ends.
    void Drag(QPoint to) {
        cal.Press(Box().x(), Box().y());
        cal.Move(Box().x() + 10, Box().y() + 10);
        cal.Move(to.x(), to.y());
    }
};

TEST_F(MonthDrag, ABoxDroppedOnAnotherDayMovesThereKeepingItsTimes) {
    // Eight days after the 12th is the 20th, one row down and one column to the right.
    const Date to = kTwelfth + 8;
    Drag(CellOf(to));
    EXPECT_TRUE(cal.m->IsDragging());
    // The day it would go to is framed.
    const TCell p = cal.month()->GetPosFromDate(to);
    const TCellRect c = cal.month()->GetCoorFromPos(p[0], p[1]);
    EXPECT_EQ(Pixel(cal.Shot(), int(c.left) + 1, int(c.top + c.height / 2)), RGB(235, 137, 0));
    cal.Release(CellOf(to).x(), CellOf(to).y());
    EXPECT_EQ(moves, (std::vector<Moved>{{to, 930, 1045}}));
    EXPECT_EQ(item->dStart, to);
    // The box is laid out again inside the 20th's cell, a few pixels in from its top-left corner.
    EXPECT_EQ(cal.month()->GetPosition(int(item->nTop()) + 3, int(item->nLeft()) + 3), p);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(cal.m->IsDragging());
}

TEST_F(MonthDrag, ARefusedOrLeftOrCancelledDragChangesNothing) {
    struct Case {
        const char* what;
        QPoint to;
        bool escape;
        bool accept;
        size_t calls;
    };
    const QPoint other = CellOf(kTwelfth + 1);
    // The calls field is the expected number of bOnMove calls. Only a refused drop to another day
    // asks the owner at all. Drops on the title, the week label column, off to the right, below
    // the grid, after Escape, or back on the same day never call it.
    for (const Case& k :
         {Case{"refused", other, false, false, 1}, Case{"title", {300, 20}, false, true, 0},
          Case{"week label", {5, other.y()}, false, true, 0},
          Case{"outside", {720, other.y()}, false, true, 0},
          Case{"below", {other.x(), 640}, false, true, 0}, Case{"escape", other, true, true, 0},
          Case{"same day", CellOf(kTwelfth), false, true, 0}}) {
        SCOPED_TRACE(k.what);
        // The fixture is shared by all cases, so the recorded moves and the answer are reset for
        // each one. The item must still be on the 12th from the previous case.
        moves.clear();
        accept = k.accept;
        Drag(k.to);
        if (k.escape) cal.Key(Qt::Key_Escape);
        cal.Release(k.to.x(), k.to.y());
        EXPECT_EQ(moves.size(), k.calls);
        EXPECT_EQ(item->dStart, kTwelfth);
        // GetPosition takes y before x. The box centre must still fall in the 12th's cell.
        EXPECT_EQ(cal.month()->GetDateFromPos(cal.month()->GetPosition(Box().y(), Box().x())[0],
                                              cal.month()->GetPosition(Box().y(), Box().x())[1]),
                  kTwelfth);
        EXPECT_FALSE(cal.m->IsDragging());
    }
}

// Pressing and releasing without moving is a click, not a drag. No move is requested, no drag end
// is reported, the item becomes selected, and bSelected reports the item's day.
TEST_F(MonthDrag, AClickWithoutMovingSelectsAndPicksTheDay) {
    std::vector<Date> picked;
    cal.month()->bSelected = [&](int, int, TMirel*, Date d, Date, int, int) {
        picked.push_back(d);
    };
    cal.Click(Box().x(), Box().y());
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(cal.m->oCalInfoSelected, item);
    EXPECT_EQ(picked, std::vector<Date>{kTwelfth});
    EXPECT_EQ(ended, 0);
}

}  // namespace
