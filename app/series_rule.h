#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/program_date.h"

// A repeat rule as the dialog offers it, kept in the table of series as the
// iCalendar RRULE text, and its days.
struct SeriesRule {
    enum class Freq { None, Daily, Weekly, Monthly, Yearly };
    enum class End { Never, Until, Count };

    Freq freq = Freq::None;
    int nInterval = 1;                // every N days, weeks, months or years
    std::array<bool, 7> aWeekdays{};  // weekly: 0 = Sunday .. 6 = Saturday; none: the first's
    bool lMonthlyByWeekday = false;   // monthly: the same weekday (third Tuesday), not the day
    End end = End::Never;
    Date dUntil;      // End::Until: the last day that may hold one
    int nCount = 10;  // End::Count: how many in all

    bool operator==(const SeriesRule&) const = default;
};

// Limits the dialog keeps to.
constexpr int kMaxRuleInterval = 999;
constexpr int kMaxRuleCount = 999;

// Why the rule cannot start on dFirst, as the user is told; nothing when it can.
std::optional<std::string> RuleProblem(const SeriesRule& rule, Date dFirst);

// The RRULE value: "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;UNTIL=20271231T235959". Monthly by
// weekday names the first's place in its month (3TU, or -1TU for the last).
std::string ToRrule(const SeriesRule& rule, Date dFirst);

// The rule the dialog shows for an RRULE text; nothing when the dialog cannot show
// it as it is (then the series keeps its rule unless the user chooses another).
std::optional<SeriesRule> FromRrule(const std::string& cRrule, Date dFirst);

// The days of a series: from dFirst, those from dFrom to dTo (both included), the
// days of aExdates left out. At most nMaxDays days; lCut set when there were more
// or the expansion ran out of its budget.
std::vector<Date> ExpandRule(const std::string& cRrule, Date dFirst, Date dFrom, Date dTo,
                             const std::vector<Date>& aExdates, bool& lCut,
                             std::size_t nMaxDays = 1000);

// EXDATEs as the table keeps them: "YYYYMMDD" keys separated by commas.
std::string ExdatesText(const std::vector<Date>& aDays);
std::vector<Date> ExdatesFromText(const std::string& cText);

// A short description for the dialog and notes: "every 2 weeks on Mon, Wed, until 12/31/2027".
std::string DescribeRule(const SeriesRule& rule, Date dFirst);
