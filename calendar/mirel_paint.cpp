// Painting shared by the views: row lines with their time labels, lines,
// items, arrows and the title.
#include "calendar/mirel.h"
#include "calendar/mirel_window.h"
#include "toolkit/dc.h"
#include "toolkit/pen.h"

#include <algorithm>

namespace {
// Fill and frame-and-text colours of the notice box that PaintTitle draws over the right of the
// title.
constexpr int kNoticeFill = RGB(255, 236, 200);
constexpr int kNoticeText = RGB(160, 0, 0);
}  // namespace

// A view painted on its own, or a control without a view, draws nothing here.
void TMirel::Paint(TDC& hDC) {
    // On the control: the current view draws everything.
    if (oView && oView != this) oView->Paint(hDC);
}

// Arguments go row first (top, left), then the end point; a fresh one-pixel solid pen of nColor is
// selected for the stroke and the previous pen is put back afterwards.
void TMirel::Line(TDC& hDC, int nTop, int nLeft, int nBottom, int nRight, int nColor) {
    const TPenRef old = hDC.SelectPen(CreatePen(PS_SOLID, 1, nColor));
    hDC.MoveTo(nLeft, nTop);
    hDC.LineTo(nRight, nBottom);
    hDC.SelectPen(old);
}

// Row r's bottom is nTopMargin + r * nRowHeight - nVirtualTop. Rows whose bottom is at or above 0,
// or lies more than a row below the window, are skipped. Example: margin 60, row height 20, offset
// 100: row 1 ends at -20 and is skipped, row 3 spans 0 to 20.
void TMirel::PaintHorzLinesWithLeftLabels(TDC& hDC) {
    const int xr = int(GridWidth()) + nLeftMargin + nLeftLabelWidth;
    const int wh = nHeight();
    int t = nStartHour * 100;
    int yb = 0;
    // t starts at the start hour as hhmm (8 gives 800) and moves on by NextInterval with each row.
    for (int r = 1; r <= nRowCount; ++r, t = NextInterval(t)) {
        yb = nTopMargin + r * nRowHeight - nVirtualTop;
        const int yt = yb - nRowHeight;
        if (yb <= 0 || yb >= wh + nRowHeight) continue;
        // Whole hours (t % 100 == 0) get a full-width line and a right-aligned label in the label
        // column. Other rows get a lighter line over the grid only, plus a short tick in the label
        // column's right half.
        if (t % 100 == 0) {
            Line(hDC, yt, nLeftMargin, yt, xr, nColorGrid);
            hDC.DrawTextTransparent(ConvertTime(t), TRect{yt, nLeftMargin, yb, nLeftLabelWidth - 2},
                                    DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
        } else {
            Line(hDC, yt, nLeftMargin + nLeftLabelWidth + 1, yt, xr, nColorGrid2);
            Line(hDC, yt, nLeftMargin + nLeftLabelWidth / 2, yt, nLeftMargin + nLeftLabelWidth - 4,
                 nColorGrid);
        }
    }
    // yb is the last row's bottom even when that row was skipped, so the closing line is drawn off
    // screen then.
    if (nRowCount > 0) Line(hDC, yb, nLeftMargin, yb, xr, nColorGrid);
}

// Items are painted day by day and slot by slot, in their sorted order; only the grid's "more"
// marks are painted here, not the band's.
void TMirel::PaintCalInfo(TDC& hDC) {
    for (auto& [day, daySlots] : hDays)
        for (auto& [slot, items] : daySlots)
            for (auto& item : items) item->Paint(hDC);
    for (const TMoreMark& m : aMore)
        if (!m.lBand) PaintMoreMark(hDC, m);
}

// The hover image is chosen by the flags CheckOverPrev sets for the same two spots.
void TMirel::PaintArrows(TDC& hDC) {
    hDC.DrawTransparent(lOverNext ? hNextItemo : hNextItem, 15, 40);
    hDC.DrawTransparent(lOverPrev ? hPrevItemo : hPrevItem, 15, 15);
}

void TMirel::PaintTitle(TDC& hDC, const std::string& cTitle) {
    const TFontRef oldFont = hDC.SelectFont(oFontTop);
    const int oldColor = hDC.SetTextColor(nClrText);
    // Title and notice share this bottom: 15 plus the title font's text height.
    const int bottom = 15 + hDC.GetTextHeight();
    hDC.DrawTextTransparent(cTitle, TRect{1, 72, bottom, nWidth()},
                            DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    hDC.SelectFont(oldFont);
    if (const std::string& notice = oMirel->cNotice; !notice.empty()) {
        // Over the right of the title, where it is seen whatever the view.
        const int right = nWidth() - 4;
        // Six pixels of padding on each side of the text. Example: width 600 and text 100 wide
        // give right 596 and left 484. The 72 floor keeps the box clear of the arrows.
        const int left = std::max(72, right - hDC.GetTextWidth(notice, oFont) - 12);
        hDC.FillRect(TRect{2, left, bottom - 2, right}, kNoticeFill);
        hDC.FrameBox(2, left, bottom - 2, right, kNoticeText);
        hDC.SetTextColor(kNoticeText);
        const TFontRef plain = hDC.SelectFont(oFont);
        hDC.DrawTextTransparent(notice, TRect{2, left + 6, bottom - 2, right - 6},
                                DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        hDC.SelectFont(plain);
    }
    // Restores the colour after both the title and the notice text.
    hDC.SetTextColor(oldColor);
}

// Uses the window's brush when it has one, otherwise white.
void TMirel::FillClient(TDC& hDC) {
    const TMirelWindow* w = oWindow();
    if (w && w->oBrush())
        hDC.FillRect(hDC.GetClientRect(), w->oBrush());
    else
        hDC.FillRect(hDC.GetClientRect(), RGB(255, 255, 255));
}
