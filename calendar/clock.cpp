/*
 * Reads the machine's local clock and returns it as a calendar day plus an HHMM time.
 */
#include "calendar/clock.h"

#include <ctime>

TNow SystemNow() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return {
        Date::fromYmd(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday)),
        local.tm_hour * 100 + local.tm_min};
}
