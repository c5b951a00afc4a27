#pragma once

#include <string>

#include "core/program_date.h"

// English month and weekday names, in full or cut to three letters.
std::string MonthName(const Date& d);
std::string WeekdayName(const Date& d);
std::string Short(const std::string& cName);
