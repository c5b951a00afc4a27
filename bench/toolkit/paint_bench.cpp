// The paint of a full-screen week view as the calendar draws it: background,
// grid, row lines with labels, header cells, 500 item boxes with their text,
// arrows and title, all through the toolkit's device context.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <string>
#include <vector>

#include "toolkit/control.h"
#include "toolkit/dc.h"

namespace {

// kToday's two entries mirror each other's colors; the other gradients keep one color from start
// to end.
const TGradient kCellNormal = {{1, RGB(255, 255, 255), RGB(255, 255, 255)}};
const TGradient kHeader = {{1, RGB(165, 191, 225), RGB(165, 191, 225)}};
const TGradient kToday = {{0.5, RGB(255, 237, 121), RGB(255, 216, 157)},
                          {0.5, RGB(255, 216, 157), RGB(255, 237, 121)}};
const TGradient kItem = {{1, RGB(225, 234, 247), RGB(181, 202, 230)}};
constexpr int kGrid = RGB(141, 174, 217);
constexpr int kGrid2 = RGB(230, 237, 247);

struct Box {
    int top, left, bottom, right;
    std::string subject;
};

// Lays 500 boxes out in 7 day columns and 40 slots 24 px apart, each box 46 px tall. Items 280 to
// 499 reuse the same slots in the right half of their column. For width 1920, cw = (1920 - 68) / 7
// = 264. Item 283 is then day 3, slot 0, lane 1: left = 50 + 792 + 132 = 974, top 61, bottom 107,
// right 1105.
std::vector<Box> makeItems(int width) {
    std::vector<Box> items;
    const int cw = (width - 52 - 16) / 7;
    for (int i = 0; i < 500; ++i) {
        const int day = i % 7;
        const int slot = (i / 7) % 40;
        const int lane = (i / 280) % 2;
        const int left = 50 + day * cw + lane * cw / 2;
        items.push_back({60 + slot * 24 + 1, left, 60 + slot * 24 + 47, left + cw / 2 - 1,
                         "Appointment number " + std::to_string(i)});
    }
    return items;
}

// Coordinates go top, left, bottom, right. For w = 1920, gw = 1866 and each day column is cw = 266
// px wide, starting at x = 50 to the right of the labels.
void paintWeek(TDC& dc, const std::vector<Box>& items, const TFontRef& font, const TFontRef& bold,
               const TFontRef& top, const TBitmapRef& arrow) {
    const TRect client = dc.GetClientRect();
    const int w = client.right, h = client.bottom;
    const int gw = w - 2 - 2 - 50, cw = gw / 7;
    dc.FillRect(client, TBrush::New(RGB(255, 255, 255)));
    dc.FrameBox(60, 50, h - 2, 50 + gw, kGrid);
    dc.GradientFill(61, 51, h - 3, 50 + gw, kCellNormal);
    TFontRef oldFont = dc.SelectFont(font);
    int oldColor = dc.SetTextColor(0);
    // Draws one line every 24 px from y = 60 while the line is above the bottom; for h = 1080 that
    // is rows 0 to 42. Even rows get a darker full-width line and the label r / 2 + " am". Odd
    // rows get a lighter line that starts inside the grid.
    for (int r = 0; r * 24 + 60 < h; ++r) {
        const int y = 60 + r * 24;
        TPenRef pen = CreatePen(PS_SOLID, 1, r % 2 ? kGrid2 : kGrid);
        TPenRef old = dc.SelectPen(pen);
        dc.MoveTo(r % 2 ? 51 : 0, y);
        dc.LineTo(50 + gw, y);
        dc.SelectPen(old);
        if (r % 2 == 0)
            dc.DrawTextTransparent(std::to_string(r / 2) + " am", TRect{y, 0, y + 24, 48},
                                   DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    }
    for (int i = 1; i < 7; ++i) {
        TPenRef pen = CreatePen(PS_SOLID, 1, kGrid);
        TPenRef old = dc.SelectPen(pen);
        dc.MoveTo(50 + i * cw, 35);
        dc.LineTo(50 + i * cw, h);
        dc.SelectPen(old);
    }
    // Each box is filled through a path with a null pen, then outlined by drawing the same
    // polyline again with a solid pen. The shape closes on its first point and has a 3 px step on
    // the left below its top 5 px.
    for (const Box& b : items) {
        TBrushRef brush = GradientBrush(b.top, b.left, b.right, b.bottom, kItem);
        const QPoint shape[] = {{b.left, b.top},         {b.right, b.top},
                                {b.right, b.bottom},     {b.left + 3, b.bottom},
                                {b.left + 3, b.top + 5}, {b.left, b.top + 5},
                                {b.left, b.top}};
        TPenRef nullPen = CreatePen(PS_NULL, 0, 0);
        TPenRef oldPen = dc.SelectPen(nullPen);
        TBrushRef oldBrush = dc.SelectBrush(brush);
        dc.BeginPath();
        dc.Polyline(shape, 7);
        dc.EndPath();
        dc.StrokeAndFillPath();
        // This pen is new. oldPen, kept from the first selection, is restored below.
        dc.SelectPen(CreatePen(PS_SOLID, 1, kGrid));
        dc.Polyline(shape, 7);
        dc.DrawTextTransparent("10:30 am  " + b.subject,
                               TRect{b.top, b.left + 3, b.bottom, b.right - 3},
                               DT_SINGLELINE | DT_VCENTER);
        dc.SelectPen(oldPen);
        dc.SelectBrush(oldBrush);
    }
    // Headers are drawn after the items, and the fourth cell (i == 3) gets the today gradient. The
    // day number is drawn in bold, then the regular font is selected again for the next cell.
    for (int i = 0; i < 7; ++i) {
        const int left = 51 + i * cw;
        dc.GradientFill(36, left, 59, left + cw - 1, i == 3 ? kToday : kHeader);
        dc.DrawTextTransparent("Wednesday", TRect{35, left, 60, left + cw - 1},
                               DT_SINGLELINE | DT_VCENTER | DT_CENTER);
        dc.SelectFont(bold);
        dc.DrawTextTransparent("28", TRect{35, left, 60, left + 20}, DT_SINGLELINE | DT_VCENTER);
        dc.SelectFont(font);
    }
    dc.FrameBox(35, 50, 60, 50 + gw, kGrid);
    dc.DrawTransparent(arrow, 15, 40);
    dc.DrawTransparent(arrow, 15, 15);
    dc.SelectFont(top);
    dc.DrawTextTransparent("September 28, 2026 - October 04, 2026", TRect{1, 72, 30, w},
                           DT_SINGLELINE | DT_VCENTER);
    dc.SelectFont(oldFont);
    dc.SetTextColor(oldColor);
}

class WeekControl : public TControl {
public:
    // The bold and double-size fonts come from the default GUI font. The arrow is an 8 x 11 image
    // of one color with a black line at column 2, rows 1 to 9.
    WeekControl() {
        const TFontInfo& info = DefaultGuiFontInfo();
        bold_ = TFont::New(info.cFace, info.nWidth, info.nHeight, true);
        top_ = TFont::New(info.cFace, info.nWidth * 2, info.nHeight * 2);
        QImage a(8, 11, QImage::Format_RGB32);
        a.fill(QColor(250, 0, 230));
        for (int y = 1; y < 10; ++y) a.setPixel(2, y, qRgb(0, 0, 0));
        arrow_ = std::make_shared<TBitmap>(a);
        // The items are laid out for the same width the control is resized to.
        resize(1920, 1080);
        items_ = makeItems(1920);
    }
    int Paint() override {
        TDC& dc = BeginBuffer();
        paintWeek(dc, items_, oFont, bold_, top_, arrow_);
        EndBuffer();
        return 0;
    }
    // Returning 0 without drawing leaves the background to Paint, which fills the whole client
    // area itself.
    int EraseBkGnd(TDC&) override { return 0; }

private:
    TFontRef bold_, top_;
    TBitmapRef arrow_;
    std::vector<Box> items_;
};

// The whole window paint of a 1920x1080 control: buffer, drawing and the copy.
void BM_WeekViewPaint1080p(benchmark::State& state) {
    WeekControl c;
    QImage target(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // An empty QRegion renders the whole control. DrawChildren without DrawWindowBackground
        // leaves the background to the control's own paint.
        c.render(&target, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_WeekViewPaint1080p)->Unit(benchmark::kMillisecond);

// Only the drawing, into a reused image.
void BM_WeekViewDrawOnly(benchmark::State& state) {
    WeekControl c;
    for (auto _ : state) {
        // Calling Paint directly skips the render call, and the drawn image is read back through
        // Buffer().
        c.Paint();
        benchmark::DoNotOptimize(c.Buffer().constBits());
    }
}
BENCHMARK(BM_WeekViewDrawOnly)->Unit(benchmark::kMillisecond);

void BM_ItemText(benchmark::State& state) {
    QImage img(400, 100, QImage::Format_RGB32);
    TDC dc;
    dc.Begin(&img, TRect{0, 0, 100, 400});
    // The same kind of text as an item's, in a 140 px wide box. BM_ItemTextNoClip draws it the
    // same way with DT_NOCLIP added, for comparison.
    const std::string text = "10:30 am  Appointment with a long subject";
    for (auto _ : state)
        dc.DrawTextTransparent(text, TRect{10, 10, 57, 150}, DT_SINGLELINE | DT_VCENTER);
}
BENCHMARK(BM_ItemText);

// One item box without its text: gradient brush, path fill, outline.
void BM_ItemBox(benchmark::State& state) {
    QImage img(400, 100, QImage::Format_RGB32);
    TDC dc;
    dc.Begin(&img, TRect{0, 0, 100, 400});
    const int t = 10, l = 10, b = 57, r = 150;
    const QPoint shape[] = {{l, t}, {r, t}, {r, b}, {l + 3, b}, {l + 3, t + 5}, {l, t + 5}, {l, t}};
    for (auto _ : state) {
        // Brush and pens are made anew on each pass, as paintWeek does for each item.
        TBrushRef brush = GradientBrush(t, l, r, b, kItem);
        TPenRef oldPen = dc.SelectPen(CreatePen(PS_NULL, 0, 0));
        TBrushRef oldBrush = dc.SelectBrush(brush);
        dc.BeginPath();
        dc.Polyline(shape, 7);
        dc.EndPath();
        dc.StrokeAndFillPath();
        dc.SelectPen(CreatePen(PS_SOLID, 1, kGrid));
        dc.Polyline(shape, 7);
        dc.SelectPen(oldPen);
        dc.SelectBrush(oldBrush);
    }
}
BENCHMARK(BM_ItemBox);

void BM_ItemTextNoClip(benchmark::State& state) {
    QImage img(400, 100, QImage::Format_RGB32);
    TDC dc;
    dc.Begin(&img, TRect{0, 0, 100, 400});
    const std::string text = "10:30 am  Appointment with a long subject";
    for (auto _ : state)
        dc.DrawTextTransparent(text, TRect{10, 10, 57, 150},
                               DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
}
BENCHMARK(BM_ItemTextNoClip);

}  // namespace

int main(int argc, char** argv) {
    // When no platform is set, Qt is told to use offscreen, so the benchmark runs without a
    // display. QApplication is used rather than QCoreApplication because the control is rendered
    // as a widget.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
