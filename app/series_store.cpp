#include "app/series_store.h"

#include <algorithm>

#include "app/series_rule.h"
#include "db/literals.h"
#include "db/query.h"
#include "db/server.h"

using namespace brovan;

namespace {

std::string rtrimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::string literal(TBrovanSrv& srv, const Value& v) {
    return CLIPVALUE2SQL(v, std::nullopt, true, false, srv.hMysql);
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

bool readWhere(TBrovanSrv& srv, const std::string& where, std::vector<Series>& out,
               bool lLock = false) {
    auto q = srv.Query(std::string(kColumns) + " WHERE " + where + " ORDER BY id" +
                       (lLock ? " FOR UPDATE" : ""));
    if (!q) return false;
    while (!q->Eof()) {
        out.push_back(seriesOf(*q));
        q->Skip();
    }
    q->End();
    return true;
}

ValueMap seriesValues(const Series& s) {
    return {{"rrule", s.cRrule},
            {"exdates", Value::memo(ExdatesText(s.aExdates))},
            {"dfirst", s.dFirst},
            {"start", s.nStart},
            {"endi", s.nEnd},
            {"subject", s.cSubject},
            {"texto", s.cText ? Value::memo(*s.cText) : Value()},
            {"dupto", s.dUpTo}};
}

// The rows of the series' days from dFrom to dTo, and their links.
bool addRows(TBrovanSrv& srv, const Series& s, Date dFrom, Date dTo, int& nRows) {
    bool cut = false;
    const std::vector<Date> days =
        ExpandRule(s.cRrule, s.dFirst, std::max(dFrom, s.dFirst), dTo, s.aExdates, cut);
    for (const Date& d : days) {
        const ValueMap row{{"dstart", d},
                           {"start", s.nStart},
                           {"endi", s.nEnd},
                           {"subject", s.cSubject},
                           {"texto", s.cText ? Value::memo(*s.cText) : Value()}};
        if (!srv.hInsert("citas", row)) return false;
        const long long idx = srv.LastInsertID();
        if (idx <= 0) return false;
        if (!srv.hInsert("citas_series_rows", {{"idx", idx}, {"series", s.nId}, {"dday", d}})) {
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
    std::string where = "series = " + std::to_string(nId);
    if (!dFrom.isEmpty()) where += " AND dday >= " + literal(srv, dFrom);
    return srv.Execute("DELETE FROM citas WHERE idx IN (SELECT idx FROM citas_series_rows WHERE " +
                       where + ")") &&
           srv.Execute("DELETE FROM citas_series_rows WHERE " + where);
}

}  // namespace

bool ReadSeries(TBrovanSrv& oServer, int nId, std::optional<Series>& oSeries) {
    std::vector<Series> found;
    if (!readWhere(oServer, "id = " + std::to_string(nId), found)) return false;
    oSeries.reset();
    if (!found.empty()) oSeries = std::move(found.front());
    return true;
}

bool SeriesOfRow(TBrovanSrv& oServer, int nIdx, std::optional<Series>& oSeries) {
    std::vector<Series> found;
    if (!readWhere(
            oServer,
            "id = (SELECT series FROM citas_series_rows WHERE idx = " + std::to_string(nIdx) + ")",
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
    if (!oServer.hInsert("citas_series", seriesValues(s))) return false;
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

bool ExtendSeries(TBrovanSrv& oServer, Date dToday, int& nRows) {
    const Date upTo = dToday + kSeriesAheadDays;
    std::vector<Series> behind;
    if (!readWhere(oServer, "dupto < " + literal(oServer, upTo), behind)) return false;
    for (Series& s : behind) {
        int rows = 0;
        // Each series on its own: one that cannot be extended leaves the others extended.
        const bool done = inTransaction(oServer, [&] {
            // Read again under a lock: another program may extend it at the same time.
            std::vector<Series> now;
            if (!readWhere(oServer, "id = " + std::to_string(s.nId), now, true)) {
                return false;
            }
            if (now.empty() || !(now.front().dUpTo < upTo)) return true;
            Series& held = now.front();
            if (!addRows(oServer, held, held.dUpTo + 1, upTo, rows)) return false;
            return oServer.hUpdate("citas_series", {{"dupto", upTo}},
                                   "id = " + std::to_string(held.nId));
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
        auto q = oServer.Query("SELECT series, dday FROM citas_series_rows WHERE idx = " +
                               std::to_string(nIdx) + " FOR UPDATE");
        if (!q) return false;
        if (!q->Eof()) {
            series = static_cast<int>((*q)["series"].toInt());
            day = (*q)["dday"].toDate();
        }
        q->End();
        if (series != 0) {
            std::vector<Series> found;
            if (!readWhere(oServer, "id = " + std::to_string(series), found, true)) {
                return false;
            }
            if (!found.empty()) {
                std::vector<Date> ex = found.front().aExdates;
                if (std::find(ex.begin(), ex.end(), day) == ex.end()) ex.push_back(day);
                std::sort(ex.begin(), ex.end());
                if (!oServer.hUpdate("citas_series", {{"exdates", Value::memo(ExdatesText(ex))}},
                                     "id = " + std::to_string(series))) {
                    return false;
                }
            }
            if (!oServer.Execute("DELETE FROM citas_series_rows WHERE idx = " +
                                 std::to_string(nIdx))) {
                return false;
            }
        }
        return !lDelete || oServer.Execute("DELETE FROM citas WHERE idx = " + std::to_string(nIdx));
    });
}

bool ReplaceSeries(TBrovanSrv& oServer, Series& oSeries, Date dFrom, Date dToday, int& nRows) {
    Series s = oSeries;
    s.dUpTo = std::max(dToday, s.dFirst) + kSeriesAheadDays;
    std::vector<Series> now;
    if (!readWhere(oServer, "id = " + std::to_string(s.nId), now, true) || now.empty()) {
        return false;
    }
    if (!oServer.hUpdate("citas_series", seriesValues(s), "id = " + std::to_string(s.nId)) ||
        !dropRows(oServer, s.nId, dFrom) ||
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
               oServer.Execute("DELETE FROM citas_series WHERE id = " + std::to_string(nId));
    });
}

bool SeriesOfRows(TBrovanSrv& oServer, const std::vector<int>& aIdx,
                  std::map<int, int>& oSeriesOf) {
    oSeriesOf.clear();
    if (aIdx.empty()) return true;
    std::string list;
    for (int idx : aIdx) list += (list.empty() ? "" : ",") + std::to_string(idx);
    auto q = oServer.Query("SELECT idx, series FROM citas_series_rows WHERE idx IN (" + list + ")");
    if (!q) return false;
    while (!q->Eof()) {
        oSeriesOf[static_cast<int>((*q)["idx"].toInt())] = static_cast<int>((*q)["series"].toInt());
        q->Skip();
    }
    q->End();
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
    return readWhere(oServer, "1 = 1", aSeries);
}
