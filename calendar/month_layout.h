#pragma once

#include <functional>
#include <string>
#include <vector>

#include "calendar/geometry.h"

// Placement of the appointments in a day cell of the month view, apart from
// any window: the cell and the line sizes in, boxes and hidden counts out.

// Below these a cell lists subjects in lines: boxes would show two at most.
constexpr double kCompactCellWidth = 80;
constexpr double kCompactCellHeight = 86;

// Whether cells cw wide in rows rh high list lines rather than boxes.
bool IsCompactCell(double nCellWidth, double nRowHeight);

// How the boxes of a cell follow one another.
struct TCellLines {
    double nFirst = 0;  // offset of the first box from the cell's top, less 2
    double nStep = 0;   // from one box to the next
    double nInset = 0;  // from the cell's sides
    double nLine = 0;   // height of a box
};

// Boxes nInfoHeight high under the day strip nDNameHeight high, or, in a
// compact cell, lines of a font nFontLine high.
TCellLines CellLines(bool lCompact, double nFontLine, int nDNameHeight, int nInfoHeight);

struct TCellPlaces {
    std::vector<TCellRect> aPlaces;  // each box by corner and size, in list order
    std::vector<bool> aShown;        // false: the box would run past the cell's foot
    int nHidden = 0;
};

// The boxes of nItems appointments of one day, one under the other.
TCellPlaces PlaceInCell(const TCellRect& aCell, size_t nItems, const TCellLines& aLines);

// The day's "+N more" ("+N" alone when the words do not fit nRoom as
// measured by bWidth); empty when nothing is hidden.
std::string MoreLabel(int nHidden, int nRoom, const std::function<int(const std::string&)>& bWidth);

// Where a day's "+N more" of that width is drawn: at the right of its strip,
// 20 pixels at least, never left of the cell.
TBox MoreLabelBox(const TCellRect& aCell, double nTextWidth, int nDNameHeight);
