#pragma once

#include <string>
#include <vector>

#include "app/print_layout.h"
#include "core/program_date.h"

// What a printed page of the shown day, week or month holds.

struct PrintItem {
    Date day;
    int nStart = 0;
    int nEnd = 0;
    std::string cSubject;
    std::string cText;
};

enum class PrintRange { Day, Week, Month };

// The sheet of the days dFrom to dTo (a day, a week, or the weeks of a month
// view; dMonth names the month): one cell per day, one line per appointment of
// that day in the order of its start: "9:30 am Subject" in a week or month,
// "9:30 am - 10:00 am  Subject - text" on a day. A week is a column of days on an upright page and
// a row of them on a landscape one; a month is a row per week.
PrintSheet SheetOf(PrintRange range, Date dFrom, Date dTo, Date dMonth,
                   std::vector<PrintItem> aItems, bool lAmPm, bool lLandscape);
