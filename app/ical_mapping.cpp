#include "app/ical_mapping.h"

#include <libical/ical.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <memory>

#include "app/appointment_limits.h"

namespace {

const char* const kUidPrefix = "citas-";
constexpr int kRecurDays = 366;         // occurrences taken from the first one on
constexpr int kMaxRowsPerEvent = 1000;  // one event never floods the table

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

// The start of every occurrence: DTSTART alone, or the recurrence within the window.
std::vector<icaltimetype> occurrences(icalcomponent* ev, icaltimetype start, bool& cut) {
    std::vector<icaltimetype> out{start};
    icalproperty* rule = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY);
    icalproperty* rdate = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY);
    if (!rule && !rdate) return out;
    icaltimetype limit = start;
    limit.is_date = 0;
    icaltime_adjust(&limit, kRecurDays, 0, 0, 0);
    auto inWindow = [&](const icaltimetype& t) {
        icaltimetype x = t;
        x.is_date = 0;
        return icaltime_compare(x, limit) < 0;
    };
    out.clear();
    for (; rule; rule = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
        icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rule), start);
        if (!it) continue;
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
             t = icalrecur_iterator_next(it)) {
            if (!inWindow(t) || out.size() >= kMaxRowsPerEvent) {
                cut = true;
                break;
            }
            t.zone = start.zone;
            t.is_date = start.is_date;
            out.push_back(t);
        }
        icalrecur_iterator_free(it);
    }
    if (out.empty() && !icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY)) {
        out.push_back(start);  // RDATE adds to DTSTART
    }
    for (; rdate; rdate = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
        icaltimetype t = icalproperty_get_rdate(rdate).time;
        if (icaltime_is_null_time(t)) continue;
        t.zone = start.zone;
        if (!inWindow(t)) {
            cut = true;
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
    return out;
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

void readEvent(icalcomponent* ev, const std::string& origin, IcsRows& out) {
    const std::string summary = text(ev, ICAL_SUMMARY_PROPERTY);
    icalproperty* dtstart = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    if (!dtstart) {
        out.aSkipped.push_back("\"" + summary + "\": no start (DTSTART)");
        return;
    }
    const icaltimetype start = icalcomponent_get_dtstart(ev);
    if (!readable(start))
        throw IcsError("the file is damaged: \"" + summary + "\" has no valid start");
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
        why.push_back("location added to the text");
    }
    base.cSubject = summary;
    if (utf8Chars(summary) > kSubjectMaxChars) {
        base.cSubject = utf8Prefix(summary, kSubjectMaxChars);
        description = summary + (description.empty() ? "" : "\n") + description;
        why.push_back("subject cut to 100 characters, the whole of it starts the text");
    }
    if (hasText || base.cSubject != summary) base.cText = description;
    if (base.cText && base.cText->size() > kTextMaxBytes) {
        out.aSkipped.push_back(quoted(summary, toLocal(start)) + ": its text is over " +
                               std::to_string(kTextMaxBytes) + " bytes");
        return;
    }
    if (const auto uid = IdxFromUid(text(ev, ICAL_UID_PROPERTY), origin)) base.nIdx = *uid;

    icalparameter* tzid = icalproperty_get_first_parameter(dtstart, ICAL_TZID_PARAMETER);
    if (start.is_date) {
        why.push_back("all day: 0:00 to 24:00");
    } else if (tzid && !start.zone) {
        why.push_back(std::string("time zone ") + icalparameter_get_tzid(tzid) +
                      " unknown: times read as local");
    } else if (start.zone) {
        why.push_back(std::string("converted from ") +
                      (icaltime_is_utc(start)
                           ? "UTC"
                           : icaltimezone_get_tzid(const_cast<icaltimezone*>(start.zone))) +
                      " to local time");
    }

    bool cut = false;
    bool split = false;
    std::vector<Appointment> rows;
    const auto starts = occurrences(ev, start, cut);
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
    if (split && !start.is_date) why.push_back("crosses midnight: one row per day");
    if (rows.empty()) {
        out.aSkipped.push_back(quoted(summary, toLocal(start)) + ": every occurrence is excluded");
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

void readCalendar(icalcomponent* cal, const std::string& origin, IcsRows& out) {
    for (icalcomponent* c = icalcomponent_get_first_component(cal, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(cal, ICAL_ANY_COMPONENT)) {
        const icalcomponent_kind kind = icalcomponent_isa(c);
        if (kind == ICAL_VEVENT_COMPONENT) {
            readEvent(c, origin, out);
        } else if (kind != ICAL_VTIMEZONE_COMPONENT) {
            out.aSkipped.push_back(std::string("a ") + icalcomponent_kind_to_string(kind) +
                                   " (only events are imported)");
        }
    }
}

}  // namespace

std::string AppointmentUid(int nIdx, const std::string& cOrigin) {
    return kUidPrefix + std::to_string(nIdx) + "@" + cOrigin;
}

std::optional<int> IdxFromUid(std::string_view cUid, const std::string& cOrigin) {
    const std::string_view prefix = kUidPrefix;
    const std::string suffix = "@" + cOrigin;
    if (cUid.size() <= prefix.size() + suffix.size() || !cUid.starts_with(prefix) ||
        !cUid.ends_with(suffix)) {
        return std::nullopt;
    }
    const std::string_view digits =
        cUid.substr(prefix.size(), cUid.size() - prefix.size() - suffix.size());
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size() || n <= 0) return std::nullopt;
    return n;
}

std::string AppointmentsToIcs(const std::vector<Appointment>& aRows, long long nNow,
                              const std::string& cOrigin) {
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
        icalcomponent_add_component(cal.get(), ev);
    }
    char* text = icalcomponent_as_ical_string_r(cal.get());
    std::string out = text ? text : "";
    icalmemory_free_buffer(text);
    return out;
}

IcsRows IcsToAppointments(const std::string& cIcs, const std::string& cOrigin) {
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
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        readCalendar(root.get(), cOrigin, out);
    } else {
        for (icalcomponent* c =
                 icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
             c; c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
            readCalendar(c, cOrigin, out);
        }
    }
    return out;
}
