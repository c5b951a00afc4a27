/*
 * Tests TDC drawing on a white 200 by 120 QImage: fills, frames, lines, polylines, paths,
 * clipping, gradients and transparent bitmaps, checked pixel by pixel with helpers from pixels.h.
 * TRect is top, left, bottom, right with the bottom row and right column left out, while points
 * and px take x then y. The fixture begins the DC on the image in SetUp and ends it in done();
 * some tests read img while the DC is still begun. A second suite checks that a TDC never begun
 * takes every call and stays inactive.
 */
#include "toolkit/dc.h"

#include <gtest/gtest.h>

#include <vector>

#include "pixels.h"

namespace {

constexpr int kWhite = RGB(255, 255, 255);
constexpr int kRed = RGB(255, 0, 0);
constexpr int kBlue = RGB(0, 0, 255);

class DcTest : public ::testing::Test {
protected:
    void SetUp() override {
        img.fill(Qt::white);
        // The clip of the whole image: its height as bottom, its width as right.
        ASSERT_TRUE(dc.Begin(&img, TRect{0, 0, img.height(), img.width()}));
    }
    // Ends the DC and hands back the image for checking; nothing is drawn after it.
    const QImage& done() {
        dc.End();
        return img;
    }

    QImage img{200, 120, QImage::Format_RGB32};
    TDC dc;
};

TEST_F(DcTest, FillRectLeavesOutRightColumnAndBottomRow) {
    dc.FillRect(TRect{10, 20, 30, 50}, kRed);
    dc.FillRect(TRect{60, 60, 50, 80}, kBlue);  // upside down: nothing
    const QImage& out = done();
    EXPECT_EQ(inkBox(out, kWhite), (TRect{10, 20, 30, 50}));
    // Rows 10 to 29 and columns 20 to 49: 20 by 30 pixels.
    EXPECT_EQ(countColor(out, kRed), 20 * 30);
}

TEST_F(DcTest, FillRectWithSharedBrush) {
    dc.FillRect(TRect{0, 0, 5, 5}, TBrush::New(kBlue));
    EXPECT_EQ(countColor(done(), kBlue), 25);
}

TEST_F(DcTest, FrameBoxOutlinesBothEndsInclusively) {
    dc.FrameBox(10, 20, 30, 50, kRed);
    const QImage& out = done();
    // Unlike FillRect, FrameBox draws its bottom row and right column, so the ink box ends one
    // past them, at 31 and 51.
    EXPECT_EQ(inkBox(out, kWhite), (TRect{10, 20, 31, 51}));
    for (auto [x, y] : std::vector<std::pair<int, int>>{{20, 10}, {50, 10}, {50, 30}, {20, 30}})
        EXPECT_EQ(px(out, x, y), kRed) << x << "," << y;
    EXPECT_EQ(px(out, 21, 11), kWhite);
    EXPECT_EQ(px(out, 49, 29), kWhite);
    // Two rows of 31 pixels (columns 20 to 50) and two columns of 19 more (rows 11 to 29), 100 in
    // all.
    EXPECT_EQ(countColor(out, kRed), 2 * 31 + 2 * 19);
}

// One line to draw, from and to given as x, y.
struct LineCase {
    const char* name;
    QPoint from, to;
    int pixels;  // drawn pixels: the length, end pixel left out
};

TEST_F(DcTest, LinesLeaveOutTheirEndPixel) {
    const LineCase cases[] = {
        {"right", {10, 10}, {20, 10}, 10},    {"left", {20, 20}, {10, 20}, 10},
        {"down", {30, 30}, {30, 40}, 10},     {"up", {40, 40}, {40, 30}, 10},
        {"diagonal", {50, 50}, {60, 60}, 10}, {"steep", {70, 50}, {73, 62}, 12},
    };
    dc.SelectPen(CreatePen(PS_SOLID, 1, kRed));
    for (const LineCase& c : cases) {
        // Each case starts on a white image and is checked without ending the DC.
        img.fill(Qt::white);
        dc.MoveTo(c.from.x(), c.from.y());
        dc.LineTo(c.to.x(), c.to.y());
        EXPECT_EQ(countColor(img, kRed), c.pixels) << c.name;
        EXPECT_EQ(px(img, c.from.x(), c.from.y()), kRed) << c.name;
        EXPECT_EQ(px(img, c.to.x(), c.to.y()), kWhite) << c.name;
    }
}

TEST_F(DcTest, LineToMovesThePen) {
    dc.SelectPen(CreatePen(PS_SOLID, 1, kRed));
    dc.MoveTo(10, 10);
    dc.LineTo(20, 10);
    dc.LineTo(20, 20);  // continues from (20, 10), which it now draws
    const QImage& out = done();
    EXPECT_EQ(px(out, 20, 10), kRed);
    EXPECT_EQ(px(out, 20, 20), kWhite);
    // 10 pixels for each segment, 20 in all.
    EXPECT_EQ(countColor(out, kRed), 20);
}

TEST_F(DcTest, SelectReturnsThePreviousObject) {
    TPenRef red = CreatePen(PS_SOLID, 1, kRed);
    TPenRef first = dc.SelectPen(red);
    ASSERT_TRUE(first);
    // The pen in place at Begin has colour 0, black.
    EXPECT_EQ(first->nColor(), 0);
    EXPECT_EQ(dc.SelectPen(first), red);

    TFontRef bold = TFont::New(DefaultGuiFontInfo().cFace, 0, 0, true);
    TFontRef before = dc.SelectFont(bold);
    EXPECT_EQ(dc.SelectFont(before), bold);

    // SetTextColor returns the colour in place before it, which starts at 0.
    EXPECT_EQ(dc.SetTextColor(kRed), 0);
    EXPECT_EQ(dc.SetTextColor(kBlue), kRed);
}

TEST_F(DcTest, NullPenDrawsNothing) {
    dc.SelectPen(CreatePen(PS_NULL, 0, kRed));
    dc.MoveTo(0, 5);
    dc.LineTo(100, 5);
    // Polylines are skipped by a null pen too.
    dc.Polyline({{0, 0}, {50, 0}, {50, 50}});
    EXPECT_EQ(countColor(done(), kRed), 0);
}

// The outline of a box as the calendar draws it: closed back to its first corner.
std::vector<QPoint> box(int top, int left, int bottom, int right) {
    // Points in x, y order: top-left, top-right, bottom-right, bottom-left, then back to top-left.
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
}

TEST_F(DcTest, ClosedPolylineDrawsEveryCorner) {
    dc.SelectPen(CreatePen(PS_SOLID, 1, kRed));
    dc.Polyline(box(10, 20, 30, 50));
    const QImage& out = done();
    EXPECT_EQ(inkBox(out, kWhite), (TRect{10, 20, 31, 51}));
    // The last segment ends on the first corner, already drawn, so the outline matches FrameBox's
    // exactly: 100 pixels.
    EXPECT_EQ(countColor(out, kRed), 2 * 31 + 2 * 19);
}

TEST_F(DcTest, TwoPixelPenDrawsTwoPixelsThick) {
    dc.SelectPen(CreatePen(PS_SOLID, 2, kRed));
    dc.Polyline(box(20, 20, 60, 80));
    const QImage& out = done();
    int thick = 0;
    // Across the top edge at column 50, rows 10 to 29, exactly two pixels are red; likewise across
    // the right edge along row 40.
    for (int y = 10; y < 30; ++y) thick += px(out, 50, y) == kRed;
    EXPECT_EQ(thick, 2);
    thick = 0;
    for (int x = 70; x < 90; ++x) thick += px(out, x, 40) == kRed;
    EXPECT_EQ(thick, 2);
    // No gap at the corner where the outline closes.
    const TRect ink = inkBox(out, kWhite);
    // inkBox's right and bottom are one past the ink, so minus 1 hits the last inked pixel.
    EXPECT_EQ(px(out, ink.left, ink.top), kRed);
    EXPECT_EQ(px(out, ink.right - 1, ink.bottom - 1), kRed);
}

TEST_F(DcTest, PathFillCoversTheNotchedBoxOnly) {
    // The item box of the time grid: the left edge steps in by 3 below a 5-pixel tab.
    const int top = 20, left = 20, bottom = 60, right = 80;
    // Traced clockwise from the top-left: along the top, down the right, back along the bottom to
    // left + 3, up to the tab's foot, out to left and up to the start.
    const std::vector<QPoint> shape = {{left, top},        {right, top},        {right, bottom},
                                       {left + 3, bottom}, {left + 3, top + 5}, {left, top + 5},
                                       {left, top}};
    // A null pen leaves only the fill, so every blue pixel comes from the brush.
    dc.SelectPen(CreatePen(PS_NULL, 0, 0));
    dc.SelectBrush(TBrush::New(kBlue));
    dc.BeginPath();
    dc.Polyline(shape);
    dc.EndPath();
    dc.StrokeAndFillPath();
    const QImage& out = done();
    EXPECT_EQ(px(out, left + 1, top + 2), kBlue);      // the tab
    EXPECT_EQ(px(out, left + 1, top + 10), kWhite);    // beside the notch
    EXPECT_EQ(px(out, left + 4, bottom - 1), kBlue);   // inside, low
    EXPECT_EQ(px(out, right - 1, bottom - 1), kBlue);  // inside, corner
    EXPECT_EQ(px(out, right + 1, top + 10), kWhite);
    EXPECT_EQ(px(out, left + 10, bottom + 1), kWhite);
}

TEST_F(DcTest, PathIsStrokedWithThePen) {
    dc.SelectPen(CreatePen(PS_SOLID, 1, kRed));
    dc.SelectBrush(TBrush::New(kBlue));
    dc.BeginPath();
    dc.Polyline(box(10, 10, 30, 30));
    dc.EndPath();
    dc.StrokeAndFillPath();
    const QImage& out = done();
    EXPECT_EQ(px(out, 10, 10), kRed);
    EXPECT_EQ(px(out, 30, 30), kRed);
    EXPECT_EQ(px(out, 20, 20), kBlue);
    // The outline of rows and columns 10 to 30, both ends drawn: 2 * 21 + 2 * 19 = 80.
    EXPECT_EQ(countColor(out, kRed), 80);
}

TEST_F(DcTest, NothingIsDrawnWhileAPathIsOpen) {
    dc.SelectPen(CreatePen(PS_SOLID, 1, kRed));
    dc.BeginPath();
    dc.MoveTo(0, 0);
    dc.LineTo(50, 0);
    dc.EndPath();
    // LineTo has run, yet the image stays white until the path is stroked.
    EXPECT_EQ(countColor(img, kRed), 0);
    dc.StrokePath();
    // Columns 0 to 49, the end pixel left out: 50.
    EXPECT_EQ(countColor(done(), kRed), 50);
}

TEST_F(DcTest, ClipRectKeepsDrawingInside) {
    // The clip covers rows 10 to 19 and columns 10 to 29, so the big fill leaves 10 * 20 = 200 red
    // pixels.
    dc.SetClipRect(TRect{10, 10, 20, 30});
    dc.FillRect(TRect{0, 0, 100, 100}, kRed);
    dc.RemoveClip();
    dc.FillRect(TRect{90, 90, 91, 91}, kBlue);
    const QImage& out = done();
    // The ink box runs from the clipped fill to the one blue pixel at row 90, column 90.
    EXPECT_EQ(inkBox(out, kWhite), (TRect{10, 10, 91, 91}));
    EXPECT_EQ(countColor(out, kRed), 200);
    EXPECT_EQ(countColor(out, kBlue), 1);
}

TEST_F(DcTest, GradientFillBlendsEachBandDownwards) {
    // Two bands, each half the height, each blending from its first colour to its second; the
    // second band reverses the first.
    const TGradient today = {{0.5, RGB(255, 237, 121), RGB(255, 216, 157)},
                             {0.5, RGB(255, 216, 157), RGB(255, 237, 121)}};
    // Rows 10 to 29, so each band is 10 rows.
    dc.GradientFill(10, 20, 30, 50, today);
    const QImage& out = done();
    EXPECT_EQ(inkBox(out, kWhite), (TRect{10, 20, 30, 50}));
    EXPECT_EQ(px(out, 20, 10), RGB(255, 237, 121));  // top of the first band
    EXPECT_EQ(px(out, 49, 20), RGB(255, 216, 157));  // top of the second band
    // The last row of a band is 9/10 of the way to its bottom colour (10 rows).
    EXPECT_EQ(px(out, 30, 19), RGB(255, 219, 153));
    // The second band runs back, so its last row is near the first band's top colour.
    EXPECT_EQ(px(out, 30, 29), RGB(255, 234, 125));
    // Rows blend monotonically within a band.
    for (int y = 11; y < 20; ++y)
        EXPECT_LE(GetGValue(px(out, 25, y)), GetGValue(px(out, 25, y - 1)));
}

TEST_F(DcTest, SolidGradientFillsEveryPixelAlike) {
    // Top 0, left 0, bottom 7, right 9: 7 rows by 9 columns, 63 pixels.
    dc.GradientFill(0, 0, 7, 9, {{1, kBlue, kBlue}});
    EXPECT_EQ(countColor(done(), kBlue), 63);
}

TEST_F(DcTest, GradientBrushIsAnchoredAtTheOrigin) {
    // A ramp from y = 0 to y = 100: a shape at the bottom shows only its end.
    TBrushRef brush = GradientBrush(80, 10, 50, 100, {{1, RGB(0, 0, 0), RGB(200, 200, 200)}});
    dc.SelectPen(CreatePen(PS_NULL, 0, 0));
    dc.SelectBrush(brush);
    dc.BeginPath();
    dc.Polyline(box(80, 10, 100, 50));
    dc.EndPath();
    dc.FillPath();
    const QImage& out = done();
    EXPECT_TRUE(nearColor(px(out, 20, 80), RGB(160, 160, 160), 3));
    EXPECT_TRUE(nearColor(px(out, 20, 99), RGB(198, 198, 198), 3));
}

TEST_F(DcTest, DrawTransparentLeavesOutTheTopLeftColour) {
    QImage src(4, 3, QImage::Format_RGB32);
    src.fill(QColor(250, 0, 230));
    src.setPixel(1, 1, qRgb(0, 0, 0));
    src.setPixel(2, 1, qRgb(240, 240, 0));
    TBitmap bitmap(src);
    // The transparent colour is the one at the source's top-left.
    EXPECT_EQ(bitmap.TransparentColor(), RGB(250, 0, 230));
    dc.FillRect(TRect{0, 0, 50, 50}, kBlue);
    dc.DrawTransparent(bitmap, 10, 20);  // row 10, column 20
    const QImage& out = done();
    EXPECT_EQ(countColor(out, RGB(250, 0, 230)), 0);
    EXPECT_EQ(px(out, 21, 11), RGB(0, 0, 0));
    EXPECT_EQ(px(out, 22, 11), RGB(240, 240, 0));
    EXPECT_EQ(px(out, 20, 10), kBlue);
    // Only the two other-coloured pixels land; the ten background pixels of the source leave the
    // blue untouched.
    EXPECT_EQ(countColor(out, kBlue), 50 * 50 - 2);
}

}  // namespace

namespace {

TEST(DcIdleTest, DrawingBeforeBeginIsHarmless) {
    TDC dc;
    dc.FillRect(TRect{0, 0, 10, 10}, 0);
    dc.GradientFill(0, 0, 10, 10, {{1, 0, 255}});
    dc.FrameBox(0, 0, 10, 10, 0);
    dc.MoveTo(0, 0);
    dc.LineTo(10, 10);
    dc.Polyline({{0, 0}, {5, 5}});
    dc.BeginPath();
    dc.Polyline({{0, 0}, {5, 0}, {5, 5}});
    dc.EndPath();
    dc.StrokeAndFillPath();
    dc.DrawTextTransparent("text", TRect{0, 0, 10, 10}, DT_SINGLELINE);
    dc.SetClipRect(TRect{0, 0, 5, 5});
    // Never begun, the DC stays inactive through all of the calls above.
    EXPECT_FALSE(dc.isActive());
    // Text can still be measured without a target.
    EXPECT_GT(dc.GetTextWidth("text"), 0);
}

}  // namespace
