#pragma once

#include <functional>
#include <string>

// The narrowest appointment box of the day and week grid that still shows a
// few letters, and the room of the "+N" mark that stands for the boxes of a
// crowded group that do not fit.
constexpr double kMinBoxWidth = 36;
constexpr double kMoreMarkWidth = 24;

// How nColumns side-by-side boxes share a day column nColumnWidth wide: all of
// them when each gets kMinBoxWidth; otherwise as many as fit beside the mark
// (one at least), and the mark takes the rest of the column.
struct TColumnFit {
    int nShown = 0;      // sub-columns drawn
    double nWidth = 0;   // width of each
    bool lMore = false;  // a "+N" mark after them
};
TColumnFit FitColumns(int nColumns, double nColumnWidth);

// cText cut so that it and "..." take at most nWidth as measured by bWidth;
// the text itself when it fits, "" when not even "..." does. UTF-8 is cut
// between characters only.
std::string ElideText(const std::string& cText, int nWidth,
                      const std::function<int(const std::string&)>& bWidth);
