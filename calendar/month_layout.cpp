/*
 * Computes places inside a month-view day cell with no window involved. A cell's size picks lines
 * or boxes, that choice gives the offsets, the boxes are stacked with those past the cell's foot
 * counted, and the count becomes the "+N" label with its box.
 */
#include "calendar/month_layout.h"

#include <algorithm>

bool IsCompactCell(double nCellWidth, double nRowHeight) {
    return nCellWidth < kCompactCellWidth || nRowHeight - 2 < kCompactCellHeight;
}

TCellLines CellLines(bool lCompact, double nFontLine, int nDNameHeight, int nInfoHeight) {
    if (lCompact) {
        const double line = nFontLine + 3;
        return {double(nDNameHeight - 1), line + 1, 2, line};
    }
    return {double(nDNameHeight), double(nDNameHeight + 2), 10, double(nInfoHeight)};
}

TCellPlaces PlaceInCell(const TCellRect& aCell, size_t nItems, const TCellLines& aLines) {
    TCellPlaces out;
    double o = aLines.nFirst;
    for (size_t i = 0; i < nItems; ++i) {
        out.aPlaces.push_back({aCell.top + o + 2, aCell.left + aLines.nInset,
                               aCell.width - 2 * aLines.nInset, aLines.nLine});
        // Hidden only when this box itself runs past the cell's foot.
        const bool fits = o + 2 + aLines.nLine <= aCell.height;
        out.aShown.push_back(fits);
        if (!fits) ++out.nHidden;
        o += aLines.nStep;
    }
    return out;
}

std::string MoreLabel(int nHidden, int nRoom,
                      const std::function<int(const std::string&)>& bWidth) {
    if (nHidden <= 0) return {};
    const std::string count = "+" + std::to_string(nHidden);
    if (!bWidth) return count;
    const std::string words = count + " more";
    // Only "+N" when there is no measurer or the words are wider than nRoom.
    return bWidth(words) <= nRoom ? words : count;
}

TBox MoreLabelBox(const TCellRect& aCell, double nTextWidth, int nDNameHeight) {
    const double right = aCell.left + aCell.width - 2;
    const double width = std::max(20.0, nTextWidth);
    return {aCell.top, std::max(aCell.left, right - width), aCell.top + nDNameHeight - 1, right};
}
