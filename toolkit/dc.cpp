/*
 * Implements TDC, the drawing layer over one QPainter. Begin resets all state on a device, and
 * each drawing call returns early when no paint is active. The selected pen, brush and font are
 * held as references and applied to the painter per call, and a null selection falls back to the
 * shared default pen, white brush or default font. One-pixel solid lines are laid down as pixel
 * fills so that the end pixel is left out. Between BeginPath and a fill or stroke,
 * MoveTo/LineTo/Polyline record figures into path_. Text uses cached glyph runs for plain single
 * lines and Qt's layout otherwise, and the DC clip is restored after text sets its own.
 */
#include "toolkit/dc.h"

#include <QPainterPath>
#include <algorithm>
#include <limits>
#include <utility>

#include "toolkit/color.h"

TPenRef DefaultPen() {
    // The function-local static is built once on first use and shared by every TDC; selecting a
    // null pen returns this same object.
    static const TPenRef pen = CreatePen(PS_SOLID, 1, 0);
    return pen;
}

TBrushRef WhiteBrush() {
    static const TBrushRef brush = TBrush::New(RGB(255, 255, 255));
    return brush;
}

TDC::~TDC() {
    // A painter still active is ended before the TDC goes.
    End();
}

bool TDC::Begin(QPaintDevice* device, const TRect& clientRect) {
    // Ending first lets Begin be called again without End, because QPainter::begin fails on a
    // painter that is already active.
    End();
    if (!device || !painter_.begin(device)) return false;
    // With antialiasing off, fills and lines land on whole pixels, which the pixel rules in
    // drawSegment and FrameBox rely on.
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    client_ = clientRect;
    pen_ = DefaultPen();
    brush_ = WhiteBrush();
    font_ = TFont::Default();
    // The new painter holds none of our fonts yet, so clearing the cache makes the next text call
    // set it.
    painterFont_.reset();
    nTextColor_ = 0;
    pos_ = QPoint(0, 0);
    inPath_ = false;
    path_.clear();
    // A clip from an earlier paint is not carried into this one, even one set before Begin.
    clipped_ = false;
    return true;
}

void TDC::End() {
    // Only an active painter is ended, so End may run twice, for example explicitly and again from
    // the destructor.
    if (painter_.isActive()) painter_.end();
    painterFont_.reset();
    inPath_ = false;
    path_.clear();
}

// --- Fills. ---

void TDC::FillRect(const TRect& aRect, const TBrush& brush) {
    if (!painter_.isActive()) return;
    if (aRect.isEmpty()) return;
    painter_.fillRect(aRect.toQRect(), brush.qbrush());
}

void TDC::FillRect(const TRect& aRect, const TBrushRef& brush) {
    // A null brush reference draws nothing here, unlike SelectBrush, which falls back to white.
    if (brush) FillRect(aRect, *brush);
}

void TDC::FillRect(const TRect& aRect, int nColor) {
    if (!painter_.isActive()) return;
    if (aRect.isEmpty()) return;
    painter_.fillRect(aRect.toQRect(), toQColor(nColor));
}

void TDC::GradientFill(int nTop, int nLeft, int nBottom, int nRight, const TGradient& aGrad) {
    if (!painter_.isActive()) return;
    // An empty or inverted box draws nothing; unlike FrameBox, the corners are not swapped.
    if (nRight <= nLeft || nBottom <= nTop) return;
    // GradientSpans splits the rows into per-band ranges from..to-1.
    for (const TGradSpan& s : GradientSpans(nTop, nBottom, aGrad)) {
        const TGradBand& band = *s.band;
        if (band.nColorTop == band.nColorBottom) {
            painter_.fillRect(QRect(nLeft, s.from, nRight - nLeft, s.to - s.from),
                              toQColor(band.nColorTop));
            continue;
        }
        // Row by row gives the exact blend; runs of one colour become one fill.
        int runStart = s.from;
        int runColor = GradientColorAt(band, s.from, s.to, s.from);
        for (int y = s.from + 1; y <= s.to; ++y) {
            const int c = y < s.to ? GradientColorAt(band, s.from, s.to, y) : -1;
            if (c == runColor) continue;
            painter_.fillRect(QRect(nLeft, runStart, nRight - nLeft, y - runStart),
                              toQColor(runColor));
            runStart = y;
            runColor = c;
        }
    }
}

void TDC::FrameBox(int nTop, int nLeft, int nBottom, int nRight, int nColor) {
    if (!painter_.isActive()) return;
    // The corners may come in either order; swapping keeps the width and height positive.
    if (nBottom < nTop) std::swap(nTop, nBottom);
    if (nRight < nLeft) std::swap(nLeft, nRight);
    const QColor c = toQColor(nColor);
    // Both ends count: nLeft 2 and nRight 5 give a width of 4, covering columns 2..5.
    const int w = nRight - nLeft + 1;
    const int h = nBottom - nTop + 1;
    // Four one-pixel fills rather than a pen outline keep the corners exact whatever pen is
    // selected.
    painter_.fillRect(QRect(nLeft, nTop, w, 1), c);
    painter_.fillRect(QRect(nLeft, nBottom, w, 1), c);
    painter_.fillRect(QRect(nLeft, nTop, 1, h), c);
    painter_.fillRect(QRect(nRight, nTop, 1, h), c);
}

// --- Selection. ---

TPenRef TDC::SelectPen(TPenRef pen) {
    // The old pen is returned so the caller can reselect it.
    TPenRef old = std::move(pen_);
    pen_ = pen ? std::move(pen) : DefaultPen();
    return old;
}

TBrushRef TDC::SelectBrush(TBrushRef brush) {
    TBrushRef old = std::move(brush_);
    brush_ = brush ? std::move(brush) : WhiteBrush();
    return old;
}

TFontRef TDC::SelectFont(TFontRef font) {
    TFontRef old = std::move(font_);
    font_ = font ? std::move(font) : TFont::Default();
    return old;
}

int TDC::SetTextColor(int nColor) {
    return std::exchange(nTextColor_, nColor);
}

// --- Lines and paths. ---

void TDC::drawSegment(QPoint from, QPoint to) {
    if (!painter_.isActive()) return;
    // A line leaves out its end pixel, so a zero-length segment has no pixels to draw.
    if (pen_->isNull() || from == to) return;
    if (pen_->nWidth() == 1 && pen_->nStyle() == PS_SOLID) {
        const QColor c = pen_->qpen().color();
        // Straight lines are the common case: one fill of the pixels before the end point.
        if (from.y() == to.y()) {
            // The start is included and the end left out in both directions: (2,5)→(6,5) covers x
            // 2..5, while (6,5)→(2,5) covers x 3..6.
            const int x0 = to.x() > from.x() ? from.x() : to.x() + 1;
            const int x1 = to.x() > from.x() ? to.x() - 1 : from.x();
            painter_.fillRect(QRect(x0, from.y(), x1 - x0 + 1, 1), c);
            return;
        }
        if (from.x() == to.x()) {
            const int y0 = to.y() > from.y() ? from.y() : to.y() + 1;
            const int y1 = to.y() > from.y() ? to.y() - 1 : from.y();
            painter_.fillRect(QRect(from.x(), y0, 1, y1 - y0 + 1), c);
            return;
        }
        // Any other slope: step along the major axis, leaving the end pixel out.
        const int dx = to.x() - from.x();
        const int dy = to.y() - from.y();
        const int n = std::max(std::abs(dx), std::abs(dy));
        painter_.setPen(Qt::NoPen);
        for (int i = 0; i < n; ++i) {
            const int x = from.x() + (2 * dx * i + (dx >= 0 ? n : -n)) / (2 * n);
            const int y = from.y() + (2 * dy * i + (dy >= 0 ? n : -n)) / (2 * n);
            painter_.fillRect(QRect(x, y, 1, 1), c);
        }
        return;
    }
    // Wider or styled pens are handed to QPainter::drawLine as they are.
    painter_.setPen(pen_->qpen());
    painter_.setBrush(Qt::NoBrush);
    painter_.drawLine(from, to);
}

void TDC::MoveTo(int x, int y) {
    pos_ = QPoint(x, y);
    // Inside a path, MoveTo starts a new figure.
    if (inPath_) path_.moveTo(pos_);
}

void TDC::LineTo(int x, int y) {
    const QPoint to(x, y);
    if (inPath_) {
        // A LineTo with no earlier MoveTo in the path starts its figure at the current pen
        // position.
        if (path_.elementCount() == 0) path_.moveTo(pos_);
        path_.lineTo(to);
    } else {
        drawSegment(pos_, to);
    }
    pos_ = to;
}

void TDC::Polyline(const std::vector<QPoint>& aPoints) {
    Polyline(aPoints.data(), static_cast<int>(aPoints.size()));
}

void TDC::Polyline(const QPoint* aPoints, int nCount) {
    // Fewer than two points neither draw nor add to the path.
    if (nCount < 2) return;
    if (inPath_) {
        // Inside a path, each Polyline becomes its own figure and pos_ is left unchanged.
        path_.moveTo(aPoints[0]);
        for (int i = 1; i < nCount; ++i) path_.lineTo(aPoints[i]);
        return;
    }
    if (pen_->isNull() || !painter_.isActive()) return;
    // With one-pixel pens each shared corner is drawn once, as the start of the next segment, and
    // the last point's pixel is left out.
    if (pen_->nWidth() == 1) {
        for (int i = 1; i < nCount; ++i) drawSegment(aPoints[i - 1], aPoints[i]);
        return;
    }
    // Wide pens join their corners.
    painter_.setPen(pen_->qpen());
    painter_.setBrush(Qt::NoBrush);
    painter_.drawPolyline(aPoints, nCount);
}

void TDC::BeginPath() {
    // Any unfinished path is discarded.
    path_.clear();
    inPath_ = true;
}

void TDC::EndPath() {
    // Recording stops, but path_ is kept for the fill or stroke that follows.
    inPath_ = false;
}

void TDC::strokeFigures(const QPainterPath& path) {
    if (!painter_.isActive()) return;
    if (pen_->isNull()) return;
    std::vector<QPoint> figure;
    auto flush = [&] {
        if (figure.size() >= 2) Polyline(figure);
        figure.clear();
    };
    // Recording is switched off so that Polyline draws instead of appending to the path being
    // read, and it is restored afterwards.
    const bool wasInPath = std::exchange(inPath_, false);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // Each moveTo element closes the current figure; a figure of one point, a bare MoveTo,
        // draws nothing.
        if (e.isMoveTo()) flush();
        // Element coordinates are truncated to whole pixels.
        figure.push_back(QPoint(int(e.x), int(e.y)));
    }
    flush();
    inPath_ = wasInPath;
}

void TDC::FillPath() {
    // Filling ends recording even without EndPath.
    inPath_ = false;
    if (!path_.isEmpty() && painter_.isActive()) {
        QPainterPath closed = path_;
        // fillPath treats every open figure as closed, and with odd-even filling the areas where
        // figures overlap cancel out.
        closed.setFillRule(Qt::OddEvenFill);
        painter_.fillPath(closed, brush_->qbrush());
    }
    // The path is cleared even when nothing was drawn, so every call consumes it.
    path_.clear();
}

void TDC::StrokePath() {
    inPath_ = false;
    strokeFigures(path_);
    path_.clear();
}

void TDC::StrokeAndFillPath() {
    inPath_ = false;
    // A copy is taken because FillPath clears path_; filling first puts the outline on top of the
    // fill.
    const QPainterPath path = path_;
    FillPath();
    strokeFigures(path);
}

// --- Text. ---

int TDC::GetTextWidth(const std::string& cText, const TFontRef& font) const {
    // An explicit font wins, then the selected one, then the default.
    const TFontRef& f = font ? font : font_;
    return f ? f->TextWidth(cText) : TFont::Default()->TextWidth(cText);
}

int TDC::GetTextHeight() const {
    return DefaultGuiFontInfo().nHeight;
}

void TDC::DrawTextTransparent(const std::string& cText, const TRect& aRect, int nFlags) {
    if (cText.empty() || !painter_.isActive()) return;
    // Before any Begin, font_ is null, so the default font is put in its place.
    if (!font_) font_ = TFont::Default();
    const TFont& font = *font_;
    // The references are compared, so setFont runs only when a different font has been selected
    // since the last text call.
    if (painterFont_ != font_) {
        painter_.setFont(font.qfont());
        painterFont_ = font_;
    }
    painter_.setPen(toQColor(nTextColor_));
    const bool clip = !(nFlags & DT_NOCLIP);
    QRect clipRect;
    if (clip) {
        // Text is clipped to the intersection with any SetClipRect clip. An empty intersection
        // returns before setClipRect, leaving the earlier clip untouched.
        clipRect = clipped_ ? clip_.intersected(aRect.toQRect()) : aRect.toQRect();
        if (clipRect.isEmpty()) return;
        painter_.setClipRect(clipRect);
    }

    // Multi-line and ellipsis text go through Qt's layout; plain single lines use the font's
    // cached glyph runs.
    if (!(nFlags & DT_SINGLELINE) || (nFlags & DT_END_ELLIPSIS)) {
        drawTextLaidOut(cText, aRect, nFlags);
    } else {
        const TTextLine& line = font.Line(cText);
        int x = aRect.left;
        if (nFlags & DT_RIGHT) {
            x = aRect.right - line.width;
        } else if (nFlags & DT_CENTER) {
            x = aRect.left + (aRect.width() - line.width) / 2;
        }
        int y = aRect.top;
        if (nFlags & DT_BOTTOM) {
            y = aRect.bottom - font.LineHeight();
        } else if (nFlags & DT_VCENTER) {
            y = aRect.top + (aRect.height() - font.LineHeight()) / 2;
        }
        // Escapement is in tenths of a degree, and whole turns count as upright. Qt rotates
        // clockwise with y pointing down, hence the minus sign, and the turned line is not cut by
        // width.
        if (font.nEscapement() % 3600 != 0) {
            // Turned text: laid out as if upright, then turned about its line's top-left corner.
            painter_.save();
            painter_.translate(x, y);
            painter_.rotate(-font.nEscapement() / 10.0);
            drawLine(line, 0, 0, std::numeric_limits<int>::max());
            painter_.restore();
        } else {
            // Glyphs starting right of the clip would be clipped away whole: skip them.
            drawLine(line, x, y, clip ? clipRect.right() + 1 - x : std::numeric_limits<int>::max());
        }
    }
    // The text's own clip replaced the DC clip; this restores the DC clip, or clears clipping when
    // none is set.
    if (clip) applyClip();
}

void TDC::drawLine(const TTextLine& line, int x, int y, int visibleWidth) {
    const QPointF origin(x, y);
    for (const TTextLine::Run& r : line.runs) {
        int n = int(r.indexes.size());
        if (line.leftToRight)
            while (n > 0 && r.positions[n - 1].x() >= visibleWidth) --n;
        if (n == 0) continue;
        // The stored glyph run is pointed at the first n glyph indexes and positions.
        r.run.setRawData(r.indexes.data(), r.positions.data(), n);
        painter_.drawGlyphRun(origin, r.run);
    }
}

void TDC::drawTextLaidOut(const std::string& cText, const TRect& aRect, int nFlags) {
    const TFont& font = *font_;
    QString text = QString::fromUtf8(cText.data(), qsizetype(cText.size()));
    if (nFlags & DT_SINGLELINE) {
        // The ellipsis case: cut the text to the width, then place it as a single line.
        text = font.metrics().elidedText(text, Qt::ElideRight, std::max(0, aRect.width()));
        int align = Qt::TextSingleLine;
        align |= (nFlags & DT_RIGHT)    ? Qt::AlignRight
                 : (nFlags & DT_CENTER) ? Qt::AlignHCenter
                                        : Qt::AlignLeft;
        int y = aRect.top;
        if (nFlags & DT_BOTTOM) {
            y = aRect.bottom - font.LineHeight();
        } else if (nFlags & DT_VCENTER) {
            y = aRect.top + (aRect.height() - font.LineHeight()) / 2;
        }
        // The box is one line height tall at the computed y, matching where the glyph-run branch
        // places a single line.
        painter_.drawText(QRect(aRect.left, y, std::max(0, aRect.width()), font.LineHeight()),
                          align | Qt::AlignTop, text);
        return;
    }
    // In multi-line layout DT_VCENTER and DT_BOTTOM do not apply: the text always starts at the
    // top.
    int align = Qt::AlignTop;
    align |= (nFlags & DT_RIGHT)    ? Qt::AlignRight
             : (nFlags & DT_CENTER) ? Qt::AlignHCenter
                                    : Qt::AlignLeft;
    if (nFlags & DT_WORDBREAK) align |= Qt::TextWordWrap;
    painter_.drawText(
        QRect(aRect.left, aRect.top, std::max(0, aRect.width()), std::max(0, aRect.height())),
        align, text);
}

// --- Bitmaps. ---

void TDC::DrawTransparent(const TBitmap& bitmap, int nRow, int nCol) {
    if (!painter_.isActive()) return;
    // The arguments come as row, column, while QPoint takes x first.
    painter_.drawImage(QPoint(nCol, nRow), bitmap.keyed());
}

void TDC::DrawTransparent(const TBitmapRef& bitmap, int nRow, int nCol) {
    // A null bitmap reference draws nothing.
    if (bitmap) DrawTransparent(*bitmap, nRow, nCol);
}

void TDC::DrawBitmap(const TBitmap& bitmap, int nRow, int nCol) {
    if (!painter_.isActive()) return;
    painter_.drawImage(QPoint(nCol, nRow), bitmap.image());
}

// --- Clipping. ---

void TDC::SetClipRect(const TRect& aRect) {
    // The clip is kept in clip_ and reapplied after each text call; outside a paint it is only
    // stored until the next Begin clears it.
    clipped_ = true;
    clip_ = aRect.toQRect();
    applyClip();
}

void TDC::RemoveClip() {
    clipped_ = false;
    applyClip();
}

void TDC::applyClip() {
    if (!painter_.isActive()) return;
    if (clipped_) {
        painter_.setClipRect(clip_);
    } else {
        // Clipping is switched off entirely rather than set to the client area.
        painter_.setClipping(false);
    }
}
