#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/appointment_sql.h"
#include "core/program_date.h"

namespace brovan {
class TBrovanSrv;
}

// Repeating appointments in the tables citas_series (the rule as RRULE text, its EXDATEs
// and the values of its rows) and citas_series_rows (which row of citas holds which
// occurrence). Every occurrence is a plain row of citas, kept from the series' first day
// up to two years ahead of today; the program adds the rows as time passes, when it starts.
// A change or delete of one occurrence takes it out of the series (its day becomes an
// EXDATE), so a rewrite of the series never touches it. Failures go to the library's
// error reports and give false; each write is one transaction.

constexpr int kSeriesAheadDays = 731;  // two years of rows in citas

struct Series {
    int nId = 0;
    std::string cRrule;
    std::vector<Date> aExdates;
    Date dFirst;
    int nStart = 0;
    int nEnd = 0;
    std::string cSubject;
    std::optional<std::string> cText;  // nothing: NULL
    Date dUpTo;                        // rows made up to this day
};

// Whether two readings of a series hold the same series: rule, EXDATEs, first day, times,
// subject and text, exactly (a NULL text apart from an empty one); not dUpTo, which
// extending its rows moves on.
bool SameSeries(const Series& a, const Series& b);
// What another person changed between two readings of a series, one line per value, as
// DescribeChanges tells it of a row.
std::string DescribeSeriesChanges(const Series& before, const Series& after);

// What a checked write of a series did. kind: Done; Gone or Changed (now holds the series
// as someone else left it) when it is not as read, and then nothing was written; Failed;
// Unknown when the connection was lost during its COMMIT (it may have been written).
struct SeriesResult {
    WriteResult::Kind kind = WriteResult::Failed;
    std::optional<Series> now;
    // Done: rows of the series that someone else had changed in citas, kept as they are as
    // loose rows, and the days of those they had deleted; both days are EXDATEs now.
    std::vector<AppointmentRow> aKept;
    std::vector<Date> aGone;
};

// The series that the row nIdx is an occurrence of; nothing for a loose row.
bool SeriesOfRow(brovan::TBrovanSrv& oServer, int nIdx, std::optional<Series>& oSeries);
bool ReadSeries(brovan::TBrovanSrv& oServer, int nId, std::optional<Series>& oSeries);

// Whether the tables of series are there (an older database has none).
bool SeriesTablesExist(brovan::TBrovanSrv& oServer, bool& lExist);

// Stores a new series and its rows (nId and dUpTo are set); nRows counts them.
bool CreateSeries(brovan::TBrovanSrv& oServer, Series& oSeries, Date dToday, int& nRows);

// A new series, in place of the loose row it was made from when one is given, in one
// transaction: the row goes only while it is as oLoose was read. Done; Changed or Gone
// (with the row as it is now) when someone else changed or deleted it meanwhile, and then
// nothing was written; Failed; Unknown when the COMMIT's answer was lost.
WriteResult CreateSeriesFrom(brovan::TBrovanSrv& oServer, Series& oSeries, Date dToday,
                             const std::optional<AppointmentRow>& oLoose);

// Adds the rows every series lacks up to two years after dToday; nRows counts them.
bool ExtendSeries(brovan::TBrovanSrv& oServer, Date dToday, int& nRows);

// Takes the occurrence held by row nIdx out of its series: its day becomes an EXDATE and
// the row stays a loose row, or, with lDelete, is deleted. Done also for a loose row;
// Failed; Unknown when the COMMIT's answer was lost.
WriteResult::Kind DetachOccurrence(brovan::TBrovanSrv& oServer, int nIdx, bool lDelete);

// While the series is as oAsRead (read when the user opened it), in one transaction: it
// takes the values of oSeries (its rule, first day, times, subject, text); its rows on
// dFrom and later are made anew, the earlier ones stay as they are. Rows that someone
// changed or deleted in citas are not made anew: they leave the series (aKept, aGone).
SeriesResult RewriteSeries(brovan::TBrovanSrv& oServer, const Series& oAsRead, Series& oSeries,
                           Date dFrom, Date dToday);

// While the series is as oAsRead: the series and every row it holds, but those someone
// changed in citas, which stay as loose rows (aKept).
SeriesResult DeleteSeries(brovan::TBrovanSrv& oServer, const Series& oAsRead);

// Without a transaction of their own, for a caller's: a new series and its rows, and
// an existing one rewritten from dFrom on (from its first day for an empty dFrom), its
// rows that someone changed or deleted in citas left out of it as RewriteSeries does
// (told in pReleased when given).
bool InsertSeries(brovan::TBrovanSrv& oServer, Series& oSeries, Date dToday, int& nRows);
bool ReplaceSeries(brovan::TBrovanSrv& oServer, Series& oSeries, Date dFrom, Date dToday,
                   int& nRows, SeriesResult* pReleased = nullptr);

// The series of each of the rows aIdx that is an occurrence of one: idx -> series id.
bool SeriesOfRows(brovan::TBrovanSrv& oServer, const std::vector<int>& aIdx,
                  std::map<int, int>& oSeriesOf);

// Which of the rows aIdx are occurrences of a series.
bool SeriesRowsAmong(brovan::TBrovanSrv& oServer, const std::vector<int>& aIdx,
                     std::set<int>& oLinked);

// Every series, for the export.
bool ReadAllSeries(brovan::TBrovanSrv& oServer, std::vector<Series>& aSeries);
