// The iCalendar mapping, under a time limit per input: a file either gives rows, notes and
// skipped events or is refused with a reason; expanding it never runs past the limits.
#include <chrono>
#include <cstdint>
#include <string>

#include "app/ical_mapping.h"
#include "app/series_rule.h"
#include "check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string ics(reinterpret_cast<const char*>(data), size);
    const IcsLimits limits{std::chrono::milliseconds(100), std::chrono::milliseconds(500)};
    const auto began = std::chrono::steady_clock::now();
    try {
        // Odd lengths also try the series: a rule kept must build again and expand.
        const bool series = ics.size() % 2 == 1;
        const IcsRows got =
            IcsToAppointments(ics, "brovan_man.db1.3306.mirel-calendar", {}, limits, series);
        for (const Appointment& a : got.aRows) {
            FUZZ_CHECK(!a.dDay.isEmpty());
            FUZZ_CHECK(a.nStart >= 0 && a.nStart <= 2400 && a.nEnd >= 0 && a.nEnd <= 2400);
        }
        for (const SeriesEvent& s : got.aSeries) {
            FUZZ_CHECK(!s.oFirst.dDay.isEmpty() && !s.cRrule.empty());
            FUZZ_CHECK(s.oFirst.nStart >= 0 && s.oFirst.nStart <= s.oFirst.nEnd &&
                       s.oFirst.nEnd <= 2400);
            bool cut = false;
            FUZZ_CHECK(!ExpandRule(s.cRrule, s.oFirst.dDay, s.oFirst.dDay, s.oFirst.dDay + 731,
                                   s.aExdates, cut)
                            .empty() ||
                       !s.aExdates.empty() || cut);
        }
    } catch (const IcsError& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    // One expansion step past the file's budget at most: no call of the library searches
    // past the window or walks each time of a day, so a step takes milliseconds. The margin
    // is for a loaded machine and the sanitizers; a single call that searched for years
    // took from 2 to over 100 seconds.
    FUZZ_CHECK(std::chrono::steady_clock::now() - began < std::chrono::seconds(10));
    return 0;
}
