/*
 * Tests fonts and text drawing: the default GUI font's metrics, fonts built from those metrics,
 * and where text drawn through a TDC lands in an RGB32 image. The TextTest fixture draws each
 * string onto a freshly whitened 400x200 image and takes the bounding box of non-white pixels with
 * inkBox. Every expectation is therefore about where ink sits relative to the target rectangle.
 * Rectangles are written top, left, bottom, right, and tolerances of a pixel or two allow for
 * antialiasing and glyph bearings.
 */
#include "toolkit/font.h"

#include <gtest/gtest.h>

#include <string>

#include "pixels.h"
#include "toolkit/dc.h"

namespace {

// Background colour that inkBox ignores, packed into one int like every colour here.
constexpr int kWhite = RGB(255, 255, 255);

TEST(FontTest, DefaultGuiFontHasUsableMetrics) {
    const TFontInfo& info = DefaultGuiFontInfo();
    EXPECT_FALSE(info.cFace.isEmpty());
    EXPECT_GT(info.nWidth, 0);
    // Above 5 rather than above 0, so a degenerate but positive height still fails.
    EXPECT_GT(info.nHeight, 5);
}

TEST(FontTest, FontMadeFromTheMetricsKeepsThem) {
    const TFontInfo& info = DefaultGuiFontInfo();
    TFont regular(info.cFace, info.nWidth, info.nHeight);
    EXPECT_EQ(regular.LineHeight(), info.nHeight);
    // The average width is measured by the font and can round differently from the requested
    // width, hence the 1 pixel slack.
    EXPECT_NEAR(regular.AverageCharWidth(), info.nWidth, 1);

    TFont bold(info.cFace, info.nWidth, info.nHeight, true);
    EXPECT_TRUE(bold.qfont().bold());
    EXPECT_GT(bold.TextWidth(std::string("Wednesday 28")),
              regular.TextWidth(std::string("Wednesday 28")));

    TFont big(info.cFace, info.nWidth * 2, info.nHeight * 2);
    EXPECT_NEAR(big.LineHeight(), 2 * info.nHeight, 1);
    const int w1 = regular.TextWidth(std::string("September 2026"));
    const int w2 = big.TextWidth(std::string("September 2026"));
    // Doubling the size should roughly double the width. Integer bounds keep it between 1.7x and
    // 2.3x; with w1 = 100, w2 must lie strictly between 170 and 230.
    EXPECT_GT(w2, w1 * 17 / 10);
    EXPECT_LT(w2, w1 * 23 / 10);
}

TEST(FontTest, ExplicitLineHeightsAreMet) {
    for (int h : {10, 13, 16, 24, 40}) {
        // Width 0 is passed so only the requested height is under test. Each height may miss by at
        // most one pixel.
        TFont f(DefaultGuiFontInfo().cFace, 0, h);
        EXPECT_LE(std::abs(f.LineHeight() - h), 1) << h;
    }
}

// Text drawn into an image: where its ink lands.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override { img.fill(Qt::white); }
    // Draws with the given flags, an optional font and a colour that defaults to black, then
    // returns the ink box of the whole image.
    TRect draw(const std::string& text, const TRect& rect, int flags, TFontRef font = nullptr,
               int color = 0) {
        // Refilled on every call because SetUp's fill only serves the first draw of a test.
        // Without it, a second draw would measure the first one's ink too.
        img.fill(Qt::white);
        TDC dc;
        // The context's own rectangle is the whole image, so only the flags and the text rectangle
        // decide clipping.
        dc.Begin(&img, TRect{0, 0, img.height(), img.width()});
        if (font) dc.SelectFont(font);
        dc.SetTextColor(color);
        dc.DrawTextTransparent(text, rect, flags);
        dc.End();
        return inkBox(img, kWhite);
    }
    // Both rectangles have exclusive bottom and right edges, so ink flush with the edge still
    // counts as inside.
    static bool inside(const TRect& ink, const TRect& r) {
        return ink.top >= r.top && ink.left >= r.left && ink.bottom <= r.bottom &&
               ink.right <= r.right;
    }

    QImage img{400, 200, QImage::Format_RGB32};
};

TEST_F(TextTest, LongTextIsClippedToItsRectangle) {
    const TRect r{40, 50, 60, 120};
    const TRect ink = draw("10:30 am  A subject far too long for its box", r,
                           DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(inside(ink, r));
    EXPECT_GE(ink.right, r.right - 3);  // it does run to the edge
}

TEST_F(TextTest, NoClipLetsTextRunOn) {
    const TRect r{40, 50, 60, 120};
    const TRect ink = draw("10:30 am  A subject far too long for its box", r,
                           DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
    // Same text and rectangle as the clipped case, but the ink must run well past the right edge.
    EXPECT_GT(ink.right, r.right + 20);
}

TEST_F(TextTest, SingleLineIsCentredVertically) {
    const TRect r{20, 10, 120, 300};
    const TRect ink = draw("Hxg", r, DT_SINGLELINE | DT_VCENTER);
    const int lh = TFont::Default()->LineHeight();
    // Expected top of the centred line. With r 100 tall and lh 16, lineTop = 20 + (100 - 16) / 2 =
    // 62, so ink must stay within rows 62 to 78.
    const int lineTop = r.top + (r.height() - lh) / 2;
    EXPECT_GE(ink.top, lineTop);
    EXPECT_LE(ink.bottom, lineTop + lh);
    // The cap of H and the descender of g spread the ink over most of the line, so its middle lies
    // near the rectangle's middle.
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (r.top + r.bottom) / 2.0, lh / 3.0);

    // Without DT_VCENTER the line sits at the top, so ink starts within the first line height.
    const TRect top = draw("Hxg", r, DT_SINGLELINE);
    EXPECT_LT(top.top, r.top + lh);
}

TEST_F(TextTest, HorizontalAlignment) {
    const TRect r{20, 100, 50, 300};
    const std::string text = "Thursday";
    const int tw = TFont::Default()->TextWidth(text);

    const TRect left = draw(text, r, DT_SINGLELINE | DT_LEFT);
    EXPECT_LE(left.left - r.left, 2);

    const TRect right = draw(text, r, DT_SINGLELINE | DT_RIGHT);
    EXPECT_LE(r.right - right.right, 2);
    // The ink may start no further left than one text width, less a pixel, from the right edge.
    EXPECT_GE(right.left, r.right - tw - 1);

    const TRect centre = draw(text, r, DT_SINGLELINE | DT_CENTER);
    EXPECT_NEAR((centre.left + centre.right) / 2.0, (r.left + r.right) / 2.0, 2.5);
}

TEST_F(TextTest, TextTakesTheTextColour) {
    const TRect ink = draw("MMMM", TRect{10, 10, 60, 200}, DT_SINGLELINE, nullptr, RGB(200, 0, 0));
    ASSERT_FALSE(ink.isEmpty());
    // Glyph edges may blend with the background; the strokes carry the colour itself.
    int strong = 0;
    for (int y = ink.top; y < ink.bottom; ++y)
        for (int x = ink.left; x < ink.right; ++x) {
            const int c = px(img, x, y);
            // Every inked pixel must be a blend of the red and white: green equal to blue and red
            // at least green. A half blend of RGB(200, 0, 0) with white gives about (227, 128,
            // 128).
            EXPECT_TRUE(GetGValue(c) == GetBValue(c) && GetRValue(c) >= GetGValue(c))
                << x << "," << y;
            // Counts pixels of exactly the text colour, so at least one stroke was drawn
            // unblended.
            strong += c == RGB(200, 0, 0);
        }
    EXPECT_GT(strong, 0);
}

TEST_F(TextTest, TurnedTextRunsUpwardsFromItsCorner) {
    const TFontInfo& info = DefaultGuiFontInfo();
    TFontRef label = TFont::New(info.cFace, info.nWidth, info.nHeight, false, 900, 900);
    const std::string text = "Sep 28 - Oct  4";
    const int tw = label->TextWidth(text);
    const int th = info.nHeight;
    // The text must be much longer than the line is high, or the tall-and-narrow check could not
    // tell turned text from flat text.
    ASSERT_GT(tw, 2 * th);

    // The label of a month view week row, with the rectangle that centres the
    // turned text in it.
    const TRect cell{60, 2, 180, 22};
    // Extends the cell down by tw + th and right by tw - th. With tw 80 and th 13 this gives {60,
    // 2, 273, 89}.
    const TRect r{cell.top, cell.left, cell.bottom + tw + th, cell.right + tw - th};
    const TRect ink = draw(text, r, DT_SINGLELINE | DT_VCENTER | DT_CENTER, label);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.height(), 2 * ink.width());  // tall and narrow
    EXPECT_TRUE(inside(ink, cell))
        << ink.top << " " << ink.left << " " << ink.bottom << " " << ink.right;
    // The turned label must be centred on the cell's height within 3 pixels.
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (cell.top + cell.bottom) / 2.0, 3);
}

TEST_F(TextTest, TurnedTextReadsUpwards) {
    // Adding characters after the first lengthens the text upwards: the first
    // stays where it was, at the bottom.
    TFontRef up = TFont::New(DefaultGuiFontInfo().cFace, 0, 20, false, 900, 900);
    const TRect r{100, 100, 140, 140};
    const TRect one = draw("W", r, DT_SINGLELINE | DT_NOCLIP, up);
    // The spaces put the second W far from the first, so growth in one direction is unmistakable.
    const TRect more = draw("W      W", r, DT_SINGLELINE | DT_NOCLIP, up);
    ASSERT_FALSE(one.isEmpty());
    EXPECT_NEAR(more.bottom, one.bottom, 1);
    EXPECT_LT(more.top, one.top - 20);
    EXPECT_NEAR(more.left, one.left, 1);
    EXPECT_NEAR(more.right, one.right, 1);
    // It starts at the corner of the unturned line and goes up and right of it.
    EXPECT_LE(one.bottom, r.top + 1);
    EXPECT_GE(one.left, r.left - 1);
}

TEST_F(TextTest, SingleLineKeepsLineBreaksOnOneLine) {
    const TRect r{20, 10, 120, 390};
    const TRect one = draw("Mon", r, DT_SINGLELINE);
    // DT_SINGLELINE keeps the newline on the same line: same vertical extent, wider ink.
    const TRect two = draw("Mon\nMon", r, DT_SINGLELINE);
    EXPECT_EQ(two.top, one.top);
    EXPECT_EQ(two.bottom, one.bottom);
    EXPECT_GT(two.right, one.right + 10);
}

TEST_F(TextTest, TextClipMeetsTheContextClipAndGivesItBack) {
    TDC dc;
    dc.Begin(&img, TRect{0, 0, img.height(), img.width()});
    // Clip to the left 60 columns over the full height. The text draw must respect it and leave it
    // in place afterwards.
    dc.SetClipRect(TRect{0, 0, 200, 60});
    dc.DrawTextTransparent("WWWWWWWWWWWWWWWWWWWW", TRect{10, 10, 40, 300}, DT_SINGLELINE);
    dc.FillRect(TRect{100, 0, 110, 400}, RGB(0, 0, 255));  // still under the context's clip
    dc.End();
    // Only the top 50 rows are measured, so the blue band further down does not count as text ink.
    const TRect text = inkBox(img.copy(0, 0, 400, 50), kWhite);
    EXPECT_LE(text.right, 60);
    // The text reaches at least column 55, so it was cut at the clip rather than simply being
    // short.
    EXPECT_GE(text.right, 55);
    // The band is 400 wide and 10 high, but only 60 columns survive the still-active clip: 600
    // pixels.
    EXPECT_EQ(countColor(img, RGB(0, 0, 255)), 60 * 10);
}

TEST_F(TextTest, WithoutSingleLineTextBreaks) {
    const int lh = TFont::Default()->LineHeight();
    const TRect r{10, 10, 190, 90};
    // An explicit newline breaks the line even without DT_WORDBREAK.
    const TRect lines = draw("Monday\nTuesday", r, DT_LEFT);
    EXPECT_GT(lines.height(), lh + 2);
    // Words that do not fit in 80 columns wrap onto more than two lines and stay within the
    // rectangle.
    const TRect words = draw("Monday Tuesday Wednesday Thursday", r, DT_WORDBREAK);
    EXPECT_GT(words.height(), 2 * lh);
    EXPECT_TRUE(inside(words, r));
}

TEST_F(TextTest, EndEllipsisStaysInside) {
    const TRect r{10, 10, 40, 80};
    const TRect ink =
        draw("A subject much longer than the box", r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_TRUE(inside(ink, r));
}

TEST_F(TextTest, WidthAndHeightQueries) {
    TDC dc;
    dc.Begin(&img, TRect{0, 0, 200, 400});
    // Width and height 0 with bold set, measured against the same font's own TextWidth.
    TFontRef bold = TFont::New(DefaultGuiFontInfo().cFace, 0, 0, true);
    EXPECT_EQ(dc.GetTextWidth("Mon", bold), bold->TextWidth(std::string("Mon")));
    // The empty string measures 0 with the currently selected font.
    EXPECT_EQ(dc.GetTextWidth(""), 0);
    dc.SelectFont(bold);
    EXPECT_EQ(dc.GetTextWidth("Mon"), bold->TextWidth(std::string("Mon")));
    // The line height of the default font, whatever is selected.
    EXPECT_EQ(dc.GetTextHeight(), DefaultGuiFontInfo().nHeight);
}

}  // namespace
