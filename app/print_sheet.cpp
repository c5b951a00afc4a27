/*
 * Turns the appointments of a day, week or month into a PrintSheet: the items are sorted by day,
 * then start time, one cell is made per day from dFrom to dTo, and each cell gets one line per
 * item of its day. The grid's shape depends on the range and, for a week, the orientation.
 */
#include "app/print_sheet.h"

#include <algorithm>

#include "calendar/mirel.h"
#include "calendar/names.h"

namespace {
std::string time(int t, bool lAmPm) {
    std::string s = TMirel::ConvertTime(t, lAmPm);
    // Leading blanks are dropped; an all-blank text gives npos, clamped to the size, and so
    // becomes empty.
    return s.substr(std::min(s.find_first_not_of(' '), s.size()));
}

std::string oneLine(std::string s) {
    std::replace(s.begin(), s.end(), '\n', ' ');
    std::replace(s.begin(), s.end(), '\r', ' ');
    std::replace(s.begin(), s.end(), '\t', ' ');
    return s;
}

std::string line(const PrintItem& item, bool lAmPm, bool lWithText) {
    std::string what = oneLine(item.cSubject);
    // A subject that is empty or all blanks gives way to the text.
    if (what.find_first_not_of(' ') == std::string::npos) {
        what = oneLine(item.cText);
    } else if (lWithText && !item.cText.empty()) {
        what += " - " + oneLine(item.cText);
    }
    // A day has the room for the whole range; the narrow cells of a week or a month
    // keep theirs for the subject.
    if (!lWithText) return time(item.nStart, lAmPm) + " " + what;
    return time(item.nStart, lAmPm) + " - " + time(item.nEnd, lAmPm) + "  " + what;
}
}  // namespace

PrintSheet SheetOf(PrintRange range, Date dFrom, Date dTo, Date dMonth,
                   std::vector<PrintItem> aItems, bool lAmPm, bool lLandscape) {
    std::stable_sort(aItems.begin(), aItems.end(), [](const PrintItem& a, const PrintItem& b) {
        return a.day != b.day ? a.day < b.day : a.nStart < b.nStart;
    });
    PrintSheet sheet;
    // At least one day, even when dTo comes before dFrom.
    const int days = std::max(dTo - dFrom + 1, 1);
    switch (range) {
        // A day keeps the default grid of one cell.
        case PrintRange::Day:
            sheet.cTitle = WeekdayName(dFrom) + " " + dFrom.toText();
            break;
        case PrintRange::Week:
            sheet.cTitle = "Week " + dFrom.toText() + " - " + dTo.toText();
            sheet.nRows = lLandscape ? 1 : days;
            sheet.nCols = lLandscape ? days : 1;
            break;
        case PrintRange::Month:
            sheet.cTitle = MonthName(dMonth) + " " + std::to_string(dMonth.year());
            sheet.nCols = std::min(days, 7);
            // Rounded up to whole weeks: 31 days give 7 columns and (31 + 6) / 7 = 5 rows.
            sheet.nRows = (days + 6) / 7;
            break;
    }
    for (int i = 0; i < days; ++i) {
        const Date d = dFrom + i;
        PrintCell cell;
        // Month cells take a short weekday name and the first five characters of the date text.
        cell.cHeading = range == PrintRange::Month
                            ? Short(WeekdayName(d)) + " " + d.toText().substr(0, 5)
                            : WeekdayName(d) + " " + d.toText();
        for (const PrintItem& item : aItems)
            if (item.day == d) cell.aLines.push_back(line(item, lAmPm, range == PrintRange::Day));
        sheet.aCells.push_back(std::move(cell));
    }
    return sheet;
}
