#pragma once

#include <string>

#include "core/program_date.h"

// The statements of the appointment table citas that the shell writes itself.

// The rows a view shows: every row whose day lies strictly between dFrom and
// dTo, and on those two days the rows whose start lies within the view's
// hours (from nFromHour:00 on dFrom, up to nToHour:00 on dTo). Clock times
// are compared as numbers, so 9:00 (900) sorts before 19:00 (1900). An empty
// dFrom sets no lower limit; an empty dTo matches nothing.
std::string SelectRangeSql(Date dFrom, Date dTo, int nFromHour, int nToHour);
// The WHERE condition of SelectRangeSql alone.
std::string RangeConditionSql(Date dFrom, Date dTo, int nFromHour, int nToHour);

// "DELETE FROM citas WHERE idx = 17"
std::string DeleteSql(int nIdx);

// The key condition of the update: "idx = 17"
std::string KeyCondition(int nIdx);
