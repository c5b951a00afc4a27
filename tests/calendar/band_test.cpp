// Whole-day appointments in a band above the day and week grid, and the
// "+N" marks of crowded hours: the layout alone, then painted and clicked.
#include <gtest/gtest.h>

#include <QMenu>
#include <string>
#include <vector>

#include "cal_fixture.h"
#include "calendar/band_layout.h"
#include "calendar/fit.h"
#include "toolkit/modal_hook.h"

namespace {

// A fixed first day. LayoutBand below is given seven days from it, so kMon + k is column k.
const Date kMon = Date::fromYmd(2012, 9, 3);
const Date kWed = kMon + 2;

// One item whose first and last date are both d, with empty text. nIdx is set afterwards so the
// tests can tell rows apart.
TCalInfoRef Row(Date d, int start, int end, const std::string& subject, int idx) {
    auto item = std::make_shared<TCalInfo>(start, end, d, d, "", subject);
    item->nIdx = idx;
    return item;
}

// ------------------------------------------------------------- pure layout

TEST(BandLayout, RunsOfTheSameSubjectBecomeOneBarOnTheFirstFreeLane) {
    // Traced: Trip on the first three days (listed out of order) is bar 0 in lane 0. Holiday on
    // the second day meets it and goes to lane 1. Trip on day 4, after the empty day 3, is bar 2
    // in lane 0. The timed row, the row a week later and the 2359 row make no bar.
    const std::vector<TCalInfoRef> rows = {
        Row(kMon + 1, 0, 2400, "Trip", 2),    Row(kMon, 0, 2400, "Trip", 1),
        Row(kMon + 2, 0, 2400, "Trip", 3),    Row(kMon + 1, 0, 2400, "Holiday", 4),
        Row(kMon + 4, 0, 2400, "Trip", 5),     // a gap: a bar of its own
        Row(kMon + 1, 900, 1000, "Timed", 6),  // not a whole day
        Row(kMon + 7, 0, 2400, "Trip", 7),     // the week after
        Row(kMon + 3, 0, 2359, "Late", 8),     // ends before midnight
    };
    const std::vector<TBandBar> bars = LayoutBand(rows, kMon, 7);
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].nFirst, 0);
    EXPECT_EQ(bars[0].nSpan, 3);
    EXPECT_EQ(bars[0].nLane, 0);
    ASSERT_EQ(bars[0].aItems.size(), 3u);
    // The second day's row is idx 2, although it was listed before idx 1.
    EXPECT_EQ(bars[0].aItems[1]->nIdx, 2);  // one row per day, in day order
    EXPECT_EQ(bars[1].aItems[0]->cSubject, "Holiday");
    EXPECT_EQ(bars[1].nLane, 1);  // under the run it meets
    EXPECT_EQ(bars[2].nFirst, 4);
    EXPECT_EQ(bars[2].nLane, 0);
    EXPECT_EQ(BandLanes(bars), 2);
    EXPECT_EQ(BandHeightFor(0), 0);
    // No lanes give no band. Five lanes give the same height as kBandLinesShown lanes, so the band
    // stops growing there.
    EXPECT_EQ(BandHeightFor(5), BandHeightFor(kBandLinesShown));
}

TEST(ColumnFit, CrowdedGroupsKeepReadableBoxesAndAMark) {
    struct Case {
        int n;
        double width;
        TColumnFit want;
    };
    // Each case reads n boxes in `width` as {boxes shown, box width, mark}. Three in 300 share
    // evenly at 100 each. Thirty in 600 keep 16 boxes of 36 and set the mark. A lone box keeps all
    // 20, while two in 44 fall back to one box of 20 and the mark.
    for (const Case& c :
         {Case{1, 20, {1, 20, false}}, Case{3, 300, {3, 100, false}}, Case{2, 72, {2, 36, false}},
          Case{30, 600, {16, 36, true}}, Case{2, 44, {1, 20, true}}}) {
        const TColumnFit got = FitColumns(c.n, c.width);
        EXPECT_EQ(got.nShown, c.want.nShown) << c.n << " in " << c.width;
        EXPECT_DOUBLE_EQ(got.nWidth, c.want.nWidth) << c.n << " in " << c.width;
        EXPECT_EQ(got.lMore, c.want.lMore) << c.n << " in " << c.width;
    }
}

TEST(Elide, CutsWholeCharactersAndEndsInThreeDots) {
    // Width is measured in bytes, so each case's width is a byte budget.
    const auto bytes = [](const std::string& s) { return int(s.size()); };
    struct Case {
        const char* text;
        int width;
        const char* want;
    };
    // Six bytes give three letters and three dots. Three bytes give the dots alone, and two give
    // nothing. With the two-byte sequence, 5 bytes stop before it ("a...") and 6 bytes keep it
    // whole.
    for (const Case& c :
         {Case{"Meeting", 7, "Meeting"}, Case{"Meeting", 6, "Mee..."},
          Case{"Big meeting", 7, "Big..."}, Case{"Meeting", 3, "..."}, Case{"Meeting", 2, ""},
          Case{"a\xc3\xb1o nuevo", 5, "a..."}, Case{"a\xc3\xb1o nuevo", 6, "a\xc3\xb1..."}})
        EXPECT_EQ(ElideText(c.text, c.width, bytes), c.want) << c.text << " in " << c.width;
}

// ------------------------------------------------------ painted and clicked

struct Band : ::testing::Test {
    Cal cal{700, 960};
    // Day and both times reported by the views' open and right-select callbacks, in call order.
    std::vector<std::pair<Date, std::pair<int, int>>> opened, requested;
    void SetUp() override {
        for (TMirel* v : {static_cast<TMirel*>(cal.week()), static_cast<TMirel*>(cal.day())}) {
            v->bOnOpen = [this](int, int, TMirel*, Date d, Date, int s, int e) {
                opened.push_back({d, {s, e}});
            };
            v->bRSelected = [this](int, int, TMirel*, Date d, Date, int s, int e) {
                requested.push_back({d, {s, e}});
            };
        }
        cal.ShowWeek(kWed);
    }
    // Linear scan of the control's items by nIdx. Returns nullptr when no item has that idx.
    TCalInfoRef Find(int idx) {
        for (const auto& [id, item] : cal.m->hCalInfo)
            if (item->nIdx == idx) return item;
        return nullptr;
    }
    static QPoint Mid(const TCalInfo& item) {
        return QPoint(int(item.nLeft() + item.nRight()) / 2, int(item.nTop() + item.nBottom()) / 2);
    }
};

TEST_F(Band, AWholeDayLeavesTheTimedBoxesTheirWidthAndSitsAboveTheGrid) {
    TWeekView* v = cal.week();
    cal.Load(0, 2400, kWed, "Holiday", 1);
    cal.Load(900, 1000, kWed, "Dentist", 2);
    cal.Load(930, 1030, kWed, "Call", 3);
    v->BuildDates();
    const TCalInfoRef whole = Find(1), dentist = Find(2);
    ASSERT_EQ(v->nBandHeight, BandHeightFor(1));
    EXPECT_EQ(v->nTopMargin, 60 + v->nBandHeight);
    // Two boxes share the column, not three.
    EXPECT_NEAR(dentist->nRight() - dentist->nLeft(), v->ColumnWidth() / 2, 1);
    EXPECT_GE(whole->nTop(), v->BandTop());
    EXPECT_LT(whole->nBottom(), v->nTopMargin);
    // The 0-2400 item is not counted as an item outside the shown hours.
    EXPECT_EQ(v->OutsideText(kWed), "");  // not "+1 earlier"

    const QImage img = cal.Shot();
    const QPoint bar = Mid(*whole);
    EXPECT_NE(Pixel(img, bar.x(), bar.y()), RGB(255, 255, 255));           // the bar's fill
    // Five pixels above the band is the day-name row, not the band.
    EXPECT_EQ(v->HitTest(v->BandTop() - 5, bar.x()).nKind, kHitDayNames);  // the day names above it
    EXPECT_NE(Pixel(img, Mid(*dentist).x(), Mid(*dentist).y()), RGB(255, 255, 255));

    // Tooltip, selection, menu and opening as any other box.
    EXPECT_EQ(v->ItemAt(bar.y(), bar.x()), whole);
    cal.Click(bar.x(), bar.y());
    EXPECT_EQ(cal.m->oCalInfoSelected, whole);
    // Selection draws a black outline just inside the bar's left edge.
    EXPECT_EQ(Pixel(cal.Shot(), int(whole->nLeft()) + 1, bar.y()), 0);  // thick black outline
    cal.DoubleClick(bar.x(), bar.y());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (std::pair{kWed, std::pair{0, 2400}}));
    cal.Click(Mid(*dentist).x(), Mid(*dentist).y());
    // A right-click moves the selection from Dentist back to the bar, and it requests the
    // whole-day range.
    cal.Click(bar.x(), bar.y(), Qt::RightButton);
    EXPECT_EQ(cal.m->oCalInfoSelected, whole);
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0], (std::pair{kWed, std::pair{0, 2400}}));
}

TEST_F(Band, ARunIsOneBarWhoseDaysAreTheirOwnRows) {
    TWeekView* v = cal.week();
    for (int i = 0; i < 3; ++i) cal.Load(0, 2400, kMon + i, "Trip", i + 1);
    v->BuildDates();
    const TCalInfoRef mon = Find(1), tue = Find(2);
    const int y = Mid(*mon).y();
    // x of the line between the first and second columns: the label width plus one column width.
    const int between = v->nLeftLabelWidth + int(v->ColumnWidth());  // the Mon|Tue separator
    const QImage img = cal.Shot();
    EXPECT_NE(Pixel(img, between, y), v->nColorGrid);  // the bar runs over it
    EXPECT_NE(Pixel(img, between, y), RGB(255, 255, 255));
    // Below the band, the same x still shows the grid line.
    EXPECT_EQ(Pixel(img, between, v->nTopMargin + 100), v->nColorGrid);  // the grid keeps it
    // A press on Tuesday's part is about Tuesday's row.
    cal.Click(Mid(*tue).x(), y);
    EXPECT_EQ(cal.m->oCalInfoSelected, tue);
    // Beside the bars: a new whole-day appointment on that day.
    cal.Click(Mid(*tue).x() + 3 * int(v->ColumnWidth()), y);
    EXPECT_EQ(cal.m->oCalInfoSelected, nullptr);
    cal.DoubleClick(Mid(*tue).x() + 3 * int(v->ColumnWidth()), y);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], (std::pair{kMon + 4, std::pair{0, 2400}}));
    // Without whole days the band is gone again.
    cal.m->Reset();
    v->BuildDates();
    EXPECT_EQ(v->nBandHeight, 0);
    EXPECT_EQ(v->nTopMargin, 60);
}

TEST_F(Band, MoreLanesThanLinesCountTheRestAndListThem) {
    TWeekView* v = cal.week();
    for (int i = 0; i < 4; ++i) cal.Load(0, 2400, kWed, "Whole " + std::to_string(i), i + 1);
    v->BuildDates();
    // Four whole-day items on one day. Only two of them are drawn in lanes, and one mark holds the
    // other two.
    ASSERT_EQ(v->aMore.size(), 1u);
    const TMoreMark mark = v->aMore[0];
    EXPECT_TRUE(mark.lBand);
    EXPECT_EQ(mark.aItems.size(), 2u);
    QStringList offered;
    ScopedModalHook hook([&](QWidget* w) {
        auto* menu = qobject_cast<QMenu*>(w);
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions()) offered << a->text();
        // Choosing the menu's last entry selects and opens the fourth item.
        menu->actions().back()->trigger();
        menu->close();
    });
    cal.Click(int(mark.aBox.left + mark.aBox.right) / 2, int(mark.aBox.top + mark.aBox.bottom) / 2);
    EXPECT_EQ(offered, (QStringList{"All day  Whole 2", "All day  Whole 3"}));
    EXPECT_EQ(cal.m->oCalInfoSelected, Find(4));
    ASSERT_EQ(opened.size(), 1u);
}

// Thirty appointments in one hour: no box narrower than a readable width,
// and a "+N" for the rest that lists them.
TEST_F(Band, ACrowdedHourShowsReadableBoxesAndCountsTheRest) {
    // The same check runs in the day view and then the week view, each from an emptied control.
    for (TMirel* v : {static_cast<TMirel*>(cal.day()), static_cast<TMirel*>(cal.week())}) {
        SCOPED_TRACE(v == cal.day() ? "day" : "week");
        cal.m->Reset();
        if (v == cal.day())
            cal.ShowDay(kWed, 2, 19, 30);
        else
            cal.ShowWeek(kWed);
        for (int i = 0; i < 30; ++i) cal.Load(1000, 1100, kWed, "Meeting", i + 1);
        v->BuildDates();
        int shown = 0;
        for (const auto& [id, item] : cal.m->hCalInfo) {
            if (item->lFolded) continue;
            ++shown;
            // Every box left unfolded keeps at least the minimum width, less one pixel of
            // rounding.
            EXPECT_GE(item->nRight() - item->nLeft(), kMinBoxWidth - 1) << item->nIdx;
        }
        ASSERT_EQ(v->aMore.size(), 1u);
        const TMoreMark& mark = v->aMore[0];
        // Boxes shown plus those counted by the mark account for all thirty.
        EXPECT_EQ(shown + int(mark.aItems.size()), 30);
        EXPECT_GT(shown, 0);
        // The mark shows, and a folded box is never what the pointer finds.
        const int x = int(mark.aBox.left + mark.aBox.right) / 2,
                  y = int(mark.aBox.top + mark.aBox.bottom) / 2;
        const QImage img = cal.Shot();
        EXPECT_EQ(Pixel(img, int(mark.aBox.left), y), v->nColorGridToday);
        // Folded boxes lie under the mark, but the pointer finds none of them there.
        EXPECT_EQ(v->ItemAt(y, x), nullptr);
        const TCalInfoRef wanted = mark.aItems.front();
        int menus = 0;
        ScopedModalHook hook([&](QWidget* w) {
            auto* menu = qobject_cast<QMenu*>(w);
            ASSERT_NE(menu, nullptr);
            ++menus;
            EXPECT_EQ(menu->actions().size(), qsizetype(mark.aItems.size()));
            // Menu entries show the time range and subject. Choosing the first selects
            // aItems.front() and opens it.
            EXPECT_EQ(menu->actions().front()->text(), "10:00 am - 11:00 am  Meeting");
            menu->actions().front()->trigger();
            menu->close();
        });
        opened.clear();
        cal.Click(x, y);
        EXPECT_EQ(menus, 1);
        EXPECT_EQ(cal.m->oCalInfoSelected, wanted);
        EXPECT_EQ(opened.size(), 1u);
    }
}

}  // namespace
