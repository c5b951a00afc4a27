#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPoint>
#include <string>
#include <vector>

#include "toolkit/bitmap.h"
#include "toolkit/brush.h"
#include "toolkit/font.h"
#include "toolkit/gradient.h"
#include "toolkit/pen.h"
#include "toolkit/rect.h"

// Text drawing flags, combined with |.
constexpr int DT_TOP = 0x0;
constexpr int DT_LEFT = 0x0;
constexpr int DT_CENTER = 0x1;
constexpr int DT_RIGHT = 0x2;
constexpr int DT_VCENTER = 0x4;
constexpr int DT_BOTTOM = 0x8;
constexpr int DT_WORDBREAK = 0x10;
constexpr int DT_SINGLELINE = 0x20;
constexpr int DT_NOCLIP = 0x100;
constexpr int DT_NOPREFIX = 0x800;
constexpr int DT_END_ELLIPSIS = 0x8000;

// What a device context holds when drawing begins.
TPenRef DefaultPen();
TBrushRef WhiteBrush();

// A device context: the drawing calls over a QPainter, with the pixel rules
// the calendar's geometry is written for. Antialiasing is off.
// - A filled rectangle covers rows top..bottom-1 and columns left..right-1.
// - A line covers its start pixel but not its end pixel.
// - FrameBox outlines the corners inclusively: rows top and bottom, columns
//   left and right.
// Text is UTF-8. Coordinates are whole pixels; callers truncate fractions.
// One TDC is reused for every paint: Begin/End around each.
class TDC {
public:
    TDC() = default;
    TDC(const TDC&) = delete;
    TDC& operator=(const TDC&) = delete;
    ~TDC();

    // Starts drawing on the device with everything reset: black text, the
    // default GUI font, a black one-pixel pen, a white brush, no clip, pen at (0, 0).
    // clientRect is what GetClientRect reports.
    bool Begin(QPaintDevice* device, const TRect& clientRect);
    void End();
    bool isActive() const { return painter_.isActive(); }

    // Escape hatch for drawing the layer does not offer.
    QPainter& painter() { return painter_; }

    TRect GetClientRect() const { return client_; }

    // Fills; right and bottom edges excluded.
    void FillRect(const TRect& aRect, const TBrush& brush);
    void FillRect(const TRect& aRect, const TBrushRef& brush);
    void FillRect(const TRect& aRect, int nColor);
    // Bands stacked downwards over rows nTop..nBottom-1, each blended from its
    // top colour to its bottom colour; the last band ends at nBottom.
    void GradientFill(int nTop, int nLeft, int nBottom, int nRight, const TGradient& aGrad);
    // One-pixel outline through the four corners, both ends included.
    void FrameBox(int nTop, int nLeft, int nBottom, int nRight, int nColor);

    // Pen, brush and font selection return what was selected before.
    TPenRef SelectPen(TPenRef pen);
    TBrushRef SelectBrush(TBrushRef brush);
    TFontRef SelectFont(TFontRef font);
    const TPenRef& CurrentPen() const { return pen_; }
    const TBrushRef& CurrentBrush() const { return brush_; }
    const TFontRef& CurrentFont() const { return font_; }
    int SetTextColor(int nColor);
    int GetTextColor() const { return nTextColor_; }

    // Lines with the current pen; LineTo leaves its end pixel out and moves the
    // pen there. Inside a path they add to the path instead.
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    // Connected segments through the points {x, y}; the last point's pixel is
    // left out. Does not move the pen.
    void Polyline(const std::vector<QPoint>& aPoints);
    void Polyline(const QPoint* aPoints, int nCount);

    // Paths: between BeginPath and EndPath, MoveTo/LineTo/Polyline record
    // figures. Filling closes every figure and uses the current brush; the
    // stroke uses the current pen. Each call consumes the path.
    void BeginPath();
    void EndPath();
    void StrokeAndFillPath();
    void FillPath();
    void StrokePath();

    // Text in the current font and text colour, no background. Single-line
    // layout follows DT_LEFT/DT_CENTER/DT_RIGHT and DT_TOP/DT_VCENTER/
    // DT_BOTTOM against the font's line height; without DT_SINGLELINE the text
    // breaks at line ends (and at words with DT_WORDBREAK). Clipped to aRect
    // unless DT_NOCLIP. '&' is drawn as it stands. With a turned font the
    // text is placed as if unturned and then turned about the top-left corner
    // of its line: with escapement 900 it runs upwards from there, covering
    // x from that corner's x to x + line height and y from the corner's y - its
    // width to the corner's y.
    void DrawTextTransparent(const std::string& cText, const TRect& aRect, int nFlags);

    // Width of the unturned text in the font (the current one when none given).
    int GetTextWidth(const std::string& cText, const TFontRef& font = nullptr) const;
    // Line height of the default GUI font, whatever font is selected.
    int GetTextHeight() const;

    // Copies a bitmap with its top-left corner at (x = nCol, y = nRow),
    // leaving out every pixel of the colour of the bitmap's top-left pixel.
    void DrawTransparent(const TBitmap& bitmap, int nRow, int nCol);
    void DrawTransparent(const TBitmapRef& bitmap, int nRow, int nCol);
    // Copies a bitmap as it is.
    void DrawBitmap(const TBitmap& bitmap, int nRow, int nCol);

    // Clipping: every later drawing stays inside the rectangle (right and
    // bottom edges excluded) until the clip is removed.
    void SetClipRect(const TRect& aRect);
    void RemoveClip();

private:
    void applyClip();
    void drawSegment(QPoint from, QPoint to);
    void drawLine(const TTextLine& line, int x, int y, int visibleWidth);
    void drawTextLaidOut(const std::string& cText, const TRect& aRect, int nFlags);
    void strokeFigures(const QPainterPath& path);

    QPainter painter_;
    TRect client_;
    TPenRef pen_ = DefaultPen();
    TBrushRef brush_ = WhiteBrush();
    TFontRef font_;         // the default font once Begin has run
    TFontRef painterFont_;  // the font the painter holds now
    int nTextColor_ = 0;
    QPoint pos_;
    bool inPath_ = false;
    QPainterPath path_;
    bool clipped_ = false;
    QRect clip_;
};
