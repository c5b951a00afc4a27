// The item store and the layout of the day and week views, without painting.
#include <gtest/gtest.h>

#include <algorithm>

#include "cal_fixture.h"
#include "calendar/overlap_layout.h"
#include "toolkit/dc.h"

namespace {

const Date kWed = Date::fromYmd(2012, 9, 5);

// A day view of 2012-09-05, 02:00-20:00 in 30-minute rows of 24 pixels, one
// column 646 pixels wide (the window is tall enough for no scroll bar).
struct DayLayout : ::testing::Test {
    Cal cal{700, 960};
    void SetUp() override { cal.ShowDay(kWed); }

    // Loads (start, end) pairs and lays them out; returns the items by load order.
    std::vector<TCalInfoRef> Lay(std::vector<std::pair<int, int>> times) {
        cal.m->Reset();
        std::vector<int> ids;
        for (auto [s, e] : times) {
            cal.Load(s, e, kWed);
            ids.push_back(cal.m->hCalInfo.rbegin()->first);
        }
        std::vector<TCalInfoRef> items;
        for (int id : ids) items.push_back(cal.m->hCalInfo.at(id));
        cal.day()->BuildDates();
        return items;
    }
};

TEST_F(DayLayout, OverlapPutsItemsSideBySideAndTheNextGroupAtFullWidth) {
    auto it = Lay({{900, 1000}, {930, 1030}, {1030, 1100}});
    EXPECT_EQ(it[0]->nFlags, kGroupLeader);
    EXPECT_EQ(it[1]->nFlags, kSideBySide);
    EXPECT_EQ(it[2]->nFlags, kGroupLeader);
    EXPECT_EQ(cal.day()->CheckChildren(it[0]), 2);
    EXPECT_DOUBLE_EQ(it[0]->nLeft(), 50);
    EXPECT_DOUBLE_EQ(it[0]->nRight(), 50 + 323);
    EXPECT_DOUBLE_EQ(it[1]->nLeft(), 373);
    EXPECT_DOUBLE_EQ(it[1]->nRight(), 373 + 323);
    EXPECT_DOUBLE_EQ(it[2]->nLeft(), 50);
    EXPECT_DOUBLE_EQ(it[2]->nRight(), 50 + 646);
    // Vertical place: 09:00 is row 15's line; an hour is 48 pixels, plus one.
    EXPECT_DOUBLE_EQ(it[0]->nTop(), 60 + 14 * 24);
    EXPECT_DOUBLE_EQ(it[0]->nBottom(), 60 + 16 * 24);
}

TEST_F(DayLayout, AnItemStartingWhereThePreviousEndsIsStackedInItsSubColumn) {
    auto it = Lay({{900, 1100}, {930, 1000}, {1000, 1030}});
    EXPECT_EQ(it[1]->nFlags, kSideBySide);
    EXPECT_EQ(it[2]->nFlags, kStacked);
    EXPECT_EQ(cal.day()->CheckChildren(it[0]), 2);
    EXPECT_DOUBLE_EQ(it[2]->nLeft(), it[1]->nLeft());
    EXPECT_DOUBLE_EQ(it[2]->nRight(), it[1]->nRight());
    EXPECT_DOUBLE_EQ(it[1]->nLeft(), it[0]->nRight());
}

TEST_F(DayLayout, CheckChildrenCountsPartnersOfTheNextLeadersSlot) {
    auto it = Lay({{900, 930}, {910, 940}, {1000, 1030}, {1010, 1040}});
    EXPECT_EQ(it[1]->nFlags, kSideBySide);
    EXPECT_EQ(it[2]->nFlags, kGroupLeader);
    EXPECT_EQ(it[3]->nFlags, kSideBySide);
    EXPECT_EQ(cal.day()->CheckChildren(it[0]), 3);
    EXPECT_EQ(cal.day()->CheckChildren(it[2]), 2);
    EXPECT_NEAR(it[0]->nRight() - it[0]->nLeft(), 646.0 / 3, 1e-9);
    EXPECT_NEAR(it[2]->nRight() - it[2]->nLeft(), 323, 1e-9);
}

TEST_F(DayLayout, ShortAndEmptyItemsAreOneRowHigh) {
    auto it = Lay({{900, 900}, {1200, 1100}, {1310, 1320}});
    for (const auto& i : it) EXPECT_DOUBLE_EQ(i->nBottom() - i->nTop(), 24) << i->nStart;
    // 13:10-13:20 reaches the 13:40 position.
    EXPECT_DOUBLE_EQ(it[2]->nBottom(), cal.day()->GetCoorFromTime(1340, kWed)[0]);
}

TEST_F(DayLayout, OtherDaysAreLeftOutAndHoursOutsideTheGridShowInItsEdgeRows) {
    cal.m->Reset();
    cal.Load(900, 1000, kWed + 1);
    cal.Load(130, 200, kWed);
    cal.Load(2400, 2500, kWed);  // as an earlier fault stored them
    cal.day()->BuildDates();
    ASSERT_EQ(cal.day()->hDays.size(), 1u);
    const auto& daySlots = cal.day()->hDays.begin()->second;
    const auto& early = daySlots.begin()->second.front();
    const auto& late = daySlots.rbegin()->second.front();
    EXPECT_EQ(early->nStart, 130);
    EXPECT_DOUBLE_EQ(early->nTop(), 60);
    EXPECT_EQ(late->nStart, 2400);
    const double gridBottom = 60 + cal.day()->GridHeight();
    EXPECT_DOUBLE_EQ(late->nTop(), gridBottom - 24);
    EXPECT_DOUBLE_EQ(late->nBottom(), gridBottom);
    for (const auto& [id, item] : cal.m->hCalInfo) EXPECT_EQ(item->lCreated, item->dStart == kWed);
}

// What the owner loads for the day view (start times from 02:00 to 19:00)
// lies inside the grid, where it is drawn and can be clicked, even in a window
// too short for the whole day.
TEST(DayLayoutHours, EveryLoadedStartLiesInsideTheGridAndIsReachable) {
    Cal cal(700, 400);
    cal.ShowDay(kWed);
    for (int start : {200, 1800, 1830, 1900}) {
        cal.m->Reset();
        cal.Load(start, start + 30, kWed, "x", start);
        cal.day()->BuildDates();
        TDayView* v = cal.day();
        v->VScrollSetPos(v->nVirtualHeight - 400);  // as far down as it goes
        const TCalInfoRef item = cal.m->hCalInfo.begin()->second;
        EXPECT_GE(item->nTop(), 60 - v->nVirtualTop) << start;
        EXPECT_LE(item->nBottom(), 60 + v->GridHeight() - v->nVirtualTop) << start;
        if (start < 1800) continue;
        ASSERT_TRUE(item->lVisible) << start;
        const int y = int(item->nTop()) + 5;
        ASSERT_LT(y, 400) << start;
        cal.Click(300, y);
        EXPECT_EQ(cal.m->oCalInfoSelected, item) << start;
    }
}

// A layout run while the grid is scrolled gives the same groups as one run at
// the top: a group bottom of 0 is a real place, not "no group".
TEST(DayLayoutScrolled, OverlapGroupsDoNotDependOnTheScrollOffset) {
    Cal cal(700, 600);
    cal.ShowWeek(kWed);
    const std::vector<std::pair<int, int>> times{{0, 115}, {15, 30}, {45, 130}};
    auto lay = [&](int offset) {
        cal.week()->VScrollSetPos(offset);
        cal.m->Reset();
        for (auto [s, e] : times) cal.Load(s, e, kWed);
        cal.week()->BuildDates();
        std::vector<std::pair<int, TBox>> out;
        for (const auto& [id, item] : cal.m->hCalInfo) {
            auto box = item->aCoords;
            box.top += offset;
            box.bottom += offset;
            out.emplace_back(item->nFlags, box);
        }
        return out;
    };
    const auto top = lay(0);
    EXPECT_EQ(top[2].first, 4);  // stacked under the second, beside the first
    for (int offset : {120, 60, 200}) EXPECT_EQ(lay(offset), top) << offset;
}

TEST_F(DayLayout, LoadOrderDoesNotChangeTheLayout) {
    const std::vector<std::pair<int, int>> times{{900, 1000},  {905, 1010},  {915, 945},
                                                 {1000, 1130}, {1010, 1020}, {1100, 1200},
                                                 {1105, 1110}, {1400, 1500}};
    auto boxes = [&](std::vector<std::pair<int, int>> order) {
        auto items = Lay(order);
        std::vector<std::tuple<int, int, TBox>> out;
        for (auto& i : items) out.emplace_back(i->nStart, i->nFlags, i->aCoords);
        std::sort(out.begin(), out.end());
        return out;
    };
    auto reversed = times;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(boxes(times), boxes(reversed));
}

TEST_F(DayLayout, TheItemUnderAPointIsTheOneOfTheLaterSlot) {
    auto it = Lay({{900, 1100}, {930, 1000}});
    // Reshape by hand so that both boxes hold the point.
    it[0]->Move({}, TLeft(50), TRight(600));
    it[1]->Move({}, TLeft(50), TRight(600));
    const double y = it[1]->nTop() + 5;
    EXPECT_EQ(cal.day()->GetInfoFromCoors(y, 100, kWed), it[1]);
    EXPECT_EQ(cal.day()->GetInfoFromCoors(it[0]->nTop() + 5, 100, kWed), it[0]);
    EXPECT_EQ(cal.day()->GetInfoFromCoors(y, 100, kWed + 1), nullptr);
}

TEST(Store, IdentifiersWrapAfter10000) {
    TCalInfo::SetNextId(10000);
    EXPECT_EQ(TCalInfo::GetNewId(), 10000);
    EXPECT_EQ(TCalInfo::GetNewId(), 1);
    TCalInfo item;
    EXPECT_EQ(item.nID, 2);
    EXPECT_TRUE(item.dStart.isEmpty());
    EXPECT_EQ(item.nIdx, 0);
    EXPECT_EQ(item.nClrText, 0);
    TCalInfo timed(930);
    EXPECT_EQ(timed.nEnd, 930);
}

TEST(Store, AWrappedIdentifierNeverReplacesALoadedItem) {
    Cal cal;
    TCalInfo::SetNextId(1);
    cal.Load(900, 1000, kWed, "a", 1);
    cal.Load(900, 1000, kWed, "b", 2);
    TCalInfo::SetNextId(10000);
    for (int i = 3; i <= 5; ++i) cal.Load(900, 1000, kWed, "c", i);
    ASSERT_EQ(cal.m->hCalInfo.size(), 5u);
    std::vector<int> idx;
    for (const auto& [id, item] : cal.m->hCalInfo) {
        EXPECT_EQ(id, item->nID);
        idx.push_back(item->nIdx);
    }
    std::sort(idx.begin(), idx.end());
    EXPECT_EQ(idx, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(Store, MoreItemsThanIdentifiersAllStay) {
    Cal cal;
    TCalInfo::SetNextId(1);
    for (int i = 1; i <= 20000; ++i) cal.Load(900, 1000, kWed, "", i);
    ASSERT_EQ(cal.m->hCalInfo.size(), 20000u);
    int expectIdx = 1;
    for (const auto& [id, item] : cal.m->hCalInfo) {
        EXPECT_EQ(id, item->nID);
        EXPECT_EQ(item->nIdx, expectIdx++);  // the store keeps the loading order
    }
    EXPECT_EQ(cal.m->hCalInfo.begin()->first, 1);
    EXPECT_EQ(cal.m->hCalInfo.at(10000)->nIdx, 10000);
}

TEST(Store, MoveKeepsMissingEdgesAndRecomputesVisibility) {
    Cal cal(700, 600);
    cal.Load(900, 1000, kWed);
    TCalInfo& i = *cal.m->hCalInfo.begin()->second;
    i.BuildDates(100, 60, 200, 30);
    EXPECT_EQ(i.aCoords, (TBox{100, 59, 129, 259}));
    i.Move({}, TLeft(10), TRight(20));
    EXPECT_EQ(i.aCoords, (TBox{100, 10, 129, 20}));
    i.Move(TTop(30), {}, {}, TBottom(60));  // bottom on the top margin: hidden
    EXPECT_FALSE(i.lVisible);
    i.Move(TTop(600), {}, {}, TBottom(700));  // top at the window height: hidden
    EXPECT_FALSE(i.lVisible);
    i.BuildDates(600, 60, -5, 30);  // laid out: always visible; no width
    EXPECT_TRUE(i.lVisible);
    EXPECT_DOUBLE_EQ(i.nRight(), 59);
}

TEST_F(DayLayout, ADeletedItemStaysSelectedButIsNeverOfferedAgain) {
    std::vector<int> deleted;
    int requests = 0;  // requests about an appointment (with dates)
    cal.day()->bOnDelete = [&](TMirel* v, int nIdx) {
        EXPECT_EQ(v, cal.day());
        deleted.push_back(nIdx);
    };
    cal.day()->bRSelected = [&](int, int, TMirel*, Date d, Date, int, int) { requests += bool(d); };
    cal.m->Reset();
    cal.Load(900, 1000, kWed, "gone", 17);
    cal.day()->BuildDates();
    const TCalInfoRef item = cal.m->hCalInfo.begin()->second;
    const int x = 200, y = int(item->nTop()) + 10;
    cal.Click(x, y);  // selects the item
    ASSERT_EQ(cal.m->oCalInfoSelected, item);
    cal.Release(x, y, Qt::RightButton);
    EXPECT_EQ(requests, 1);

    cal.m->DelCalInfo();
    EXPECT_EQ(deleted, std::vector<int>{17});
    EXPECT_TRUE(cal.m->hCalInfo.empty());
    EXPECT_EQ(cal.m->oCalInfoSelected, item);  // still selected, still alive
    cal.m->DelCalInfo();                       // nothing left to delete
    EXPECT_EQ(deleted.size(), 1u);
    cal.Release(x, y, Qt::RightButton);
    cal.Wheel(-120);
    cal.Move(x, y);
    cal.Release(x, y, Qt::RightButton);
    EXPECT_EQ(requests, 1);
    EXPECT_FALSE(cal.Shot().isNull());
}

TEST_F(DayLayout, AfterAReloadTheOldSelectionDeletesNothing) {
    int deletes = 0;
    cal.day()->bOnDelete = [&](TMirel*, int) { ++deletes; };
    TCalInfo::SetNextId(50);
    auto items = Lay({{900, 1000}});
    cal.m->oCalInfo = items[0];
    cal.m->SelectCalInfo();
    // The reload hands the same identifier to another appointment.
    cal.m->Reset();
    TCalInfo::SetNextId(50);
    cal.Load(1200, 1300, kWed, "other", 99);
    cal.m->DelCalInfo();
    EXPECT_EQ(deletes, 0);
    EXPECT_EQ(cal.m->hCalInfo.size(), 1u);
}

TEST_F(DayLayout, AnItemPressedByItselfBecomesTheCurrentItem) {
    auto items = Lay({{900, 1000}, {1100, 1200}});
    items[0]->LButtonDown(0, 0);
    EXPECT_EQ(cal.m->oCalInfo, items[0]);
    EXPECT_TRUE(items[0]->lSelected);
    items[1]->LButtonDown(0, 0);
    EXPECT_EQ(cal.m->oCalInfo, items[1]);
    EXPECT_FALSE(items[0]->lSelected);
    EXPECT_TRUE(items[1]->lSelected);
    // An item that outlives its control does nothing.
    cal.m.reset();
    EXPECT_EQ(items[0]->Mirel(), nullptr);
    items[0]->LButtonDown(0, 0);
    items[0]->Move(TTop(1), TLeft(2), TRight(3), TBottom(4));
}

TEST_F(DayLayout, EmptyingTheWholeStoreFiresNothing) {
    int deletes = 0;
    cal.day()->bOnDelete = [&](TMirel*, int) { ++deletes; };
    auto items = Lay({{900, 1000}});
    cal.m->oCalInfo = items[0];
    cal.m->SelectCalInfo();
    cal.m->DelCalInfo(true);
    EXPECT_EQ(deletes, 0);
    EXPECT_TRUE(cal.m->hCalInfo.empty());
    EXPECT_EQ(cal.day()->hDays.size(), 1u);  // the view shows its items until the next layout
}

}  // namespace
