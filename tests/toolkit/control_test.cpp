/*
 * Tests TControl through Probe, which appends one line to its log for each event handled and
 * counts paints and erases. Helpers send Qt mouse and wheel events, and the log shows how each
 * arrives: row, column and key flags. Snapshot drives a paint, so the paint tests read the buffer
 * and the fill colour back from it; the last tests check resize reporting and mouse capture.
 */
#include "toolkit/control.h"

#include <gtest/gtest.h>

#include "pixels.h"
#include "probe.h"

namespace {

using Log = std::vector<std::string>;

// sendMouse takes x then y; the log gives the event, then the row (y), the column (x), then the
// key flags.
TEST(ControlTest, MouseEventsArriveAsRowColumnAndKeyFlags) {
    Probe p;
    p.resize(300, 200);
    sendMouse(&p, QEvent::MouseMove, 10, 20, Qt::NoButton, Qt::NoButton);
    sendMouse(&p, QEvent::MouseButtonPress, 30, 40, Qt::LeftButton, Qt::LeftButton,
              Qt::ShiftModifier);
    sendMouse(&p, QEvent::MouseMove, 31, 41, Qt::NoButton, Qt::LeftButton);
    sendMouse(&p, QEvent::MouseButtonRelease, 32, 42, Qt::LeftButton, Qt::NoButton);
    sendMouse(&p, QEvent::MouseButtonDblClick, 33, 43, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&p, QEvent::MouseButtonRelease, 33, 43, Qt::LeftButton, Qt::NoButton);
    sendMouse(&p, QEvent::MouseButtonPress, 50, 60, Qt::RightButton, Qt::RightButton);
    sendMouse(&p, QEvent::MouseButtonRelease, 51, 61, Qt::RightButton, Qt::NoButton,
              Qt::ControlModifier);
    // The flags are 1 for the left button held, 2 for the right, 4 for shift and 8 for control; a
    // button just released no longer counts, so each ButtonUp shows only modifiers.
    EXPECT_EQ(p.log, (Log{
                         "MouseMove 20 10 0",
                         "LButtonDown 40 30 5",  // MK_LBUTTON | MK_SHIFT
                         "MouseMove 41 31 1", "LButtonUp 42 32 0", "LDblClick 43 33 1",
                         "LButtonUp 43 33 0", "RButtonDown 60 50 2",
                         "RButtonUp 61 51 8",  // MK_CONTROL
                     }));
}

TEST(ControlTest, WheelGivesSignedDeltaAndCallsTheCallback) {
    Probe p;
    p.resize(300, 200);
    std::vector<int> deltas;
    p.bMouseWheel = [&](int, int d, int, int) { deltas.push_back(d); };
    // Each log line holds the key flags, the delta, then the position as sent; control gives flag
    // 8.
    sendWheel(&p, 5, 6, 120);
    sendWheel(&p, 5, 6, -240, Qt::ControlModifier);
    EXPECT_EQ(p.log, (Log{"MouseWheel 0 120 5 6", "MouseWheel 8 -240 5 6"}));
    EXPECT_EQ(deltas, (std::vector<int>{120, -240}));
}

TEST(ControlTest, MouseIsTrackedWithoutAButton) {
    Probe p;
    EXPECT_TRUE(p.hasMouseTracking());
}

TEST(ControlTest, PaintGoesThroughTheBufferInOneCopy) {
    Probe p;
    p.resize(300, 200);
    p.SetBrush(TBrush::New(RGB(255, 0, 0)));
    const QImage shot = p.Snapshot();
    // One snapshot makes exactly one paint and one erase.
    EXPECT_EQ(p.paints, 1);
    EXPECT_EQ(p.erases, 1);
    ASSERT_EQ(shot.size(), QSize(300, 200));
    EXPECT_EQ(countColor(shot, RGB(0, 0, 255)), 300 * 200);  // the erase is painted over
    EXPECT_EQ(p.Buffer().size(), QSize(300, 200));
}

TEST(ControlTest, BufferIsReusedAndFollowsTheSize) {
    Probe p;
    p.resize(300, 200);
    p.Snapshot();
    // The pixel address is kept to show that the second paint reuses the same buffer.
    const uchar* first = p.Buffer().constBits();
    p.nFill = RGB(0, 255, 0);
    const QImage again = p.Snapshot();
    EXPECT_EQ(p.Buffer().constBits(), first);
    // The bottom-right pixel has the new fill, so nFill is read at each paint.
    EXPECT_EQ(px(again, 299, 199), RGB(0, 255, 0));
    p.resize(400, 250);
    const QImage bigger = p.Snapshot();
    // After a resize the buffer takes the new size, and every pixel of it gets the fill.
    EXPECT_EQ(p.Buffer().size(), QSize(400, 250));
    EXPECT_EQ(countColor(bigger, RGB(0, 255, 0)), 400 * 250);
}

TEST(ControlTest, PaintWithoutBufferDrawsOnTheWindow) {
    Probe p;
    // With the buffer off, the paint still reaches the snapshot in full.
    p.buffered = false;
    p.nFill = RGB(9, 9, 9);
    p.resize(50, 40);
    EXPECT_EQ(countColor(p.Snapshot(), RGB(9, 9, 9)), 50 * 40);
}

TEST(ControlTest, DefaultEraseFillsWithTheBrush) {
    // A plain TControl, not a Probe: its own erase fills the whole client area with the brush
    // colour.
    TControl c;
    c.resize(40, 30);
    c.SetBrush(TBrush::New(RGB(1, 2, 3)));
    EXPECT_EQ(countColor(c.Snapshot(), RGB(1, 2, 3)), 40 * 30);
}

TEST(ControlTest, ResizeReportsTheNewSize) {
    Probe p;
    p.resize(100, 100);
    p.show();
    std::vector<std::pair<int, int>> sizes;
    p.bResized = [&](int, std::optional<int> w, std::optional<int> h) {
        sizes.push_back({w.value_or(-1), h.value_or(-1)});
    };
    p.resize(320, 240);
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{320, 240}}));
    EXPECT_EQ(p.nWidth(), 320);
    EXPECT_EQ(p.nHeight(), 240);
    // TRect is top, left, bottom, right, so width 320 and height 240 give {0, 0, 240, 320}.
    EXPECT_EQ(p.GetClientRect(), (TRect{0, 0, 240, 320}));
}

TEST(ControlTest, CaptureIsHeldUntilReleased) {
    Probe p;
    p.resize(100, 100);
    p.show();
    p.SetCapture();
    EXPECT_TRUE(p.lCaptured());
    p.ReleaseCapture();
    EXPECT_FALSE(p.lCaptured());
    // After release no widget holds the Qt mouse grab.
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

}  // namespace
