/*
 * Decides how side-by-side boxes share a day column, and shortens text to a width measured by the
 * caller.
 */
#include "calendar/fit.h"

#include <algorithm>
#include <cmath>

TColumnFit FitColumns(int nColumns, double nColumnWidth) {
    const int n = std::max(1, nColumns);
    if (n == 1 || nColumnWidth / n >= kMinBoxWidth) return {n, nColumnWidth / n, false};
    const double room = std::max(0.0, nColumnWidth - kMoreMarkWidth);
    // Example: a column 100 wide holding 4 boxes gives 25 each, under 36; room is 76, floor(76 /
    // 36) = 2 are shown, each 38 wide, and the mark follows them.
    const int shown = std::clamp(int(std::floor(room / kMinBoxWidth)), 1, n - 1);
    return {shown, room / shown, true};
}

std::string ElideText(const std::string& cText, int nWidth,
                      const std::function<int(const std::string&)>& bWidth) {
    if (bWidth(cText) <= nWidth) return cText;
    static const std::string kDots = "...";
    // Ends of whole characters, longest first.
    for (size_t end = cText.size(); end > 0;) {
        do {
            --end;
        } while (end > 0 && (static_cast<unsigned char>(cText[end]) & 0xC0) == 0x80);
        std::string cut = cText.substr(0, end);
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        if (bWidth(cut + kDots) <= nWidth) return cut + kDots;
    }
    return bWidth(kDots) <= nWidth ? kDots : std::string();
}
