/*
 * Translates between the dialog's SeriesRule and RRULE text through libical, checks a rule against
 * its first day, expands RRULE text into the dates inside a window, and reads and writes the
 * comma-separated EXDATE text. ToRrule always writes BYDAY or BYMONTHDAY from dFirst, and
 * FromRrule accepts only texts it can give back to ToRrule unchanged in meaning; anything else
 * yields nothing. ExpandRule works on the stored text directly, not on a SeriesRule, so it also
 * expands rules the dialog could not show. DescribeRule reads the same fields ToRrule does and
 * falls back to dFirst's weekday in the same way.
 */
#include "app/series_rule.h"

#include <libical/ical.h>

#include <algorithm>
#include <chrono>

namespace {

// Indexed 0 = Sunday like aWeekdays; callers index with weekday() - 1 and with libical's day of
// week - 1, so both count Sunday as 1.
const char* const kDays[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
const char* const kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The first's place in its month: 1..4, or -1 for a last one that is the fifth.
int placeInMonth(Date d) {
    // Day 15 gives 14 / 7 + 1 = 3, and day 29 gives 5, which becomes -1. Days 22 to 28 always give
    // 4, even when no fifth such weekday follows.
    const int place = static_cast<int>((d.day() - 1) / 7) + 1;
    return place >= 5 ? -1 : place;
}

icaltimetype floatingDay(Date d) {
    // All fields start zeroed with no zone, so the start is a floating midnight on dFirst, and the
    // iterator's results carry no zone either.
    icaltimetype t = icaltime_null_time();
    t.year = d.year();
    t.month = static_cast<int>(d.month());
    t.day = static_cast<int>(d.day());
    t.is_date = 0;
    return t;
}

Date dayOf(const icaltimetype& t) {
    return Date::fromYmd(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
}

template <std::size_t N>
int listed(const short (&values)[N]) {
    // libical fills the unused slots of each by_ array with ICAL_RECURRENCE_ARRAY_MAX, so this
    // counts the entries up to that marker. Callers also use it as a plain yes or no.
    int n = 0;
    while (n < static_cast<int>(N) && values[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
    return n;
}

}  // namespace

std::optional<std::string> RuleProblem(const SeriesRule& rule, Date dFirst) {
    // The first problem found is the one reported. nCount and dUntil are checked only for the End
    // that uses them, so the default nCount of 10 never fails a rule that ends Never.
    if (rule.freq == SeriesRule::Freq::None) return std::nullopt;
    if (rule.nInterval < 1 || rule.nInterval > kMaxRuleInterval) {
        return "The repeat interval must be from 1 to " + std::to_string(kMaxRuleInterval) + ".";
    }
    if (rule.end == SeriesRule::End::Count && (rule.nCount < 1 || rule.nCount > kMaxRuleCount)) {
        return "The number of times must be from 1 to " + std::to_string(kMaxRuleCount) + ".";
    }
    // An until day equal to dFirst passes, which gives a single occurrence.
    if (rule.end == SeriesRule::End::Until && (rule.dUntil.isEmpty() || rule.dUntil < dFirst)) {
        return "The repeat ends before its first day (" + dFirst.toText() +
               "): choose a later \"until\" day.";
    }
    return std::nullopt;
}

std::string ToRrule(const SeriesRule& rule, Date dFirst) {
    std::string r;
    switch (rule.freq) {
        case SeriesRule::Freq::None:
            return {};
        case SeriesRule::Freq::Daily:
            r = "FREQ=DAILY";
            break;
        case SeriesRule::Freq::Weekly:
            r = "FREQ=WEEKLY";
            break;
        case SeriesRule::Freq::Monthly:
            r = "FREQ=MONTHLY";
            break;
        case SeriesRule::Freq::Yearly:
            r = "FREQ=YEARLY";
            break;
    }
    // INTERVAL=1 is the RRULE default and is left out; FromRrule reads a missing interval (0) back
    // as 1.
    if (rule.nInterval > 1) r += ";INTERVAL=" + std::to_string(rule.nInterval);
    if (rule.freq == SeriesRule::Freq::Weekly) {
        std::string days;
        for (int i = 0; i < 7; ++i) {
            if (rule.aWeekdays[static_cast<std::size_t>(i)])
                days += (days.empty() ? "" : ",") + std::string(kDays[i]);
        }
        // With no weekday ticked, the first's weekday is written explicitly, the same fallback
        // DescribeRule uses.
        if (days.empty()) days = kDays[dFirst.weekday() - 1];
        r += ";BYDAY=" + days;
    }
    if (rule.freq == SeriesRule::Freq::Monthly) {
        if (rule.lMonthlyByWeekday) {
            // A first on the 16th that is a Tuesday gives BYDAY=3TU; one on the 30th gives
            // BYDAY=-1TU.
            r += ";BYDAY=" + std::to_string(placeInMonth(dFirst)) + kDays[dFirst.weekday() - 1];
        } else {
            r += ";BYMONTHDAY=" + std::to_string(dFirst.day());
        }
    }
    if (rule.end == SeriesRule::End::Until) {
        // The time 23:59:59 on the until day keeps an occurrence on that day, since occurrences
        // fall at midnight.
        r += ";UNTIL=" + rule.dUntil.toKey() + "T235959";
    } else if (rule.end == SeriesRule::End::Count) {
        r += ";COUNT=" + std::to_string(rule.nCount);
    }
    return r;
}

std::optional<SeriesRule> FromRrule(const std::string& cRrule, Date dFirst) {
    // An empty text is a rule that does not repeat, not a failure.
    if (cRrule.empty()) return SeriesRule{};
    // With errors not fatal, a malformed text does not abort. It parses to a frequency other than
    // the four below, and the switch returns nothing.
    icalerror_set_errors_are_fatal(0);
    const icalrecurrencetype r = icalrecurrencetype_from_string(cRrule.c_str());
    icalerror_clear_errno();
    SeriesRule rule;
    switch (r.freq) {
        case ICAL_DAILY_RECURRENCE:
            rule.freq = SeriesRule::Freq::Daily;
            break;
        case ICAL_WEEKLY_RECURRENCE:
            rule.freq = SeriesRule::Freq::Weekly;
            break;
        case ICAL_MONTHLY_RECURRENCE:
            rule.freq = SeriesRule::Freq::Monthly;
            break;
        case ICAL_YEARLY_RECURRENCE:
            rule.freq = SeriesRule::Freq::Yearly;
            break;
        default:
            return std::nullopt;
    }
    // libical leaves interval at 0 when INTERVAL is absent.
    rule.nInterval = r.interval < 1 ? 1 : r.interval;
    if (rule.nInterval > kMaxRuleInterval) return std::nullopt;
    // Parts the dialog has no control for.
    if (listed(r.by_second) || listed(r.by_minute) || listed(r.by_hour) || listed(r.by_year_day) ||
        listed(r.by_week_no) || listed(r.by_month) || listed(r.by_set_pos)) {
        return std::nullopt;
    }
    const int days = listed(r.by_day);
    const int monthDays = listed(r.by_month_day);
    switch (rule.freq) {
        case SeriesRule::Freq::Weekly:
            if (monthDays) return std::nullopt;
            for (int i = 0; i < days; ++i) {
                // A weekly BYDAY with a position, such as 2MO, has no checkbox.
                if (icalrecurrencetype_day_position(r.by_day[i]) != 0) return std::nullopt;
                const int dow = static_cast<int>(icalrecurrencetype_day_day_of_week(r.by_day[i]));
                rule.aWeekdays[static_cast<std::size_t>(dow - 1)] = true;
            }
            // A weekly rule without BYDAY repeats on the first's weekday, so that day is ticked,
            // and ToRrule will write it out.
            if (days == 0) rule.aWeekdays[static_cast<std::size_t>(dFirst.weekday() - 1)] = true;
            break;
        case SeriesRule::Freq::Monthly:
            // Only the single weekday and place that ToRrule would write for this dFirst is
            // accepted. A weekday that differs from the first's would be written back as a
            // different rule.
            if (days == 1 && monthDays == 0) {
                const int dow = static_cast<int>(icalrecurrencetype_day_day_of_week(r.by_day[0]));
                if (dow != dFirst.weekday() ||
                    icalrecurrencetype_day_position(r.by_day[0]) != placeInMonth(dFirst)) {
                    return std::nullopt;
                }
                rule.lMonthlyByWeekday = true;
            } else if (days == 0 && monthDays <= 1) {
                // Without BYMONTHDAY the month day defaults to the first's day, so both that and
                // an explicit equal value map to a plain monthly rule.
                if (monthDays == 1 && r.by_month_day[0] != static_cast<short>(dFirst.day())) {
                    return std::nullopt;
                }
            } else {
                return std::nullopt;
            }
            break;
        default:
            // Daily and yearly rules are shown only without BYDAY or BYMONTHDAY.
            if (days || monthDays) return std::nullopt;
    }
    // COUNT is checked before UNTIL, so a text carrying both is read as counted.
    if (r.count > 0) {
        if (r.count > kMaxRuleCount) return std::nullopt;
        rule.end = SeriesRule::End::Count;
        rule.nCount = r.count;
    } else if (!icaltime_is_null_time(r.until)) {
        rule.end = SeriesRule::End::Until;
        // Only the date part of UNTIL is kept, which matches the 23:59:59 that ToRrule appends.
        rule.dUntil = dayOf(r.until);
        if (rule.dUntil.isEmpty()) return std::nullopt;
    }
    return rule;
}

std::vector<Date> ExpandRule(const std::string& cRrule, Date dFirst, Date dFrom, Date dTo,
                             const std::vector<Date>& aExdates, bool& lCut, std::size_t nMaxDays) {
    using Clock = std::chrono::steady_clock;
    // A rule the dialog builds takes microseconds; one from elsewhere is cut, not waited for.
    const auto deadline = Clock::now() + std::chrono::milliseconds(2000);
    lCut = false;
    std::vector<Date> out;
    // In every early return lCut stays false.
    if (cRrule.empty() || dFirst.isEmpty() || dTo < dFrom) return out;
    icalerror_set_errors_are_fatal(0);
    const icalrecurrencetype r = icalrecurrencetype_from_string(cRrule.c_str());
    // A text that fails to parse has no frequency and expands to no days.
    if (r.freq == ICAL_NO_RECURRENCE) return out;
    icalrecur_iterator* it = icalrecur_iterator_new(r, floatingDay(dFirst));
    if (!it) return out;
    // Counted occurrences before dFrom still count: the iterator walks from the first.
    for (std::size_t calls = 0; calls < 100000; ++calls) {
        if (Clock::now() >= deadline) {
            lCut = true;
            break;
        }
        const icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t)) break;
        const Date d = dayOf(t);
        // Results come in ascending order, so the first one past dTo ends the walk.
        if (d.isEmpty() || dTo < d) break;
        if (d < dFrom || std::find(aExdates.begin(), aExdates.end(), d) != aExdates.end()) continue;
        // Two results on the same day, from a rule with several times in a day, give one date.
        if (!out.empty() && out.back() == d) continue;
        // The check comes before the push. Exactly nMaxDays days in range end at dTo with lCut
        // false; only a further day in range sets it.
        if (out.size() >= nMaxDays) {
            lCut = true;
            break;
        }
        out.push_back(d);
    }
    // Every break above leads here, so the iterator is freed on each path after it was made.
    icalrecur_iterator_free(it);
    return out;
}

std::string ExdatesText(const std::vector<Date>& aDays) {
    std::string out;
    // Days are written in the order given; callers sort them beforehand where order matters.
    for (const Date& d : aDays) out += (out.empty() ? "" : ",") + d.toKey();
    return out;
}

std::vector<Date> ExdatesFromText(const std::string& cText) {
    std::vector<Date> out;
    std::size_t at = 0;
    while (at < cText.size()) {
        std::size_t comma = cText.find(',', at);
        if (comma == std::string::npos) comma = cText.size();
        // Empty pieces and keys that do not parse are skipped: "a,,b" reads as two days, and a
        // trailing comma ends the loop.
        if (const auto d = Date::fromKey(cText.substr(at, comma - at)); d && !d->isEmpty()) {
            out.push_back(*d);
        }
        at = comma + 1;
    }
    return out;
}

// A daily rule with interval 3 and count 5 reads "every 3 days, 5 times". Monthly and yearly rules
// name no day.
std::string DescribeRule(const SeriesRule& rule, Date dFirst) {
    if (rule.freq == SeriesRule::Freq::None) return "does not repeat";
    const char* unit = rule.freq == SeriesRule::Freq::Daily     ? "day"
                       : rule.freq == SeriesRule::Freq::Weekly  ? "week"
                       : rule.freq == SeriesRule::Freq::Monthly ? "month"
                                                                : "year";
    std::string out = rule.nInterval == 1
                          ? std::string("every ") + unit
                          : "every " + std::to_string(rule.nInterval) + " " + unit + "s";
    if (rule.freq == SeriesRule::Freq::Weekly) {
        std::string days;
        for (int i = 0; i < 7; ++i) {
            if (rule.aWeekdays[static_cast<std::size_t>(i)])
                days += (days.empty() ? "" : ", ") + std::string(kDayNames[i]);
        }
        out += " on " + (days.empty() ? std::string(kDayNames[dFirst.weekday() - 1]) : days);
    }
    if (rule.end == SeriesRule::End::Until) out += ", until " + rule.dUntil.toText();
    if (rule.end == SeriesRule::End::Count) out += ", " + std::to_string(rule.nCount) + " times";
    return out;
}
