#pragma once

#include <string>
#include <vector>

// Pages of a printed range, laid out apart from drawing: a title over a grid of
// cells (one per day), each a heading over one line per appointment. Lines that
// do not fit in their cell continue in the same cell of the following page, so
// every line is printed once. Sizes in points of the printable area.

struct PrintCell {
    std::string cHeading;
    std::vector<std::string> aLines;
};

struct PrintSheet {
    std::string cTitle;
    int nRows = 1;
    int nCols = 1;
    std::vector<PrintCell> aCells;  // nRows * nCols, a row after the other
};

struct PageMetrics {
    double nWidth = 0;
    double nHeight = 0;
    double nTitle = 24;    // height of the title band
    double nHeading = 14;  // height of a cell's heading
    double nLine = 11;     // height of one line
};

struct PlacedText {
    enum class Kind { Title, Heading, Line };
    Kind kind = Kind::Line;
    double nTop = 0, nLeft = 0, nWidth = 0, nHeight = 0;
    std::string cText;
};

struct PlacedBox {
    double nTop = 0, nLeft = 0, nWidth = 0, nHeight = 0;
};

struct PrintPage {
    std::vector<PlacedBox> aCells;
    std::vector<PlacedText> aTexts;
};

// How many lines one cell holds on the page (at least one, so that every page
// prints something of what is left).
int CellCapacity(const PrintSheet& sheet, const PageMetrics& m);
// Every page of the sheet, at least one.
std::vector<PrintPage> LayoutPages(const PrintSheet& sheet, const PageMetrics& m);
