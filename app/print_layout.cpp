/*
 * Splits a PrintSheet into pages, each repeating the title and the whole grid, while each cell's
 * lines are cut into slices of CellCapacity lines, slice p going on page p. The page count follows
 * the cell with the most lines, so cells with fewer lines show only their heading on the later
 * pages.
 */
#include "app/print_layout.h"

#include <algorithm>
#include <cmath>

namespace {
// Room between a cell's edge and its text.
constexpr double kPad = 3;

// A zero row or column count is taken as one, so the division is never by zero.
double cellWidth(const PrintSheet& s, const PageMetrics& m) {
    return m.nWidth / std::max(s.nCols, 1);
}
double cellHeight(const PrintSheet& s, const PageMetrics& m) {
    return (m.nHeight - m.nTitle) / std::max(s.nRows, 1);
}
}  // namespace

int CellCapacity(const PrintSheet& sheet, const PageMetrics& m) {
    // Example: height 700, title 24 and one row give a cell of 676; less heading 14 and pad 3
    // leaves 659, and floor(659 / 11) = 59 lines.
    const double room = cellHeight(sheet, m) - m.nHeading - kPad;
    return std::max(1, static_cast<int>(std::floor(room / m.nLine)));
}

std::vector<PrintPage> LayoutPages(const PrintSheet& sheet, const PageMetrics& m) {
    const int capacity = CellCapacity(sheet, m);
    std::size_t most = 0;
    for (const PrintCell& c : sheet.aCells) most = std::max(most, c.aLines.size());
    // Ceiling division: 130 lines at capacity 59 give (130 + 58) / 59 = 3 pages; no lines at all
    // still give one page.
    const int count = std::max(1, static_cast<int>((most + static_cast<std::size_t>(capacity) - 1) /
                                                   static_cast<std::size_t>(capacity)));
    const double w = cellWidth(sheet, m);
    const double h = cellHeight(sheet, m);
    std::vector<PrintPage> pages(static_cast<std::size_t>(count));
    for (int p = 0; p < count; ++p) {
        PrintPage& page = pages[static_cast<std::size_t>(p)];
        std::string title = sheet.cTitle;
        if (count > 1)
            title += " (page " + std::to_string(p + 1) + " of " + std::to_string(count) + ")";
        page.aTexts.push_back({PlacedText::Kind::Title, 0, 0, m.nWidth, m.nTitle, title});
        for (std::size_t i = 0; i < sheet.aCells.size(); ++i) {
            const int row = static_cast<int>(i) / std::max(sheet.nCols, 1);
            const int col = static_cast<int>(i) % std::max(sheet.nCols, 1);
            // Cells past nRows * nCols are not placed.
            if (row >= sheet.nRows) break;
            const double top = m.nTitle + row * h;
            const double left = col * w;
            page.aCells.push_back({top, left, w, h});
            const PrintCell& cell = sheet.aCells[i];
            // A heading is marked continued only while the cell still has lines left for this
            // page.
            const bool continued =
                p > 0 && cell.aLines.size() > static_cast<std::size_t>(p * capacity);
            page.aTexts.push_back({PlacedText::Kind::Heading, top, left + kPad, w - 2 * kPad,
                                   m.nHeading,
                                   continued ? cell.cHeading + " (continued)" : cell.cHeading});
            const std::size_t first =
                static_cast<std::size_t>(p) * static_cast<std::size_t>(capacity);
            for (std::size_t k = first;
                 k < cell.aLines.size() && k < first + static_cast<std::size_t>(capacity); ++k) {
                const double y = top + m.nHeading + static_cast<double>(k - first) * m.nLine;
                page.aTexts.push_back({PlacedText::Kind::Line, y, left + kPad, w - 2 * kPad,
                                       m.nLine, cell.aLines[k]});
            }
        }
    }
    return pages;
}
