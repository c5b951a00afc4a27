#include "app/series_store.h"

#include <algorithm>

#include "app/series_rule.h"
#include "db/query.h"
#include "db/server.h"

using namespace brovan;

namespace {

// Keys sent in one statement at most, as bound parameters.
constexpr std::size_t kKeysPerStatement = 500;

std::string rtrimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

const char* const kColumns =
    "SELECT id, rrule, exdates, dfirst, start, endi, subject, texto, texto IS NULL AS ntext, "
    "dupto FROM citas_series";

Series seriesOf(TBrovanQry& q) {
    Series s;
    s.nId = static_cast<int>(q["id"].toInt());
    s.cRrule = rtrimmed(q["rrule"].toText());
    s.aExdates = ExdatesFromText(q["exdates"].toText());
    s.dFirst = q["dfirst"].toDate();
    s.nStart = static_cast<int>(q["start"].toInt());
    s.nEnd = static_cast<int>(q["endi"].toInt());
    s.cSubject = rtrimmed(q["subject"].toText());
    if (!q["ntext"].toBool()) s.cText = q["texto"].toText();
    s.dUpTo = q["dupto"].toDate();
    return s;
}

// The series matching where, whose "?" take params.
bool readWhere(TBrovanSrv& srv, const std::string& where, const ValueArray& params,
               std::vector<Series>& out, bool lLock = false) {
    auto q = srv.Query(
        std::string(kColumns) + " WHERE " + where + " ORDER BY id" + (lLock ? " FOR UPDATE" : ""),
        params);
    if (!q) return false;
    while (!q->Eof()) {
        out.push_back(seriesOf(*q));
        q->Skip();
    }
    q->End();
    return true;
}

Value textOrNull(const std::optional<std::string>& text) {
    return text ? Value::memo(*text) : Value();
}

// The columns of citas_series a series is written to, and their values.
const std::vector<std::string> kSeriesColumns = {"rrule", "exdates", "dfirst", "start",
                                                 "endi",  "subject", "texto",  "dupto"};
ValueArray seriesValues(const Series& s) {
    return {s.cRrule,
            Value::memo(ExdatesText(s.aExdates)),
            s.dFirst,
            s.nStart,
            s.nEnd,
            s.cSubject,
            textOrNull(s.cText),
            s.dUpTo};
}

// The rows of the series' days from dFrom to dTo, and their links.
bool addRows(TBrovanSrv& srv, const Series& s, Date dFrom, Date dTo, int& nRows) {
    bool cut = false;
    const std::vector<Date> days =
        ExpandRule(s.cRrule, s.dFirst, std::max(dFrom, s.dFirst), dTo, s.aExdates, cut);
    for (const Date& d : days) {
        if (!srv.InsertBound("citas", {"dstart", "start", "endi", "subject", "texto"},
                             {d, s.nStart, s.nEnd, s.cSubject, textOrNull(s.cText)})) {
            return false;
        }
        const long long idx = srv.LastInsertID();
        if (idx <= 0) return false;
        if (!srv.InsertBound("citas_series_rows", {"idx", "series", "dday"}, {idx, s.nId, d})) {
            return false;
        }
        ++nRows;
    }
    return true;
}

template <typename Work>
bool inTransaction(TBrovanSrv& srv, Work work) {
    if (!srv.BeginTransaction()) return false;
    if (!work() || !srv.CommitTransaction()) {
        srv.RollBack();
        return false;
    }
    return true;
}

// Deletes the rows of series nId whose occurrence day is on dFrom or later (all for an
// empty dFrom), and their links.
bool dropRows(TBrovanSrv& srv, int nId, Date dFrom) {
    std::string where = "series = ?";
    ValueArray params{nId};
    if (!dFrom.isEmpty()) {
        where += " AND dday >= ?";
        params.emplace_back(dFrom);
    }
    return srv.Execute("DELETE FROM citas WHERE idx IN (SELECT idx FROM citas_series_rows WHERE " +
                           where + ")",
                       params) &&
           srv.Execute("DELETE FROM citas_series_rows WHERE " + where, params);
}

bool updateSeries(TBrovanSrv& srv, const Series& s) {
    std::string sql = "UPDATE citas_series SET ";
    for (std::size_t i = 0; i < kSeriesColumns.size(); ++i) {
        sql += (i ? ", " : "") + kSeriesColumns[i] + " = ?";
    }
    ValueArray params = seriesValues(s);
    params.push_back(s.nId);
    return srv.Execute(sql + " WHERE id = ?", params);
}

}  // namespace

bool SeriesTablesExist(TBrovanSrv& oServer, bool& lExist) {
    lExist = false;
    auto q = oServer.Query(
        "SELECT COUNT(*) AS n FROM information_schema.tables WHERE table_schema = DATABASE() "
        "AND table_name IN (?, ?)",
        {"citas_series", "citas_series_rows"});
    if (!q) return false;
    lExist = !q->Eof() && q->FieldGet("n").toInt() == 2;
    q->End();
    return true;
}

bool ReadSeries(TBrovanSrv& oServer, int nId, std::optional<Series>& oSeries) {
    std::vector<Series> found;
    if (!readWhere(oServer, "id = ?", {nId}, found)) return false;
    oSeries.reset();
    if (!found.empty()) oSeries = std::move(found.front());
    return true;
}

bool SeriesOfRow(TBrovanSrv& oServer, int nIdx, std::optional<Series>& oSeries) {
    std::vector<Series> found;
    if (!readWhere(oServer, "id = (SELECT series FROM citas_series_rows WHERE idx = ?)", {nIdx},
                   found)) {
        return false;
    }
    oSeries.reset();
    if (!found.empty()) oSeries = std::move(found.front());
    return true;
}

bool InsertSeries(TBrovanSrv& oServer, Series& oSeries, Date dToday, int& nRows) {
    Series s = oSeries;
    s.dUpTo = std::max(dToday, s.dFirst) + kSeriesAheadDays;
    int rows = 0;
    if (!oServer.InsertBound("citas_series", kSeriesColumns, seriesValues(s))) return false;
    s.nId = static_cast<int>(oServer.LastInsertID());
    if (s.nId <= 0 || !addRows(oServer, s, s.dFirst, s.dUpTo, rows)) return false;
    oSeries = s;
    nRows += rows;
    return true;
}

bool CreateSeries(TBrovanSrv& oServer, Series& oSeries, Date dToday, int& nRows) {
    Series s = oSeries;
    int rows = 0;
    if (!inTransaction(oServer, [&] { return InsertSeries(oServer, s, dToday, rows); })) {
        return false;
    }
    oSeries = s;
    nRows = rows;
    return true;
}

WriteResult CreateSeriesFrom(TBrovanSrv& oServer, Series& oSeries, Date dToday,
                             const AppointmentRow& oLoose) {
    Series s = oSeries;
    int rows = 0;
    WriteResult gone;
    const bool done = inTransaction(oServer, [&] {
        gone = ApplyChange(oServer, oLoose, std::nullopt);
        // Someone else's change is in the way: nothing of the series is written.
        return gone.kind == WriteResult::Done && InsertSeries(oServer, s, dToday, rows);
    });
    if (done) {
        oSeries = s;
        return {WriteResult::Done, std::nullopt};
    }
    if (gone.kind == WriteResult::Changed || gone.kind == WriteResult::Gone) return gone;
    return {};
}

bool ExtendSeries(TBrovanSrv& oServer, Date dToday, int& nRows) {
    const Date upTo = dToday + kSeriesAheadDays;
    std::vector<Series> behind;
    if (!readWhere(oServer, "dupto < ?", {upTo}, behind)) return false;
    for (Series& s : behind) {
        int rows = 0;
        // Each series on its own: one that cannot be extended leaves the others extended.
        const bool done = inTransaction(oServer, [&] {
            // Read again under a lock: another program may extend it at the same time.
            std::vector<Series> now;
            if (!readWhere(oServer, "id = ?", {s.nId}, now, true)) return false;
            if (now.empty() || !(now.front().dUpTo < upTo)) return true;
            Series& held = now.front();
            if (!addRows(oServer, held, held.dUpTo + 1, upTo, rows)) return false;
            return oServer.Execute("UPDATE citas_series SET dupto = ? WHERE id = ?",
                                   {upTo, held.nId});
        });
        if (!done) return false;
        nRows += rows;
    }
    return true;
}

bool DetachOccurrence(TBrovanSrv& oServer, int nIdx, bool lDelete) {
    return inTransaction(oServer, [&] {
        int series = 0;
        Date day;
        auto q = oServer.Query(
            "SELECT series, dday FROM citas_series_rows WHERE idx = ? FOR UPDATE", {nIdx});
        if (!q) return false;
        if (!q->Eof()) {
            series = static_cast<int>((*q)["series"].toInt());
            day = (*q)["dday"].toDate();
        }
        q->End();
        if (series != 0) {
            std::vector<Series> found;
            if (!readWhere(oServer, "id = ?", {series}, found, true)) return false;
            if (!found.empty()) {
                std::vector<Date> ex = found.front().aExdates;
                if (std::find(ex.begin(), ex.end(), day) == ex.end()) ex.push_back(day);
                std::sort(ex.begin(), ex.end());
                if (!oServer.Execute("UPDATE citas_series SET exdates = ? WHERE id = ?",
                                     {Value::memo(ExdatesText(ex)), series})) {
                    return false;
                }
            }
            if (!oServer.Execute("DELETE FROM citas_series_rows WHERE idx = ?", {nIdx})) {
                return false;
            }
        }
        return !lDelete || oServer.Execute("DELETE FROM citas WHERE idx = ?", {nIdx});
    });
}

bool ReplaceSeries(TBrovanSrv& oServer, Series& oSeries, Date dFrom, Date dToday, int& nRows) {
    Series s = oSeries;
    s.dUpTo = std::max(dToday, s.dFirst) + kSeriesAheadDays;
    std::vector<Series> now;
    if (!readWhere(oServer, "id = ?", {s.nId}, now, true) || now.empty()) return false;
    if (!updateSeries(oServer, s) || !dropRows(oServer, s.nId, dFrom) ||
        !addRows(oServer, s, dFrom.isEmpty() ? s.dFirst : dFrom, s.dUpTo, nRows)) {
        return false;
    }
    oSeries = s;
    return true;
}

bool RewriteSeries(TBrovanSrv& oServer, Series& oSeries, Date dFrom, Date dToday) {
    Series s = oSeries;
    int rows = 0;
    if (!inTransaction(oServer, [&] { return ReplaceSeries(oServer, s, dFrom, dToday, rows); })) {
        return false;
    }
    oSeries = s;
    return true;
}

bool DeleteSeries(TBrovanSrv& oServer, int nId) {
    return inTransaction(oServer, [&] {
        return dropRows(oServer, nId, Date()) &&
               oServer.Execute("DELETE FROM citas_series WHERE id = ?", {nId});
    });
}

bool SeriesOfRows(TBrovanSrv& oServer, const std::vector<int>& aIdx,
                  std::map<int, int>& oSeriesOf) {
    oSeriesOf.clear();
    if (aIdx.empty()) return true;
    // In blocks of a fixed size: a statement is prepared once per size, and an export of
    // every row stays within the server's limit of parameters.
    for (std::size_t at = 0; at < aIdx.size(); at += kKeysPerStatement) {
        const std::size_t n = std::min(kKeysPerStatement, aIdx.size() - at);
        std::string marks;
        ValueArray keys;
        for (std::size_t i = 0; i < n; ++i) {
            marks += i ? ",?" : "?";
            keys.push_back(aIdx[at + i]);
        }
        auto q = oServer.Query(
            "SELECT idx, series FROM citas_series_rows WHERE idx IN (" + marks + ")", keys);
        if (!q) return false;
        while (!q->Eof()) {
            oSeriesOf[static_cast<int>((*q)["idx"].toInt())] =
                static_cast<int>((*q)["series"].toInt());
            q->Skip();
        }
        q->End();
    }
    return true;
}

bool SeriesRowsAmong(TBrovanSrv& oServer, const std::vector<int>& aIdx, std::set<int>& oLinked) {
    std::map<int, int> of;
    oLinked.clear();
    if (!SeriesOfRows(oServer, aIdx, of)) return false;
    for (const auto& [idx, series] : of) oLinked.insert(idx);
    return true;
}

bool ReadAllSeries(TBrovanSrv& oServer, std::vector<Series>& aSeries) {
    return readWhere(oServer, "1 = 1", {}, aSeries);
}
