// The iCalendar mapping, under a time limit per input: a file either gives rows, notes and
// skipped events or is refused with a reason; expanding it never runs past the limits.
#include <chrono>
#include <cstdint>
#include <string>

#include "app/ical_mapping.h"
#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string ics(reinterpret_cast<const char*>(data), size);
    const IcsLimits limits{std::chrono::milliseconds(100), std::chrono::milliseconds(500)};
    const auto began = std::chrono::steady_clock::now();
    try {
        const IcsRows got =
            IcsToAppointments(ics, "brovan_man.db1.3306.mirel-calendar", {}, limits);
        for (const Appointment& a : got.aRows) {
            FUZZ_CHECK(!a.dDay.isEmpty());
            FUZZ_CHECK(a.nStart >= 0 && a.nStart <= 2400 && a.nEnd >= 0 && a.nEnd <= 2400);
        }
    } catch (const IcsError& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    // One expansion step past the file's budget at most (each step is bounded by the rule
    // checks); far beyond it is a freeze.
    FUZZ_CHECK(std::chrono::steady_clock::now() - began < std::chrono::seconds(30));
    return 0;
}
