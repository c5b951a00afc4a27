// Grid geometry, hit testing and scrolling of the day and week views.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>
#include "cal_fixture.h"

#include "toolkit/control.h"
#include "toolkit/scroll_bar.h"

namespace {

const Date kWed = Date::fromYmd(2012, 9, 5);

TEST(Geometry, GridWidthColumnsAndCells) {
    Cal cal(700, 960);
    cal.ShowDay(kWed);
    EXPECT_FALSE(cal.day()->lSBVisible);
    EXPECT_DOUBLE_EQ(cal.day()->GridWidth(), 646);
    EXPECT_EQ(cal.day()->GetCoorFromPos(1, 1), (TBox{61, 51, 84, 696}));
    EXPECT_EQ(cal.day()->GetCoorFromTime(930, kWed), (TPoint{420, 51}));
    EXPECT_EQ(cal.day()->GetCoorFromTime(910, kWed)[0], 396 + 8);

    cal.parent->resize(703 + 2 + 2 + 50, 960);  // grid 703: six columns of 100, one of 103
    QApplication::processEvents();
    cal.ShowWeek(kWed, 8, 18);
    EXPECT_DOUBLE_EQ(cal.week()->GridWidth(), 703);
    const TBox last = cal.week()->GetCoorFromPos(2, 7);
    EXPECT_EQ(last.right - last.left + 1, 103);
    const TBox third = cal.week()->GetCoorFromPos(2, 3);
    EXPECT_EQ(third, (TBox{85, 251, 108, 350}));
    EXPECT_DOUBLE_EQ(cal.week()->GetCoorFromTime(900, kWed + 2)[1], 50 + 4 * 100 + 1);
}

TEST(Geometry, GridWidthLeavesRoomForAShownScrollBar) {
    Cal cal(700, 600);
    cal.ShowWeek(kWed);
    ASSERT_TRUE(cal.week()->lSBVisible);
    EXPECT_DOUBLE_EQ(cal.week()->GridWidth(), 646 - SystemScrollBarWidth());
}

TEST(Geometry, HitTestKindsAndStrictEdges) {
    Cal cal(700, 900);
    cal.ShowWeek(kWed, 8, 18);
    struct Case {
        int y, x, kind, value;
    };
    const Case cases[] = {
        {59, 5, kHitDayNames, 1},  {59, 400, kHitDayNames, 4}, {36, 690, kHitDayNames, 7},
        {60, 20, kHitLabels, 1},   {60, 400, kHitOutside, 0},  {61, 50, kHitOutside, 0},
        {61, 49, kHitLabels, 1},   {100, 20, kHitLabels, 2},   {20, 20, kHitLabels, 0},
        {35, 400, kHitOutside, 0}, {61, 51, kHitGrid, 0},      {899, 400, kHitOutside, 0},
    };
    for (const Case& c : cases) {
        const THit hit = cal.week()->HitTest(c.y, c.x);
        EXPECT_EQ(hit.nKind, c.kind) << c.y << "," << c.x;
        if (c.kind != kHitGrid) {
            EXPECT_EQ(hit.nValue, c.value) << c.y << "," << c.x;
        }
    }
    const THit grid = cal.week()->HitTest(130, 260);  // row 3, Wednesday
    EXPECT_EQ(cal.week()->nAtRow, 3);
    EXPECT_EQ(cal.week()->nAtCol, 3);
    ASSERT_TRUE(grid.aRect);
    EXPECT_EQ(*grid.aRect, cal.week()->GetCoorFromPos(3, 3));
}

TEST(Scrolling, TallContentShowsTheBarAndScrollsTheItems) {
    Cal cal(700, 600);
    cal.ShowDay(kWed, 0, 24, 30);  // 48 rows: 1152 + 60 pixels
    TDayView* v = cal.day();
    ASSERT_TRUE(v->lSBVisible);
    EXPECT_EQ(v->nVirtualHeight, 48 * 24 + 60);
    EXPECT_TRUE(cal.win()->lScrollBarVisible());
    cal.Load(900, 1000, kWed);
    v->BuildDates();
    const TCalInfoRef item = cal.m->hCalInfo.begin()->second;
    const double top = item->nTop();
    const int m = v->nVirtualHeight - 600;

    cal.Wheel(-120);  // one notch towards the user: 40 down
    EXPECT_EQ(v->nVirtualTop, 40);
    EXPECT_DOUBLE_EQ(item->nTop(), top - 40);
    // A fine wheel or a touchpad: small deltas scroll in proportion and add up.
    for (int i = 0; i < 12; ++i) cal.Wheel(-10);
    EXPECT_EQ(v->nVirtualTop, 80);
    for (int i = 0; i < 3; ++i) cal.Wheel(-1);
    EXPECT_EQ(v->nVirtualTop, 81);
    cal.Wheel(240);  // two notches away: 80 up
    EXPECT_EQ(v->nVirtualTop, 1);
    cal.Wheel(-60);
    EXPECT_EQ(v->nVirtualTop, 21);
    EXPECT_DOUBLE_EQ(item->nTop(), top - 21);

    v->VScrollSetPos(m - 10);
    v->VScrollSkip(40);  // only 10 left
    EXPECT_EQ(v->nVirtualTop, m);
    EXPECT_DOUBLE_EQ(item->nTop(), top - m);
    v->VScrollSkip(40);
    EXPECT_EQ(v->nVirtualTop, m);

    // A taller window leaves less below the offset: the content's bottom lands
    // on the window's bottom.
    cal.parent->resize(700, 900);
    QApplication::processEvents();
    EXPECT_EQ(v->nVirtualTop, 48 * 24 + 60 - 900);
    EXPECT_EQ(v->GetCoorFromTime(0, kWed)[0] + 48 * 24, 900);
    EXPECT_DOUBLE_EQ(item->nTop(), v->GetCoorFromTime(900, kWed)[0]);  // items follow
}

TEST(Scrolling, ShortContentHasNoBarAndDoesNotScroll) {
    Cal cal(700, 960);
    cal.ShowDay(kWed);
    TDayView* v = cal.day();
    EXPECT_FALSE(v->lSBVisible);
    EXPECT_FALSE(cal.win()->lScrollBarVisible());
    v->VScrollSkip(40);
    cal.Wheel(-120);
    EXPECT_EQ(v->nVirtualTop, 0);
}

// The date picker keeps the keyboard while the control changes its slots,
// size or view; only a click gives the control the focus.
TEST(Focus, TheControlTakesTheFocusOnlyWhenClicked) {
    Cal cal(700, 600);
    auto* picker = new QLineEdit(cal.parent.get());
    picker->show();
    picker->setFocus();
    ASSERT_EQ(cal.parent->focusWidget(), picker);
    cal.ShowWeek(kWed);
    cal.ShowDay(kWed);
    cal.day()->SetInterval(15);
    cal.parent->resize(650, 500);
    QApplication::processEvents();
    cal.m->SetMonthView();
    EXPECT_EQ(cal.parent->focusWidget(), picker);
    cal.Click(300, 300);
    EXPECT_EQ(cal.parent->focusWidget(), cal.win());
}

TEST(Scrolling, TheScrollBarDrivesTheCurrentView) {
    Cal cal(700, 600);
    cal.ShowWeek(kWed);
    auto bar = cal.win()->VScrollBar();
    bar->bGoDown();
    EXPECT_EQ(cal.week()->nVirtualTop, 24);
    bar->bPageDown();  // a page is the window's height, limited by the content
    EXPECT_EQ(cal.week()->nVirtualTop, 48 * 24 + 60 - 600);
    bar->bTrack(100);
    EXPECT_EQ(cal.week()->nVirtualTop, 100);
    cal.m->SetMonthView();
    EXPECT_FALSE(cal.win()->lScrollBarVisible());
    cal.Wheel(-120);
    EXPECT_EQ(cal.month()->nVirtualTop, 0);
    cal.m->SetWeekView();
    EXPECT_TRUE(cal.win()->lScrollBarVisible());
}

}  // namespace

namespace {

// Tiny windows and a view not yet given its slots must not break anything.
TEST(Geometry, TinyWindowsPaintAndTakeClicks) {
    for (int size : {1, 20, 40}) {
        Cal cal(size, size);
        for (int step = 0; step < 3; ++step) {
            if (step == 1) cal.ShowWeek(kWed);
            if (step == 2) cal.ShowDay(kWed);
            cal.Load(900, 1000, kWed);
            cal.m->oView->BuildDates();
            cal.Click(size / 2, size / 2);
            cal.Move(0, 0);
            EXPECT_FALSE(cal.Shot().isNull());
        }
    }
    Cal cal;
    EXPECT_EQ(cal.week()->nInterval, 0);
    EXPECT_DOUBLE_EQ(cal.week()->GetCoorFromTime(300, kWed)[0], 60 + 3 * 24);
}

}  // namespace
