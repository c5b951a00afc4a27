// The whole-day band of the day and week views and the "+N" marks that stand
// for appointments without room of their own.
#include <algorithm>
#include <map>

#include "calendar/fit.h"
#include "calendar/mirel.h"
#include "calendar/mirel_window.h"
#include "toolkit/dc.h"
#include "toolkit/popup_menu.h"

namespace {
std::string Trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    return s;
}
}  // namespace

void TMirel::PlaceBand() {
    // Only the band's marks are dropped, so the grid's marks survive. This runs before the empty
    // check so that an emptied band keeps no stale marks.
    std::erase_if(aMore, [](const TMoreMark& m) { return m.lBand; });
    if (aBand.empty()) return;
    const int lanes = BandLanes(aBand);
    // With more lanes than lines, the last line counts what is left out.
    const int barLanes = lanes > kBandLinesShown ? kBandLinesShown - 1 : lanes;
    const double top0 = BandTop() + 2;
    std::map<int, std::vector<TCalInfoRef>> leftOut;  // day column -> rows
    for (TBandBar& bar : aBand) {
        // Every day of a bar shares one top, set by the bar's lane.
        const double top = top0 + bar.nLane * kBandLine;
        for (size_t i = 0; i < bar.aItems.size(); ++i) {
            TCalInfo& item = *bar.aItems[i];
            // aItems holds one item per day of the run, starting at day column nFirst. That column
            // counts from 0, while GetCoorFromPos counts from 1.
            const int col = bar.nFirst + int(i);
            item.lCreated = true;
            item.lVisible = true;
            // Folding depends only on the bar's lane, so a bar is either folded whole or not at
            // all.
            item.lFolded = bar.nLane >= barLanes;
            if (item.lFolded) {
                leftOut[col].push_back(bar.aItems[i]);
                // A folded item gets an empty box; BandItemAt and PaintBand skip folded items
                // anyway.
                item.aCoords = {};
                continue;
            }
            const TBox cell = GetCoorFromPos(1, col + 1);
            // The box sits 1 pixel inside the cell at each side and is 3 pixels shorter than a
            // line, which leaves a gap between lanes.
            item.aCoords = {top, cell.left + 1, top + kBandLine - 3, cell.right - 1};
        }
    }
    // The map is ordered by column, so the marks are pushed from left to right. Each mark holds
    // its column's folded items in bar order, on the line that barLanes left free.
    for (auto& [col, items] : leftOut) {
        const TBox cell = GetCoorFromPos(1, col + 1);
        const double top = top0 + (kBandLinesShown - 1) * kBandLine;
        aMore.push_back({{top, cell.left + 1, top + kBandLine - 3, cell.right - 1}, items, true});
    }
}

TCalInfoRef TMirel::BandItemAt(int nRow, int nCol) const {
    // The band spans rows from BandTop() up to but not including nTopMargin, and a hidden band
    // (height 0) matches nothing.
    if (nBandHeight == 0 || nRow < BandTop() || nRow >= nTopMargin) return nullptr;
    for (const TBandBar& bar : aBand)
        for (const TCalInfoRef& item : bar.aItems)
            if (!item->lFolded && item->aCoords.Holds(nRow, nCol)) return item;
    return nullptr;
}

const TMoreMark* TMirel::MoreAt(int nRow, int nCol) const {
    for (const TMoreMark& m : aMore) {
        // A mark of the grid scrolled under the band or the header is not there.
        if (!m.lBand && nRow <= nTopMargin) continue;
        // The returned pointer points into aMore and lives only until the next PlaceBand erases or
        // appends marks.
        if (m.aBox.Holds(nRow, nCol)) return &m;
    }
    return nullptr;
}

void TMirel::PaintMoreMark(TDC& hDC, const TMoreMark& m) {
    // The box's double coordinates are truncated to whole pixels. A mark with no width is not
    // drawn.
    const TRect box{int(m.aBox.top), int(m.aBox.left), int(m.aBox.bottom), int(m.aBox.right)};
    if (box.right <= box.left) return;
    // The white fill reaches one pixel further down and right than the frame's coordinates.
    hDC.FillRect(TRect{box.top, box.left, box.bottom + 1, box.right + 1}, RGB(255, 255, 255));
    hDC.FrameBox(box.top, box.left, box.bottom, box.right, nColorGridToday);
    const TFontRef oldFont = hDC.SelectFont(oFontHeader);
    const int oldColor = hDC.SetTextColor(nClrText);
    // The label is "+" followed by the count of hidden items.
    hDC.DrawTextTransparent("+" + std::to_string(m.aItems.size()),
                            TRect{box.top, box.left + 1, box.bottom + 1, box.right},
                            DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    hDC.SetTextColor(oldColor);
    hDC.SelectFont(oldFont);
}

void TMirel::PaintBand(TDC& hDC) {
    if (nBandHeight == 0) return;
    const int left = nLeftMargin + nLeftLabelWidth;
    const int right = left + int(GridWidth());
    const int top = BandTop();
    hDC.GradientFill(top, left, nTopMargin, right, aGradCellNormal);
    hDC.FrameBox(top - 1, left, nTopMargin, right, nColorGrid);
    const int cw = int(ColumnWidth());
    // Column lines are drawn at multiples of the truncated column width, nDays - 1 of them.
    for (int i = 1; i < nDays; ++i)
        Line(hDC, top, left + i * cw, nTopMargin, left + i * cw, nColorGrid);

    const TFontRef oldFont = hDC.SelectFont(oFont);
    const int oldColor = hDC.GetTextColor();
    // Each unfolded bar is painted as one box from its first day's left to its last day's right,
    // with its first day's top and bottom. front() and back() need a bar with at least one day.
    for (const TBandBar& bar : aBand) {
        const TCalInfo& first = *bar.aItems.front();
        const TCalInfo& last = *bar.aItems.back();
        if (first.lFolded) continue;
        const int t = int(first.nTop()), b = int(first.nBottom());
        const int l = int(first.nLeft()), r = int(last.nRight());
        hDC.GradientFill(t, l, b, r, first.aGradColor);
        hDC.FrameBox(t, l, b, r, nColorGrid);
        // One day of a run is one row: the selected one is outlined alone.
        for (const TCalInfoRef& item : bar.aItems) {
            if (!item->lSelected) continue;
            const int sl = int(item->nLeft()), sr = int(item->nRight());
            hDC.FrameBox(t, sl, b, sr, nColorCellSelected);
            hDC.FrameBox(t + 1, sl + 1, b - 1, sr - 1, nColorCellSelected);
        }
        hDC.SetTextColor(first.nClrText);
        // The room is 7 pixels less than the bar: the 4-pixel left and 3-pixel right insets of the
        // text below. Widths are measured with oFont, which is selected above.
        const int room = r - l - 7;
        const std::string text = ElideText(
            first.cSubject, room, [&](const std::string& s) { return hDC.GetTextWidth(s); });
        hDC.DrawTextTransparent(text, TRect{t, l + 4, b, r - 3}, DT_SINGLELINE | DT_VCENTER);
    }
    hDC.SetTextColor(oldColor);
    hDC.SelectFont(oldFont);
    // The marks are painted after the bars, so they lie on top.
    for (const TMoreMark& m : aMore)
        if (m.lBand) PaintMoreMark(hDC, m);
}

// A popup lists a mark's items in its order, each with its time range or "All day". Choosing one
// selects it in the shared control, repaints, and passes the press position on to bOnOpen when it
// is set.
void TMirel::ListMore(const TMoreMark& oMark, int nRow, int nCol) {
    TMirel* c = oMirel;
    TPopupMenu menu;
    for (const TCalInfoRef& item : oMark.aItems) {
        const std::string when = IsAllDay(*item)
                                     ? "All day"
                                     : Trimmed(ConvertTime(item->nStart, c->lAmPm)) + " - " +
                                           Trimmed(ConvertTime(item->nEnd, c->lAmPm));
        std::string subject = item->cSubject;
        // The length is counted in bytes, since both the test and the measure use size().
        if (subject.size() > 60)
            subject = ElideText(subject, 60, [](const std::string& s) { return int(s.size()); });
        menu.Add(QString::fromStdString(when + "  " + subject), [this, c, item, nRow, nCol] {
            c->oCalInfo = item;
            c->SelectCalInfo();
            Refresh();
            if (bOnOpen)
                bOnOpen(nRow, nCol, this, item->dStart, item->dEnd, item->nStart, item->nEnd);
        });
    }
    menu.Activate(nRow, nCol, oWindow());
}
