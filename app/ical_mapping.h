#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/program_date.h"

// Appointments as iCalendar events (VEVENT) and back, without the database.
//
// The table holds one day and two clock times per row, in local time. Events
// it cannot hold as they are map to rows by one rule:
// - all-day events: one row per day, 0:00 to 24:00;
// - events that cross midnight: split at each midnight, one row per day;
// - recurring events whose rule the dialog can show (daily, weekly on chosen days,
//   monthly on a day or weekday, yearly; every N; until a day or N times), in local time
//   and within one day, become a repeating appointment (a series): the rule and its
//   EXDATEs are kept as they are;
// - other recurring events (RDATE, several RRULEs, other rules, times in a zone, events
//   over midnight): one row per occurrence, for the occurrences that start within a year
//   of the first one;
// - times in a time zone (UTC or TZID): converted to this computer's local
//   time; a TZID the file does not define and that is not known here is read
//   as local time;
// - seconds are dropped; a subject over 100 characters is cut, and the whole
//   subject starts the text; LOCATION is added to the text.
// Every mapped, cut or skipped event is named in the import's notes.

// One row of citas.
struct Appointment {
    int nIdx = 0;  // 0: not stored
    Date dDay;
    int nStart = 0;  // hours * 100 + minutes
    int nEnd = 0;    // up to 2400
    std::string cSubject;
    std::optional<std::string> cText;  // nothing: NULL

    bool operator==(const Appointment&) const = default;
};

// A repeating appointment as one event: its first occurrence, its RRULE text and the
// days left out of it.
struct SeriesEvent {
    int nId = 0;         // 0: not stored
    Appointment oFirst;  // dDay: the first day; nIdx unused
    std::string cRrule;
    std::vector<Date> aExdates;

    bool operator==(const SeriesEvent&) const = default;
};

// The UID the export writes for a series, and the series it names (as for rows).
std::string SeriesUid(int nId, const std::string& cOrigin);
std::optional<int> SeriesIdFromUid(std::string_view cUid, const std::string& cOrigin);

// The UID the export writes for a row of the table that cOrigin names (a
// server and database), and the row it names: nothing for a UID of another
// program or of another table, so that a file from elsewhere never overwrites
// a row that merely has the same key.
std::string AppointmentUid(int nIdx, const std::string& cOrigin);
std::optional<int> IdxFromUid(std::string_view cUid, const std::string& cOrigin);

// A whole calendar file (UTF-8, CRLF line ends) holding one VEVENT per row.
// nNow is the DTSTAMP of every event (seconds since 1970, UTC).
// Each series is one VEVENT with RRULE and EXDATE; its rows are not among aRows.
std::string AppointmentsToIcs(const std::vector<Appointment>& aRows, long long nNow,
                              const std::string& cOrigin,
                              const std::vector<SeriesEvent>& aSeries = {});

// What an iCalendar file gives: the rows (with nIdx from the UID the export
// wrote, 0 otherwise), and a line for every event mapped by a rule or skipped.
struct IcsRows {
    std::vector<Appointment> aRows;
    std::vector<SeriesEvent> aSeries;   // recurring events kept as repeating appointments
    std::vector<std::string> aNotes;    // mapped or cut, one line per event
    std::vector<std::string> aSkipped;  // not imported, with the reason
};

// A file that is not a readable calendar; the text says where and why.
struct IcsError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The import was called off (IcsProgress answered false).
struct IcsCancelled : IcsError {
    IcsCancelled() : IcsError("the import was cancelled") {}
};

// Called before each event with the events read so far and their number;
// false calls the import off.
using IcsProgress = std::function<bool(int nDone, int nTotal)>;

// What expanding recurrences may cost. Rules finer than a minute, and rules
// by the minute or hour on chosen days or from a whole day, are refused; a rule
// that runs out of time is cut and named in the notes. A rule's clock times
// (BYHOUR, BYMINUTE) are added to each of its days in order and once each.
struct IcsLimits {
    std::chrono::milliseconds perEvent{2000};
    std::chrono::milliseconds perFile{20000};
};

// Throws IcsError for a damaged file; nothing is half-read.
// With lSeries, recurring events the table of series can hold come back in aSeries.
IcsRows IcsToAppointments(const std::string& cIcs, const std::string& cOrigin,
                          const IcsProgress& bProgress = {}, const IcsLimits& oLimits = {},
                          bool lSeries = false);
