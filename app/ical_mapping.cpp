#include "app/ical_mapping.h"

#include <libical/ical.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ctime>
#include <memory>
#include <set>

#include "app/appointment_limits.h"
#include "app/series_rule.h"

namespace {

const char* const kUidPrefix = "citas-";
const char* const kSeriesUidPrefix = "citas-series-";
constexpr int kRecurDays = 366;         // occurrences taken from the first one on
constexpr int kMaxRowsPerEvent = 1000;  // one event never floods the table

using Clock = std::chrono::steady_clock;

// What one file may cost: a rule the library searches for long is cut, not waited for.
struct Budget {
    Clock::time_point fileEnd;
    std::chrono::milliseconds perEvent;
    bool Spent(Clock::time_point eventEnd) const {
        const auto now = Clock::now();
        return now >= eventEnd || now >= fileEnd;
    }
};

struct ComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

struct LocalTime {
    Date day;
    int hhmm = 0;
    bool operator<(const LocalTime& o) const {
        return day < o.day || (day == o.day && hhmm < o.hhmm);
    }
    bool operator==(const LocalTime& o) const { return day == o.day && hhmm == o.hhmm; }
};

icaltimetype floating(Date day, int hhmm) {
    icaltimetype t = icaltime_null_time();
    t.year = day.year();
    t.month = static_cast<int>(day.month());
    t.day = static_cast<int>(day.day());
    t.hour = hhmm / 100;
    t.minute = hhmm % 100;
    t.is_date = 0;
    return icaltime_normalize(t);
}

Date dateOf(const icaltimetype& t) {
    return Date::fromYmd(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
}

// The wall-clock time here of an event time; floating times are taken as they are.
LocalTime toLocal(const icaltimetype& t) {
    if (t.is_date) return {dateOf(t), 0};
    if (t.zone) {
        const time_t at = icaltime_as_timet_with_zone(t, t.zone);
        std::tm tm{};
        localtime_r(&at, &tm);
        return {Date::fromYmd(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                              static_cast<unsigned>(tm.tm_mday)),
                tm.tm_hour * 100 + tm.tm_min};
    }
    return {dateOf(t), t.hour * 100 + t.minute};
}

std::size_t utf8Chars(const std::string& s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// The first n characters of UTF-8 text.
std::string utf8Prefix(const std::string& s, std::size_t n) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((s[i] & 0xC0) != 0x80 && chars++ == n) return s.substr(0, i);
    }
    return s;
}

bool validUtf8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t more = c < 0x80           ? 0
                                 : (c >> 5) == 0x6  ? 1
                                 : (c >> 4) == 0xE  ? 2
                                 : (c >> 3) == 0x1E ? 3
                                                    : 4;
        if (more == 4 || (more > 0 && i + more >= s.size())) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += more + 1;
    }
    return true;
}

std::string lineOf(icalproperty* p) {
    const char* text = icalproperty_get_xlicerror(p);
    return text ? text : "unreadable line";
}

// The first parse error anywhere in the tree, if any.
std::optional<std::string> firstError(icalcomponent* c) {
    if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY)) {
        return lineOf(p);
    }
    for (icalcomponent* k = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); k;
         k = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT)) {
        if (auto e = firstError(k)) return e;
    }
    return std::nullopt;
}

std::string quoted(const std::string& summary, const LocalTime& at) {
    return "\"" + (summary.empty() ? std::string("(no subject)") : summary) + "\" on " +
           at.day.toText();
}

std::string text(icalcomponent* ev, icalproperty_kind kind) {
    icalproperty* p = icalcomponent_get_first_property(ev, kind);
    if (!p) return {};
    switch (kind) {
        case ICAL_SUMMARY_PROPERTY:
            return icalproperty_get_summary(p) ? icalproperty_get_summary(p) : "";
        case ICAL_DESCRIPTION_PROPERTY:
            return icalproperty_get_description(p) ? icalproperty_get_description(p) : "";
        case ICAL_LOCATION_PROPERTY:
            return icalproperty_get_location(p) ? icalproperty_get_location(p) : "";
        case ICAL_UID_PROPERTY:
            return icalproperty_get_uid(p) ? icalproperty_get_uid(p) : "";
        default:
            return {};
    }
}

bool sameTime(const icaltimetype& a, const icaltimetype& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day &&
           (a.is_date || b.is_date || (a.hour == b.hour && a.minute == b.minute));
}

bool listed(const short* values, int size) {
    return size > 0 && values[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

template <std::size_t N>
bool any(const short (&values)[N]) {
    return listed(values, static_cast<int>(N));
}

template <std::size_t N>
int countOf(const short (&values)[N]) {
    int n = 0;
    while (n < static_cast<int>(N) && values[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
    return n;
}

template <std::size_t N, typename Match>
bool anyMatches(const short (&values)[N], Match match) {
    if (!any(values)) return true;  // no such part: every day fits it
    for (int i = 0; i < static_cast<int>(N) && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        if (match(values[i])) return true;
    }
    return false;
}

bool filtersDays(const icalrecurrencetype& r) {
    return any(r.by_month) || any(r.by_month_day) || any(r.by_year_day) || any(r.by_week_no) ||
           any(r.by_day) || any(r.by_set_pos);
}

// Whether a day lies in a period the rule's INTERVAL reaches from the start: the
// library expands the day parts in every period and skips the others, so a rule whose
// parts fall only in skipped periods is searched for centuries.
bool periodReached(const icalrecurrencetype& r, const icaltimetype& start,
                   const icaltimetype& day) {
    const int every = std::max<int>(1, r.interval);
    if (every == 1) return true;
    const int days = dateOf(day) - dateOf(start);
    switch (r.freq) {
        case ICAL_DAILY_RECURRENCE:
            return days % every == 0;
        case ICAL_WEEKLY_RECURRENCE: {
            // Weeks begin on WKST (Monday unless the rule says otherwise); 1 = Sunday.
            const int wkst = r.week_start == ICAL_NO_WEEKDAY ? 2 : static_cast<int>(r.week_start);
            const int back = (icaltime_day_of_week(start) - wkst + 7) % 7;
            const long long fromWeekStart = days + back;
            return (fromWeekStart / 7) % every == 0;
        }
        case ICAL_MONTHLY_RECURRENCE:
            return ((day.year * 12 + day.month) - (start.year * 12 + start.month)) % every == 0;
        case ICAL_YEARLY_RECURRENCE:
            return (day.year - start.year) % every == 0;
        default:
            return true;
    }
}

bool dayFits(const icalrecurrencetype& r, const icaltimetype& start, const icaltimetype& day) {
    const int dim = icaltime_days_in_month(day.month, day.year);
    const int diy = icaltime_days_in_year(day.year);
    const int doy = icaltime_day_of_year(day);
    const int dow = icaltime_day_of_week(day);
    // At FREQ=DAILY the library compares a day with each value as written: a day counted
    // from the month's end (-1) or a weekday with a place (1SU) never fits, and a call
    // would search on for centuries.
    const bool daily = r.freq == ICAL_DAILY_RECURRENCE;
    return periodReached(r, start, day) &&
           anyMatches(r.by_month,
                      [&](short v) { return icalrecurrencetype_month_month(v) == day.month; }) &&
           anyMatches(
               r.by_month_day,
               [&](short v) { return v > 0 ? v == day.day : !daily && dim + 1 + v == day.day; }) &&
           anyMatches(r.by_year_day,
                      [&](short v) { return v > 0 ? v == doy : diy + 1 + v == doy; }) &&
           anyMatches(r.by_day, [&](short v) {
               return static_cast<int>(icalrecurrencetype_day_day_of_week(v)) == dow &&
                      (!daily || icalrecurrencetype_day_position(v) == 0);
           });
}

// The days of the window (from the start's day on) that pass the rule's day parts and
// its INTERVAL; the iterator is asked only while one lies ahead, so that no single call
// searches past the window for a day that never comes.
std::vector<bool> fittingDays(const icalrecurrencetype& r, icaltimetype start, int nDays) {
    start.is_date = 1;
    std::vector<bool> fits(static_cast<std::size_t>(nDays) + 1);
    icaltimetype day = start;
    for (int i = 0; i <= nDays; ++i, icaltime_adjust(&day, 1, 0, 0, 0)) {
        fits[static_cast<std::size_t>(i)] = dayFits(r, start, day);
    }
    return fits;
}

int secondOfDay(const icaltimetype& t) {
    return (t.hour * 60 + t.minute) * 60 + t.second;
}

// The clock times of each day a rule at FREQ=DAILY or coarser gives, in seconds of the day
// and in order: each BYHOUR with each BYMINUTE and BYSECOND, the start's own where a part
// is missing. Empty for a rule without time parts (the start's time each day: the library
// is asked for every occurrence) and for finer rules; a whole-day event keeps one
// occurrence a day.
std::vector<int> clockTimes(const icalrecurrencetype& r, const icaltimetype& start) {
    if (r.freq < ICAL_DAILY_RECURRENCE || r.freq == ICAL_NO_RECURRENCE) return {};
    if (!any(r.by_hour) && !any(r.by_minute) && !any(r.by_second)) return {};
    if (start.is_date) return {secondOfDay(start)};
    auto values = [](const short* v, int size, int own) {
        std::vector<int> out;
        for (int i = 0; i < size && v[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) out.push_back(v[i]);
        if (out.empty()) out.push_back(own);
        return out;
    };
    std::vector<int> times;
    for (int h : values(r.by_hour, ICAL_BY_HOUR_SIZE, start.hour)) {
        for (int m : values(r.by_minute, ICAL_BY_MINUTE_SIZE, start.minute)) {
            for (int s : values(r.by_second, ICAL_BY_SECOND_SIZE, start.second)) {
                times.push_back((h * 60 + m) * 60 + s);
            }
        }
    }
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

// Why the table cannot take a rule's occurrences, if it cannot.
std::optional<std::string> refusedRule(const icalrecurrencetype& r, const icaltimetype& start) {
    const bool secondsOtherThanZero =
        countOf(r.by_second) > 1 || (any(r.by_second) && r.by_second[0] != 0);
    if (r.freq == ICAL_SECONDLY_RECURRENCE || secondsOtherThanZero) {
        return "it repeats more often than once a minute, finer than the calendar holds";
    }
    if ((r.freq == ICAL_MINUTELY_RECURRENCE || r.freq == ICAL_HOURLY_RECURRENCE) &&
        filtersDays(r)) {
        return "it repeats by the minute or hour on chosen days, more than one import expands";
    }
    // The library finds no such time from a whole day, after searching for seconds.
    if ((r.freq == ICAL_MINUTELY_RECURRENCE || r.freq == ICAL_HOURLY_RECURRENCE) && start.is_date) {
        return "it repeats by the minute or hour from a whole day, which has no time";
    }
    return std::nullopt;
}

struct Expansion {
    std::vector<icaltimetype> starts;
    bool cut = false;       // the first year or the row limit ended it
    bool overTime = false;  // the time budget ended it
    std::optional<std::string> refused;
};

// Whether t comes before the window's end.
bool inWindow(const icaltimetype& t, const icaltimetype& limit) {
    icaltimetype x = t;
    x.is_date = 0;
    return icaltime_compare(x, limit) < 0;
}

// A time the file gives for an RDATE: a day and time, or the start of a period.
icaltimetype rdateTime(icalproperty* p) {
    const icaldatetimeperiodtype v = icalproperty_get_rdate(p);
    return icaltime_is_null_time(v.time) ? v.period.start : v.time;
}

// Appends the occurrences of one rule before limit to x.
//
// The library walks a rule time by time: with several times a day it tries each of them
// on every day, and one call searched for seconds up to a day that fits, within the
// window or years past it. A rule with time parts is asked for days only (its time parts,
// COUNT and UNTIL taken out: one occurrence a day at the start's time), and the times,
// UNTIL and COUNT are applied here.
// Each call is made only while a fitting day lies ahead in the window, so none searches
// past it, and a one-a-day search steps through at most the window's days.
void expandRule(const icalrecurrencetype& recur, const icaltimetype& start,
                const icaltimetype& limit, const Budget& budget, Clock::time_point eventEnd,
                Expansion& x) {
    std::vector<icaltimetype>& out = x.starts;
    const std::vector<int> times = clockTimes(recur, start);
    icalrecurrencetype days = recur;
    if (!times.empty()) {
        // A rule the library refuses as it stands stays refused.
        icalrecur_iterator* check = icalrecur_iterator_new(recur, start);
        if (!check) return;
        icalrecur_iterator_free(check);
        // Whole lists: the library writes the start's value over the first entry only.
        std::fill(std::begin(days.by_hour), std::end(days.by_hour), ICAL_RECURRENCE_ARRAY_MAX);
        std::fill(std::begin(days.by_minute), std::end(days.by_minute), ICAL_RECURRENCE_ARRAY_MAX);
        std::fill(std::begin(days.by_second), std::end(days.by_second), ICAL_RECURRENCE_ARRAY_MAX);
        days.count = 0;
        days.until = icaltime_null_time();
    }
    const std::vector<bool> fits = fittingDays(days, start, kRecurDays);
    // A day that fits at or after day i of the window (i from 0 to kRecurDays + 1).
    std::vector<bool> ahead(fits.size() + 1, false);
    for (std::size_t i = fits.size(); i-- > 0;) ahead[i] = fits[i] || ahead[i + 1];
    icaltimetype startDay = start;
    startDay.is_date = 1;
    auto dayIndex = [&](const icaltimetype& t) {
        icaltimetype day = t;
        day.is_date = 1;
        return static_cast<std::size_t>(
            std::clamp(dateOf(day) - dateOf(startDay), 0, kRecurDays + 1));
    };
    // Whether an occurrence can follow t within the window: on a later fitting day or,
    // for a rule asked as it stands with several times a day (finer than daily), later
    // on t's own day if that fits.
    const bool severalADay =
        times.empty() && !(recur.freq >= ICAL_DAILY_RECURRENCE && recur.freq != ICAL_NO_RECURRENCE);
    auto more = [&](const icaltimetype& t) {
        const std::size_t i = dayIndex(t);
        return ahead[std::min(i + 1, ahead.size() - 1)] ||
               (severalADay && i < fits.size() && fits[i]);
    };
    if (!ahead[0]) return;
    icalrecur_iterator* it = icalrecur_iterator_new(days, start);
    if (!it) return;
    int taken = 0;  // occurrences of this rule, for COUNT
    // Whether the rule goes on past the window once no fitting day is left in it.
    auto goesOn = [&] {
        return (recur.count == 0 || taken < recur.count) &&
               (icaltime_is_null_time(recur.until) || !inWindow(recur.until, limit));
    };
    bool done = false;
    // One more call than rows: the last one finds the window's end.
    for (int calls = 0; calls <= kMaxRowsPerEvent && !done; ++calls) {
        if (budget.Spent(eventEnd)) {
            x.overTime = true;
            break;
        }
        icaltimetype t = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(t)) {
            x.overTime = budget.Spent(eventEnd);  // a search that ended past the budget
            break;
        }
        t.zone = start.zone;
        t.is_date = start.is_date;
        std::vector<icaltimetype> found;
        if (times.empty()) {
            found.push_back(t);
        } else {
            for (int second : times) {
                icaltimetype at = t;
                at.hour = second / 3600;
                at.minute = second / 60 % 60;
                at.second = second % 60;
                if (icaltime_compare(at, start) < 0) continue;
                if (!icaltime_is_null_time(recur.until) && icaltime_compare(at, recur.until) > 0) {
                    done = true;
                    break;
                }
                if (recur.count != 0 && taken + static_cast<int>(found.size()) >= recur.count) {
                    done = true;
                    break;
                }
                found.push_back(at);
            }
        }
        for (const icaltimetype& at : found) {
            if (!inWindow(at, limit) || out.size() >= kMaxRowsPerEvent) {
                x.cut = true;
                done = true;
                break;
            }
            out.push_back(at);
            ++taken;
        }
        // Nothing left in the window: the next call would search past it.
        if (!done && !more(t)) {
            x.cut = goesOn();
            break;
        }
    }
    icalrecur_iterator_free(it);
}

// The start of every occurrence: DTSTART alone, or the recurrence within the window.
Expansion occurrences(icalcomponent* ev, icaltimetype start, const Budget& budget) {
    Expansion x;
    std::vector<icaltimetype>& out = x.starts;
    out.push_back(start);
    icalproperty* rule = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY);
    icalproperty* rdate = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY);
    if (!rule && !rdate) return x;
    for (icalproperty* r = rule; r; r = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
        if ((x.refused = refusedRule(icalproperty_get_rrule(r), start))) return x;
    }
    icaltimetype limit = start;
    limit.is_date = 0;
    icaltime_adjust(&limit, kRecurDays, 0, 0, 0);
    const Clock::time_point eventEnd = Clock::now() + budget.perEvent;
    out.clear();
    for (rule = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); rule;
         rule = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
        expandRule(icalproperty_get_rrule(rule), start, limit, budget, eventEnd, x);
    }
    if (out.empty() && !icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY)) {
        out.push_back(start);  // RDATE adds to DTSTART
    }
    for (; rdate; rdate = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
        icaltimetype t = rdateTime(rdate);
        t.zone = start.zone;
        if (!inWindow(t, limit)) {
            x.cut = true;
            continue;
        }
        if (std::none_of(out.begin(), out.end(), [&](auto& o) { return sameTime(o, t); })) {
            out.push_back(t);
        }
    }
    for (icalproperty* ex = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); ex;
         ex = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
        const icaltimetype t = icalproperty_get_exdate(ex);
        std::erase_if(out, [&](const icaltimetype& o) { return sameTime(o, t); });
    }
    std::sort(out.begin(), out.end(), [](const icaltimetype& a, const icaltimetype& b) {
        return icaltime_compare(a, b) < 0;
    });
    return x;
}

// The rows of one occurrence from start to end; true when it crosses midnight.
bool addRows(const icaltimetype& start, const icaltimetype& end, const Appointment& base,
             std::vector<Appointment>& rows) {
    if (start.is_date) {
        const Date first = dateOf(start);
        Date last = dateOf(end);
        if (!(first < last)) last = first + 1;
        for (Date d = first; d < last && rows.size() < kMaxRowsPerEvent; d += 1) {
            Appointment a = base;
            a.dDay = d;
            a.nStart = 0;
            a.nEnd = 2400;
            rows.push_back(a);
        }
        return false;
    }
    const LocalTime from = toLocal(start);
    LocalTime to = toLocal(end);
    if (to < from) to = from;
    Appointment a = base;
    a.dDay = from.day;
    a.nStart = from.hhmm;
    if (to.day == from.day) {
        a.nEnd = to.hhmm;
        rows.push_back(a);
        return false;
    }
    a.nEnd = 2400;
    rows.push_back(a);
    for (Date d = from.day + 1; d < to.day && rows.size() < kMaxRowsPerEvent; d += 1) {
        Appointment mid = base;
        mid.dDay = d;
        mid.nStart = 0;
        mid.nEnd = 2400;
        rows.push_back(mid);
    }
    if (to.hhmm > 0) {
        Appointment last = base;
        last.dDay = to.day;
        last.nStart = 0;
        last.nEnd = to.hhmm;
        rows.push_back(last);
    }
    return from.day + 1 < to.day || to.hhmm > 0;
}

// A real day and clock time: the parser lets some broken values through.
bool readable(const icaltimetype& t) {
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return false;
    if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > icaltime_days_in_month(t.month, t.year)) {
        return false;
    }
    return t.is_date || (t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60);
}

// The zone a time property names, as the file writes it; empty for none.
std::string tzidOf(icalproperty* p) {
    icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    const char* name = tzid ? icalparameter_get_tzid(tzid) : nullptr;
    return name ? name : "";
}

struct Reading {
    std::string origin;
    Budget budget;
    bool series = false;                 // recurring events may become series
    std::set<std::string> refusedZones;  // by TZID: their rules change too often
};

// A recurring event the table of series holds as it is: one RRULE the dialog can show,
// no RDATE, a time of its own (no zone, whose offset could move the occurrences) or a
// whole day, within one day.
std::optional<SeriesEvent> asSeries(icalcomponent* ev, const icaltimetype& start,
                                    const icaltimetype& end, const Appointment& base,
                                    const std::string& origin) {
    icalproperty* rule = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY);
    if (!rule || icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY) ||
        icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY) || start.zone) {
        return std::nullopt;
    }
    const Date first = dateOf(start);
    SeriesEvent s;
    s.oFirst = base;
    s.oFirst.nIdx = 0;
    s.oFirst.dDay = first;
    if (start.is_date) {
        if (!(dateOf(end) == first + 1 || dateOf(end) == first)) return std::nullopt;
        s.oFirst.nStart = 0;
        s.oFirst.nEnd = 2400;
    } else {
        const Date last = dateOf(end);
        const int endTime = last == first ? end.hour * 100 + end.minute
                            : (last == first + 1 && end.hour == 0 && end.minute == 0) ? 2400
                                                                                      : -1;
        s.oFirst.nStart = start.hour * 100 + start.minute;
        if (endTime < s.oFirst.nStart) return std::nullopt;
        s.oFirst.nEnd = endTime;
    }
    const icalrecurrencetype recur = icalproperty_get_rrule(rule);
    char* ruleText = icalrecurrencetype_as_string_r(const_cast<icalrecurrencetype*>(&recur));
    const std::string rrule = ruleText ? ruleText : "";
    icalmemory_free_buffer(ruleText);
    const auto shown = FromRrule(rrule, first);
    if (!shown || RuleProblem(*shown, first)) return std::nullopt;
    s.cRrule = ToRrule(*shown, first);
    for (icalproperty* ex = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); ex;
         ex = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
        const Date d = dateOf(icalproperty_get_exdate(ex));
        if (!d.isEmpty()) s.aExdates.push_back(d);
    }
    std::sort(s.aExdates.begin(), s.aExdates.end());
    s.aExdates.erase(std::unique(s.aExdates.begin(), s.aExdates.end()), s.aExdates.end());
    if (const auto id = SeriesIdFromUid(text(ev, ICAL_UID_PROPERTY), origin)) s.nId = *id;
    return s;
}

void readEvent(icalcomponent* ev, const Reading& how, IcsRows& out) {
    const std::string summary = text(ev, ICAL_SUMMARY_PROPERTY);
    icalproperty* dtstart = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    if (!dtstart) {
        out.aSkipped.push_back("\"" + summary + "\": no start (DTSTART)");
        return;
    }
    const std::string zoneName = tzidOf(dtstart);
    const icaltimetype start = icalcomponent_get_dtstart(ev);
    if (!readable(start))
        throw IcsError("the file is damaged: \"" + summary + "\" has no valid start");
    for (icalproperty* r = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); r;
         r = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
        if (!readable(rdateTime(r)))
            throw IcsError("the file is damaged: \"" + summary + "\" has an invalid RDATE");
    }
    if (how.refusedZones.count(zoneName)) {
        out.aSkipped.push_back(quoted(summary, toLocal(start)) + ": its time zone " + zoneName +
                               " changes more often than once a year");
        return;
    }
    // Without DTEND or DURATION a day lasts the day, a moment no time at all.
    icaltimetype end = start;
    if (icalcomponent_get_first_property(ev, ICAL_DTEND_PROPERTY)) {
        end = icalcomponent_get_dtend(ev);
    } else if (icalproperty* d = icalcomponent_get_first_property(ev, ICAL_DURATION_PROPERTY)) {
        end = icaltime_add(start, icalproperty_get_duration(d));
    } else if (start.is_date) {
        icaltime_adjust(&end, 1, 0, 0, 0);
    }
    if (!readable(end)) throw IcsError("the file is damaged: \"" + summary + "\" has no valid end");
    if (!start.is_date && end.zone == nullptr) end.zone = start.zone;
    const icaldurationtype length = icaltime_subtract(end, start);

    Appointment base;
    std::vector<std::string> why;
    std::string description = text(ev, ICAL_DESCRIPTION_PROPERTY);
    const std::string location = text(ev, ICAL_LOCATION_PROPERTY);
    const bool hasText =
        icalcomponent_get_first_property(ev, ICAL_DESCRIPTION_PROPERTY) || !location.empty();
    if (!location.empty()) {
        description += (description.empty() ? "" : "\n") + std::string("Location: ") + location;
        why.emplace_back("location added to the text");
    }
    base.cSubject = summary;
    if (utf8Chars(summary) > kSubjectMaxChars) {
        base.cSubject = utf8Prefix(summary, kSubjectMaxChars);
        description = summary + (description.empty() ? "" : "\n") + description;
        why.emplace_back("subject cut to 100 characters, the whole of it starts the text");
    }
    if (hasText || base.cSubject != summary) base.cText = description;
    if (base.cText && base.cText->size() > kTextMaxBytes) {
        out.aSkipped.push_back(quoted(summary, toLocal(start)) + ": its text is over " +
                               std::to_string(kTextMaxBytes) + " bytes");
        return;
    }
    if (const auto uid = IdxFromUid(text(ev, ICAL_UID_PROPERTY), how.origin)) base.nIdx = *uid;

    if (start.is_date) {
        why.emplace_back("all day: 0:00 to 24:00");
    } else if (!zoneName.empty() && !start.zone) {
        why.push_back("time zone " + zoneName + " unknown: times read as local");
    } else if (start.zone) {
        // Named as the file names it: the library's own name is a path of its zone files.
        why.push_back("converted from " + (icaltime_is_utc(start) ? "UTC" : zoneName) +
                      " to local time");
    }

    if (auto series = how.series ? asSeries(ev, start, end, base, how.origin) : std::nullopt) {
        why.push_back(
            "repeats " +
            DescribeRule(*FromRrule(series->cRrule, series->oFirst.dDay), series->oFirst.dDay) +
            ": kept as a repeating appointment");
        std::string line = quoted(summary, toLocal(start)) + ": ";
        for (std::size_t i = 0; i < why.size(); ++i) line += (i ? "; " : "") + why[i];
        out.aNotes.push_back(line);
        out.aSeries.push_back(std::move(*series));
        return;
    }
    Expansion x = occurrences(ev, start, how.budget);
    if (x.refused) {
        out.aSkipped.push_back(quoted(summary, toLocal(start)) + ": " + *x.refused);
        return;
    }
    bool cut = x.cut;
    bool split = false;
    std::vector<Appointment> rows;
    const auto& starts = x.starts;
    for (const icaltimetype& s : starts) {
        icaltimetype e = icaltime_add(s, length);
        e.zone = s.zone;
        if (addRows(s, e, base, rows)) split = true;
        if (rows.size() >= kMaxRowsPerEvent) {
            rows.resize(kMaxRowsPerEvent);
            cut = true;
            break;
        }
    }
    if (starts.size() > 1 || icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY)) {
        why.push_back("repeats: " + std::to_string(starts.size()) + " occurrence(s)");
    }
    if (cut) {
        why.push_back("only the occurrences of its first year (at most " +
                      std::to_string(kMaxRowsPerEvent) + " rows) are imported");
    }
    if (x.overTime) {
        why.emplace_back(
            "its rule took too long to expand: only the occurrences found by then are "
            "imported");
    }
    if (split && !start.is_date) why.emplace_back("crosses midnight: one row per day");
    if (rows.empty()) {
        out.aSkipped.push_back(quoted(summary, toLocal(start)) +
                               (x.overTime ? ": its rule took too long to expand"
                                           : ": no occurrence within its first year is left"));
        return;
    }
    // The row an export wrote is updated by the first piece; the rest are new.
    for (std::size_t i = 1; i < rows.size(); ++i) rows[i].nIdx = 0;
    if (rows.size() > 1) why.push_back(std::to_string(rows.size()) + " rows");
    if (!why.empty()) {
        std::string line = quoted(summary, toLocal(start)) + ": ";
        for (std::size_t i = 0; i < why.size(); ++i) line += (i ? "; " : "") + why[i];
        out.aNotes.push_back(line);
    }
    out.aRows.insert(out.aRows.end(), rows.begin(), rows.end());
}

// Whether a time zone's rule changes the offset at most once a year (per observance):
// the library expands every change up to the year asked for.
bool yearlyZoneRule(const icalrecurrencetype& r) {
    if (r.freq != ICAL_YEARLY_RECURRENCE) return false;
    if (countOf(r.by_second) > 1 || countOf(r.by_minute) > 1 || countOf(r.by_hour) > 1 ||
        countOf(r.by_month) > 1 || countOf(r.by_month_day) > 1 || countOf(r.by_year_day) > 1 ||
        countOf(r.by_week_no) > 1 || countOf(r.by_day) > 1) {
        return false;
    }
    // A weekday without its place in the month or a day of the month is every such weekday.
    return !any(r.by_day) || icalrecurrencetype_day_position(r.by_day[0]) != 0 ||
           any(r.by_month_day);
}

bool yearlyZone(icalcomponent* zone) {
    for (icalcomponent* o = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); o;
         o = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
        for (icalproperty* r = icalcomponent_get_first_property(o, ICAL_RRULE_PROPERTY); r;
             r = icalcomponent_get_next_property(o, ICAL_RRULE_PROPERTY)) {
            if (!yearlyZoneRule(icalproperty_get_rrule(r))) return false;
        }
    }
    return true;
}

// Takes out the zones whose rules change too often, so that no time is converted in them.
void dropRestlessZones(icalcomponent* cal, Reading& how) {
    std::vector<icalcomponent*> drop;
    for (icalcomponent* z = icalcomponent_get_first_component(cal, ICAL_VTIMEZONE_COMPONENT); z;
         z = icalcomponent_get_next_component(cal, ICAL_VTIMEZONE_COMPONENT)) {
        if (!yearlyZone(z)) drop.push_back(z);
    }
    for (icalcomponent* z : drop) {
        icalproperty* id = icalcomponent_get_first_property(z, ICAL_TZID_PROPERTY);
        const char* name = id ? icalproperty_get_tzid(id) : nullptr;
        how.refusedZones.insert(name ? name : "");
        icalcomponent_remove_component(cal, z);
        icalcomponent_free(z);
    }
}

void readCalendar(icalcomponent* cal, Reading& how, IcsRows& out, const IcsProgress& bProgress) {
    dropRestlessZones(cal, how);
    const int total = icalcomponent_count_components(cal, ICAL_VEVENT_COMPONENT);
    int done = 0;
    for (icalcomponent* c = icalcomponent_get_first_component(cal, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(cal, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_VEVENT_COMPONENT) {
            if (bProgress && !bProgress(done, total)) throw IcsCancelled();
            readEvent(c, how, out);
            ++done;
        } else if (kind != ICAL_VTIMEZONE_COMPONENT) {
            // The library has no name for a kind it does not know.
            const char* name = icalcomponent_kind_to_string(kind);
            out.aSkipped.push_back(name ? std::string("a ") + name + " (only events are imported)"
                                        : std::string("a component of an unknown kind (only "
                                                      "events are imported)"));
        }
    }
}

}  // namespace

std::string AppointmentUid(int nIdx, const std::string& cOrigin) {
    return kUidPrefix + std::to_string(nIdx) + "@" + cOrigin;
}

namespace {
// An origin without the dashes that once padded each of its parts (the database name to
// 64 characters): UIDs written so still name their rows.
std::string unpadded(std::string_view origin) {
    std::string out;
    for (std::size_t i = 0; i < origin.size(); ++i) {
        if (origin[i] == '-') {
            std::size_t run = origin.find_first_not_of('-', i);
            if (run == std::string_view::npos || origin[run] == '.') {
                i = (run == std::string_view::npos ? origin.size() : run) - 1;
                continue;
            }
        }
        out += origin[i];
    }
    return out;
}
}  // namespace

std::optional<int> IdxFromUid(std::string_view cUid, const std::string& cOrigin) {
    const std::string_view prefix = kUidPrefix;
    const std::size_t at = cUid.find('@');
    if (!cUid.starts_with(prefix) || at == std::string_view::npos || at <= prefix.size() ||
        unpadded(cUid.substr(at + 1)) != unpadded(cOrigin)) {
        return std::nullopt;
    }
    const std::string_view digits = cUid.substr(prefix.size(), at - prefix.size());
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size() || n <= 0) return std::nullopt;
    return n;
}

std::string SeriesUid(int nId, const std::string& cOrigin) {
    return kSeriesUidPrefix + std::to_string(nId) + "@" + cOrigin;
}

std::optional<int> SeriesIdFromUid(std::string_view cUid, const std::string& cOrigin) {
    const std::string_view prefix = kSeriesUidPrefix;
    if (!cUid.starts_with(prefix)) return std::nullopt;
    // The same form as a row's UID once the word "series-" is taken out.
    std::string asRow = kUidPrefix;
    asRow += cUid.substr(prefix.size());
    return IdxFromUid(asRow, cOrigin);
}

namespace {
// The DTSTART, DTEND, SUMMARY and DESCRIPTION of a row or of a series' first occurrence.
void addTimesAndTexts(icalcomponent* ev, const Appointment& a) {
    icalcomponent_add_property(ev, icalproperty_new_dtstart(floating(a.dDay, a.nStart)));
    // An end not after the start cannot be written as DTEND: the event is a moment.
    if (a.nEnd > a.nStart) {
        icalcomponent_add_property(ev, icalproperty_new_dtend(floating(a.dDay, a.nEnd)));
    }
    if (!a.cSubject.empty()) {
        icalcomponent_add_property(ev, icalproperty_new_summary(a.cSubject.c_str()));
    }
    if (a.cText && !a.cText->empty()) {
        icalcomponent_add_property(ev, icalproperty_new_description(a.cText->c_str()));
    }
}
}  // namespace

std::string AppointmentsToIcs(const std::vector<Appointment>& aRows, long long nNow,
                              const std::string& cOrigin, const std::vector<SeriesEvent>& aSeries) {
    ComponentPtr cal(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(cal.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal.get(), icalproperty_new_prodid("-//Mirel//Mirel Calendar//EN"));
    const icaltimetype stamp = icaltime_from_timet_with_zone(static_cast<time_t>(nNow), 0,
                                                             icaltimezone_get_utc_timezone());
    for (const Appointment& a : aRows) {
        icalcomponent* ev = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_add_property(ev,
                                   icalproperty_new_uid(AppointmentUid(a.nIdx, cOrigin).c_str()));
        icalcomponent_add_property(ev, icalproperty_new_dtstamp(stamp));
        addTimesAndTexts(ev, a);
        icalcomponent_add_component(cal.get(), ev);
    }
    for (const SeriesEvent& s : aSeries) {
        icalcomponent* ev = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_add_property(ev, icalproperty_new_uid(SeriesUid(s.nId, cOrigin).c_str()));
        icalcomponent_add_property(ev, icalproperty_new_dtstamp(stamp));
        addTimesAndTexts(ev, s.oFirst);
        icalcomponent_add_property(
            ev, icalproperty_new_rrule(icalrecurrencetype_from_string(s.cRrule.c_str())));
        for (const Date& d : s.aExdates) {
            icalcomponent_add_property(ev, icalproperty_new_exdate(floating(d, s.oFirst.nStart)));
        }
        icalcomponent_add_component(cal.get(), ev);
    }
    char* text = icalcomponent_as_ical_string_r(cal.get());
    std::string out = text ? text : "";
    icalmemory_free_buffer(text);
    return out;
}

IcsRows IcsToAppointments(const std::string& cIcs, const std::string& cOrigin,
                          const IcsProgress& bProgress, const IcsLimits& oLimits, bool lSeries) {
    if (cIcs.find('\0') != std::string::npos || !validUtf8(cIcs)) {
        throw IcsError("the file is not iCalendar text (it is not UTF-8)");
    }
    const std::size_t begin = cIcs.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    if (begin == std::string::npos || cIcs.compare(begin, 15, "BEGIN:VCALENDAR") != 0) {
        throw IcsError(
            "the file is not an iCalendar file (it does not begin with BEGIN:VCALENDAR)");
    }
    if (cIcs.find("END:VCALENDAR") == std::string::npos) {
        throw IcsError("the file is cut short (END:VCALENDAR is missing)");
    }
    icalerror_set_errors_are_fatal(0);
    ComponentPtr root(icalparser_parse_string(cIcs.c_str()));
    if (!root) throw IcsError("the file cannot be read as iCalendar");
    if (const auto error = firstError(root.get())) {
        throw IcsError("the file is damaged: " + *error);
    }
    IcsRows out;
    Reading how{cOrigin, {Clock::now() + oLimits.perFile, oLimits.perEvent}, lSeries, {}};
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        readCalendar(root.get(), how, out, bProgress);
    } else {
        for (icalcomponent* c =
                 icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
             c; c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
            readCalendar(c, how, out, bProgress);
        }
    }
    return out;
}
