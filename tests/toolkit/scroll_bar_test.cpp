/*
 * Tests TScrollBar attached to a shown 300x200 Probe. It covers one shared bar per control,
 * visibility following the range, the client rect narrowing by the system bar width, position
 * clamping, callbacks for user actions, wheel forwarding and snapshot painting. The probe is shown
 * in SetUp because a Qt widget reports visible only when its parents are shown.
 */
#include "toolkit/scroll_bar.h"

#include <gtest/gtest.h>

#include <QScrollBar>

#include "pixels.h"
#include "probe.h"

namespace {

class ScrollBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        p.resize(300, 200);
        p.show();
        sb = p.VScrollBar();
    }
    Probe p;
    std::shared_ptr<TScrollBar> sb;
};

TEST_F(ScrollBarTest, OneBarPerControl) {
    EXPECT_EQ(p.VScrollBar(), sb);
    // Creating a bar for a control that already has one returns the same instance.
    EXPECT_EQ(TScrollBar::New(p), sb);
}

TEST_F(ScrollBarTest, EmptyRangeHidesTheBar) {
    // Before any range is set the bar is hidden and the client keeps the full width.
    EXPECT_FALSE(sb->lVisible());
    EXPECT_FALSE(sb->widget()->isVisible());
    EXPECT_EQ(p.GetClientRect().right, 300);

    // A range of 0..599 with a page of 200 has room to scroll, so the bar appears.
    sb->SetScrollRange(0, 599);
    sb->SetPage(200);
    const int w = SystemScrollBarWidth();
    ASSERT_GT(w, 0);
    EXPECT_TRUE(sb->widget()->isVisible());
    // The bar lies along the right edge at full height.
    EXPECT_EQ(sb->widget()->geometry(), QRect(300 - w, 0, w, 200));
    EXPECT_EQ(p.GetClientRect(), (TRect{0, 0, 200, 300 - w}));
    EXPECT_EQ(p.nWidth(), 300);  // the outer size counts the bar

    // An empty range hides the bar again and gives the width back to the client.
    sb->SetScrollRange(0, 0);
    EXPECT_FALSE(sb->widget()->isVisible());
    EXPECT_EQ(p.GetClientRect().right, 300);
}

TEST_F(ScrollBarTest, BarFollowsTheControlsSize) {
    sb->SetScrollRange(0, 999);
    // Resizing the control lays the bar out again along its new right edge.
    p.resize(500, 400);
    const int w = SystemScrollBarWidth();
    EXPECT_EQ(sb->widget()->geometry(), QRect(500 - w, 0, w, 400));
}

TEST_F(ScrollBarTest, PositionStaysInsideRangeLessPage) {
    sb->SetScrollRange(0, 599);
    sb->SetPage(200);
    sb->SetPos(1000);
    // Clamped to 599 - 200 + 1 = 400, the last position that still shows a full page.
    EXPECT_EQ(sb->GetPos(), 400);
    EXPECT_EQ(sb->widget()->value(), 400);
    sb->SetPos(-5);
    EXPECT_EQ(sb->GetPos(), 0);
    sb->SetPos(123);
    EXPECT_EQ(sb->widget()->value(), 123);
}

TEST_F(ScrollBarTest, UserActionsCallBackAndMoveOnlyWhenTold) {
    sb->SetScrollRange(0, 599);
    sb->SetPage(200);
    sb->SetPos(100);
    std::vector<std::string> calls;
    sb->bGoUp = [&] { calls.push_back("up"); };
    sb->bGoDown = [&] { calls.push_back("down"); };
    sb->bPageUp = [&] { calls.push_back("pageup"); };
    sb->bPageDown = [&] {
        calls.push_back("pagedown");
        sb->SetPos(sb->GetPos() + 200);
    };
    sb->bTrack = [&](int n) { calls.push_back("track " + std::to_string(n)); };
    sb->bPos = [&](int n) { calls.push_back("pos " + std::to_string(n)); };

    QScrollBar* bar = sb->widget();
    // User actions only call back. The Qt value stays put unless a callback calls SetPos.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(bar->value(), 100);  // nobody moved it
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(bar->value(), 100);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // The page-down callback moved the position from 100 to 300, and the Qt widget follows it.
    EXPECT_EQ(bar->value(), 300);  // the owner's SetPos
    EXPECT_EQ(sb->GetPos(), 300);

    // Dragging reports the live position through bTrack, and releasing reports it through bPos.
    bar->setSliderDown(true);
    bar->setSliderPosition(250);
    bar->setSliderDown(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"down", "up", "pageup", "pagedown", "track 250",
                                               "pos 250"}));
}

TEST_F(ScrollBarTest, WheelOverTheBarScrollsTheControl) {
    sb->SetScrollRange(0, 599);
    sb->SetPage(200);
    sendWheel(sb->widget(), 3, 50, -120);
    ASSERT_EQ(p.log.size(), 1u);
    // The wheel reaches the control in its own coordinates: the bar-local x 3 plus the bar's left
    // edge 300 - w, with flags 0 and delta -120.
    EXPECT_EQ(p.log[0],
              "MouseWheel 0 -120 " + std::to_string(300 - SystemScrollBarWidth() + 3) + " 50");
    // The position is unchanged: the probe's wheel handler reaches only bMouseWheel, which is
    // unset here.
    EXPECT_EQ(sb->GetPos(), 0);
}

TEST_F(ScrollBarTest, SnapshotShowsTheBarBesideThePaintedClient) {
    sb->SetScrollRange(0, 599);
    sb->SetPage(200);
    const QImage shot = p.Snapshot();
    const int w = SystemScrollBarWidth();
    // The client's last column, just left of the bar, carries the probe's fill.
    EXPECT_EQ(px(shot, 300 - w - 1, 100), RGB(0, 0, 255));
    int blueInBar = 0;
    // The bar's middle column holds no blue, so the client fill does not cover the bar.
    for (int y = 0; y < 200; ++y) blueInBar += px(shot, 300 - w / 2, y) == RGB(0, 0, 255);
    EXPECT_EQ(blueInBar, 0);
}

}  // namespace
