/*
 * Gives the English month and weekday names of a Date, empty for a Date that tests false, and
 * their three-letter short form.
 */
#include "calendar/names.h"

namespace {
const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};
const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
}  // namespace

std::string MonthName(const Date& d) {
    return d ? kMonths[d.month() - 1] : "";
}

std::string WeekdayName(const Date& d) {
    // weekday() of 1 maps to Sunday, the first entry.
    return d ? kWeekdays[d.weekday() - 1] : "";
}

std::string Short(const std::string& cName) {
    return cName.substr(0, 3);
}
