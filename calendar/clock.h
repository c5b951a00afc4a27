#pragma once

#include <functional>

#include "core/program_date.h"

// The moment the calendar takes as now: the day, and the clock time HHMM.
struct TNow {
    Date dDay;
    int nTime = 0;
    bool operator==(const TNow&) const = default;
};

// Where the calendar reads the time; tests give a fixed one.
using TClock = std::function<TNow()>;

// The local time of the machine.
TNow SystemNow();
