#pragma once

#include <string>

#include "core/program_date.h"

// The statements of the appointment table citas that the shell writes itself.

// The rows a view shows: every row whose day lies from dFrom to dTo, whatever
// its time. The view's hours (nFromHour, nToHour) do not narrow it: a grid
// shows the appointments outside its hours at its edges, so that none of the
// shown days is missed (loaded, exported or watched). An empty dFrom sets no
// lower limit; an empty dTo matches nothing. In the order of the rows' day,
// start and key, so that equal starts keep their order across reloads.
std::string SelectRangeSql(Date dFrom, Date dTo, int nFromHour, int nToHour);
// The WHERE condition of SelectRangeSql alone.
std::string RangeConditionSql(Date dFrom, Date dTo, int nFromHour, int nToHour);

// "DELETE FROM citas WHERE idx = 17"
std::string DeleteSql(int nIdx);

// The key condition of the update: "idx = 17"
std::string KeyCondition(int nIdx);
