/*
 * Stores imported appointments and series in the citas table and reads them back for export.
 * StoreAppointments runs everything in one transaction: each row goes through storeOne, then each
 * series through storeSeries, and any failure or cancel rolls the whole import back. Rows and
 * series are matched first by key, then by content, so importing the same file twice counts them
 * as unchanged instead of adding copies. TakeSeriesRows replaces the rows that belong to a series
 * with the series itself, and AppointmentOrigin builds the origin text that the UIDs carry.
 */
#include "app/ical_store.h"

#include <cctype>
#include <map>
#include <set>

#include "app/appointment_sql.h"
#include "app/loss_watch.h"
#include "app/series_store.h"
#include "db/literals.h"
#include "db/query.h"
#include "db/server.h"

using namespace brovan;

namespace {
// For an empty or all-blank string, find_last_not_of gives npos, and npos + 1 wraps to 0, so
// everything is erased; "ab  " keeps "ab".
std::string trimmedRight(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The rows of a query in the columns Appointment holds.
bool readRows(TBrovanSrv& srv, const std::string& where, std::vector<Appointment>& rows) {
    // ntext is selected so that a NULL texto can be told apart from an empty one.
    auto q = srv.Query(
        "SELECT idx, dstart, start, endi, subject, texto, texto IS NULL AS ntext FROM citas"
        " WHERE " +
        where + " ORDER BY dstart, start, idx");
    // A failed query adds nothing to rows and reports false.
    if (!q) return false;
    while (!q->Eof()) {
        TBrovanQry& r = *q;
        Appointment a;
        a.nIdx = static_cast<int>(r["idx"].toInt());
        a.dDay = r["dstart"].toDate();
        a.nStart = static_cast<int>(r["start"].toInt());
        a.nEnd = static_cast<int>(r["endi"].toInt());
        a.cSubject = trimmedRight(r["subject"].toText());  // character columns come padded
        // A NULL texto leaves cText empty, which is how Appointment marks NULL.
        if (!r["ntext"].toBool()) a.cText = r["texto"].toText();
        rows.push_back(std::move(a));
        q->Skip();
    }
    q->End();
    return true;
}

std::string literal(TBrovanSrv& srv, const Value& v) {
    return CLIPVALUE2SQL(v, std::nullopt, true, false, srv.hMysql);
}

// The key is not among these values, so an insert never carries nIdx.
ValueMap valuesOf(const Appointment& a) {
    return {{"dstart", a.dDay},
            {"start", a.nStart},
            {"endi", a.nEnd},
            {"subject", a.cSubject},
            {"texto", a.cText ? Value::memo(*a.cText) : Value()}};
}

// The same appointment as the row shows it: a blank subject is stored as none.
bool sameAs(const Appointment& row, const Appointment& a) {
    // The stored subject comes back trimmed, so the incoming one is trimmed too, and a NULL text
    // counts as equal to an empty one.
    return row.dDay == a.dDay && row.nStart == a.nStart && row.nEnd == a.nEnd &&
           row.cSubject == trimmedRight(a.cSubject) &&
           row.cText.value_or("") == a.cText.value_or("");
}

// A key that still names a row updates that row or counts it as unchanged. A key whose row is gone
// falls through to the content match and may insert a new row.
bool storeOne(TBrovanSrv& srv, const Appointment& a, StoreCount& count) {
    std::vector<Appointment> held;
    if (a.nIdx > 0) {
        if (!readRows(srv, KeyCondition(a.nIdx), held)) return false;
        if (!held.empty()) {
            if (sameAs(held.front(), a)) {
                ++count.nSame;
                return true;
            }
            if (!srv.hUpdate("citas", valuesOf(a), KeyCondition(a.nIdx))) return false;
            ++count.nUpdated;
            return true;
        }
    }
    // An event of another program has no key here: one already imported is found by its content.
    if (!readRows(srv,
                  "dstart = " + literal(srv, a.dDay) + " AND start = " + std::to_string(a.nStart) +
                      " AND endi = " + std::to_string(a.nEnd),
                  held)) {
        return false;
    }
    for (const Appointment& row : held) {
        if (sameAs(row, a)) {
            ++count.nSame;
            return true;
        }
    }
    if (!srv.hInsert("citas", valuesOf(a))) return false;
    ++count.nAdded;
    return true;
}
}  // namespace

bool ReadAppointments(TBrovanSrv& oServer, const std::string& cCondition,
                      std::vector<Appointment>& aRows) {
    // An empty condition becomes "1 = 1", which reads every row.
    return readRows(oServer, cCondition.empty() ? "1 = 1" : cCondition, aRows);
}

namespace {
Series seriesOf(const SeriesEvent& e) {
    Series s;
    s.nId = e.nId;
    s.cRrule = e.cRrule;
    s.aExdates = e.aExdates;
    s.dFirst = e.oFirst.dDay;
    s.nStart = e.oFirst.nStart;
    s.nEnd = e.oFirst.nEnd;
    // The subject is trimmed to match what the stored series holds, so sameSeries does not see a
    // difference that is only padding.
    s.cSubject = trimmedRight(e.oFirst.cSubject);
    s.cText = e.oFirst.cText;
    return s;
}

// nId is not compared, so two series with the same content match whatever their ids.
bool sameSeries(const Series& a, const Series& b) {
    return a.cRrule == b.cRrule && a.aExdates == b.aExdates && a.dFirst == b.dFirst &&
           a.nStart == b.nStart && a.nEnd == b.nEnd && a.cSubject == b.cSubject &&
           a.cText.value_or("") == b.cText.value_or("");
}

// Follows the same order as storeOne: by id first, then by content among all stored series, and
// only then an insert.
bool storeSeries(TBrovanSrv& srv, const SeriesEvent& e, StoreCount& count) {
    Series s = seriesOf(e);
    const Date today = Date::today();
    int rows = 0;
    if (s.nId > 0) {
        std::optional<Series> held;
        if (!ReadSeries(srv, s.nId, held)) return false;
        if (held) {
            if (sameSeries(*held, s)) {
                ++count.nSame;
                return true;
            }
            if (!ReplaceSeries(srv, s, Date(), today, rows)) return false;
            ++count.nUpdated;
            // nSeries counts each series written, whether it was replaced or added.
            ++count.nSeries;
            return true;
        }
    }
    std::vector<Series> all;
    if (!ReadAllSeries(srv, all)) return false;
    for (const Series& held : all) {
        // The id is set only so that s carries the matched series' id; sameSeries ignores it.
        s.nId = held.nId;
        if (sameSeries(held, s)) {
            ++count.nSame;
            return true;
        }
    }
    // The id is reset to 0 so the insert does not reuse the id of the last series compared in the
    // loop.
    s.nId = 0;
    if (!InsertSeries(srv, s, today, rows)) return false;
    ++count.nAdded;
    ++count.nSeries;
    return true;
}
}  // namespace

// SeriesOfRows maps a row key to its series id. For example, with rows 5, 6 and 7, where 5 and 6
// belong to series 2, aRows keeps only 7 and aSeries gains series 2. With lAll set, every stored
// series is added.
bool TakeSeriesRows(TBrovanSrv& oServer, std::vector<Appointment>& aRows, bool lAll,
                    std::vector<SeriesEvent>& aSeries) {
    std::vector<int> keys;
    for (const Appointment& a : aRows) keys.push_back(a.nIdx);
    std::map<int, int> of;
    std::vector<Series> all;
    if (!SeriesOfRows(oServer, keys, of) || !ReadAllSeries(oServer, all)) return false;
    std::set<int> wanted;
    for (const auto& [idx, series] : of) wanted.insert(series);
    std::erase_if(aRows, [&](const Appointment& a) { return of.count(a.nIdx) > 0; });
    for (const Series& s : all) {
        if (!lAll && !wanted.count(s.nId)) continue;
        SeriesEvent e;
        e.nId = s.nId;
        e.cRrule = s.cRrule;
        e.aExdates = s.aExdates;
        e.oFirst.dDay = s.dFirst;
        e.oFirst.nStart = s.nStart;
        e.oFirst.nEnd = s.nEnd;
        e.oFirst.cSubject = s.cSubject;
        e.oFirst.cText = s.cText;
        aSeries.push_back(std::move(e));
    }
    return true;
}

bool StoreAppointments(TBrovanSrv& oServer, const std::vector<Appointment>& aRows,
                       StoreCount& oCount, const std::function<bool(int, int)>& bGoOn,
                       const std::vector<SeriesEvent>& aSeries) {
    // Counts go into a local copy; oCount is replaced only after a commit, and a cancel sets only
    // lCancelled.
    StoreCount count;
    if (!oServer.BeginTransaction()) return false;
    const int total = static_cast<int>(aRows.size());
    for (int i = 0; i < total; ++i) {
        if (bGoOn && !bGoOn(i, total)) {
            oServer.RollBack();
            oCount.lCancelled = true;
            return false;
        }
        if (!storeOne(oServer, aRows[static_cast<std::size_t>(i)], count)) {
            oServer.RollBack();
            return false;
        }
    }
    for (const SeriesEvent& e : aSeries) {
        // Series have no index of their own, so progress is reported as total of total.
        if (bGoOn && !bGoOn(total, total)) {
            oServer.RollBack();
            oCount.lCancelled = true;
            return false;
        }
        if (!storeSeries(oServer, e, count)) {
            oServer.RollBack();
            return false;
        }
    }
    // The watch is set up before the commit so that, if the commit fails, lUnknown takes whatever
    // watch.lost() reports.
    LossWatch watch(oServer, false);
    if (!oServer.CommitTransaction()) {
        oCount.lUnknown = watch.lost();
        oServer.RollBack();
        return false;
    }
    oCount = count;
    return true;
}

std::string AppointmentOrigin(TBrovanSrv& oServer) {
    std::string origin;
    if (auto q = oServer.Query("SELECT DATABASE() AS d, @@hostname AS h, @@port AS p")) {
        if (!q->Eof()) {
            TBrovanQry& r = *q;
            // Character columns come padded to their width.
            origin = trimmedRight(r["d"].toText()) + "." + trimmedRight(r["h"].toText()) + "." +
                     trimmedRight(r["p"].toText());
        }
        q->End();
    }
    // A UID's right side keeps to the letters of a host name.
    for (char& c : origin) {
        // Any character other than a letter, digit, '.' or '-' becomes '-', so "db_1" turns into
        // "db-1".
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') c = '-';
    }
    // If the query fails or gives no row, only the fixed suffix remains, with no leading dot.
    return origin + (origin.empty() ? "" : ".") + "mirel-calendar";
}
