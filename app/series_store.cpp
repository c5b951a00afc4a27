/*
 * Keeps repeating appointments as one citas_series row per series, plain citas rows for its
 * occurrences, and citas_series_rows links from each such row to its series and day. seriesOf and
 * readWhere read series, and addRows expands a rule with ExpandRule and inserts one citas row and
 * one link per day. Writes run inside inTransaction (yes or no) or transact (a WriteResult kind,
 * Unknown when a COMMIT was lost). The checked writes first lock the series with lockAsRead and
 * compare it with the user's reading. ReplaceSeries and DeleteSeries then release rows edited in
 * citas with releaseChangedRows before dropRows deletes the rest.
 */
#include "app/series_store.h"

#include <algorithm>

#include "app/loss_watch.h"
#include "app/series_rule.h"
#include "db/query.h"
#include "db/server.h"

using namespace brovan;

namespace {

// Keys sent in one statement at most, as bound parameters.
constexpr std::size_t kKeysPerStatement = 500;

std::string rtrimmed(std::string s) {
    // Only trailing spaces go. An all-space value gives npos + 1 = 0 and becomes empty.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// ntext lets seriesOf tell a NULL texto from an empty one.
const char* const kColumns =
    "SELECT id, rrule, exdates, dfirst, start, endi, subject, texto, texto IS NULL AS ntext, "
    "dupto FROM citas_series";

// The field names must match the names selected in kColumns.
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
    // A query that fails reads as empty: lError tells it from a series that is not there.
    srv.lError = false;
    // FOR UPDATE holds the series rows until the caller's transaction ends, so it is asked for
    // only inside one.
    auto q = srv.Query(
        std::string(kColumns) + " WHERE " + where + " ORDER BY id" + (lLock ? " FOR UPDATE" : ""),
        params);
    if (!q) return false;
    while (!q->Eof()) {
        // Appends to out without clearing it; each caller passes an empty vector.
        out.push_back(seriesOf(*q));
        q->Skip();
    }
    q->End();
    return !srv.lError;
}

Value textOrNull(const std::optional<std::string>& text) {
    // An absent text is written as a default Value rather than as an empty memo.
    return text ? Value::memo(*text) : Value();
}

// The columns of citas_series a series is written to, and their values.
const std::vector<std::string> kSeriesColumns = {"rrule", "exdates", "dfirst", "start",
                                                 "endi",  "subject", "texto",  "dupto"};
// The order must match kSeriesColumns one to one. updateSeries appends nId after these for its
// WHERE.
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
    // The start is clamped to dFirst, so no row falls before the first day. ExpandRule still
    // counts from dFirst, so COUNT covers the whole series.
    const std::vector<Date> days =
        ExpandRule(s.cRrule, s.dFirst, std::max(dFrom, s.dFirst), dTo, s.aExdates, cut);
    for (const Date& d : days) {
        if (!srv.InsertBound("citas", {"dstart", "start", "endi", "subject", "texto"},
                             {d, s.nStart, s.nEnd, s.cSubject, textOrNull(s.cText)})) {
            return false;
        }
        // The link takes the id the citas insert just generated, so nothing may run between the
        // two statements.
        const long long idx = srv.LastInsertID();
        if (idx <= 0) return false;
        if (!srv.InsertBound("citas_series_rows", {"idx", "series", "dday"}, {idx, s.nId, d})) {
            return false;
        }
        // Counts into the caller's counter without resetting it; after a failure it may already
        // hold the rows written before it.
        ++nRows;
    }
    return true;
}

template <typename Work>
bool inTransaction(TBrovanSrv& srv, Work work) {
    if (!srv.BeginTransaction()) return false;
    // A failed COMMIT is rolled back as well, so the connection never stays inside the
    // transaction.
    if (!work() || !srv.CommitTransaction()) {
        srv.RollBack();
        return false;
    }
    return true;
}

// One transaction whose work gives a kind: committed when Done, rolled back otherwise. A
// COMMIT whose connection was lost under it may have committed: Unknown.
template <typename Work>
WriteResult::Kind transact(TBrovanSrv& srv, Work work) {
    if (!srv.BeginTransaction()) return WriteResult::Failed;
    const WriteResult::Kind kind = work();
    if (kind != WriteResult::Done) {
        srv.RollBack();
        // A statement lost before the COMMIT took the transaction with it.
        return kind == WriteResult::Unknown ? WriteResult::Failed : kind;
    }
    LossWatch watch(srv, false);
    if (srv.CommitTransaction()) return WriteResult::Done;
    const bool lost = watch.lost();
    srv.RollBack();
    return lost ? WriteResult::Unknown : WriteResult::Failed;
}

// Locks series oAsRead.nId: Done while it is as read; Gone, or Changed with it as it is now.
WriteResult::Kind lockAsRead(TBrovanSrv& srv, const Series& oAsRead, SeriesResult& out) {
    std::vector<Series> now;
    if (!readWhere(srv, "id = ?", {oAsRead.nId}, now, true)) return WriteResult::Failed;
    if (now.empty()) return WriteResult::Gone;
    // SameSeries ignores dUpTo, so an extension by another program in between does not count as a
    // change.
    if (SameSeries(now.front(), oAsRead)) return WriteResult::Done;
    out.now = now.front();
    return WriteResult::Changed;
}

// The rows of series s (as stored) on dFrom and later (all for an empty dFrom) that are not
// as the series made them, locked: someone changed or deleted them in citas. They leave
// the series as a change of one occurrence by the program does (the link goes, the day
// becomes an EXDATE of exdates), so that what follows neither replaces nor deletes them.
bool releaseChangedRows(TBrovanSrv& srv, const Series& s, Date dFrom, std::vector<Date>& exdates,
                        SeriesResult& out) {
    // The LEFT JOIN keeps links whose citas row was deleted; for those, c.idx reads as NULL.
    std::string sql =
        "SELECT r.idx AS link, r.dday, c.idx, c.dstart, c.start, c.endi, c.subject, c.texto "
        "FROM citas_series_rows r LEFT JOIN citas c ON c.idx = r.idx WHERE r.series = ?";
    ValueArray params{s.nId};
    if (!dFrom.isEmpty()) {
        sql += " AND r.dday >= ?";
        params.emplace_back(dFrom);
    }
    srv.lError = false;
    // Locks the links and their citas rows, so nobody can edit them between this comparison and
    // the deletes that follow.
    auto q = srv.Query(sql + " ORDER BY r.dday, r.idx FOR UPDATE", params);
    if (!q) return false;
    std::vector<std::pair<int, Date>> released;
    while (!q->Eof()) {
        const int link = static_cast<int>((*q)["link"].toInt());
        const Date day = (*q)["dday"].toDate();
        // The citas row is gone: its day is reported and released like an edited row.
        if (q->FieldIsNull(q->FieldPos("idx"))) {
            out.aGone.push_back(day);
            released.emplace_back(link, day);
        } else {
            AppointmentRow row = ReadAppointment(*q);
            // The values addRows would have written for this day. s must be the series as stored,
            // not as edited, or every row would look changed.
            const AppointmentRow made{link, day, s.nStart, s.nEnd, s.cSubject, s.cText};
            if (row != made) {
                out.aKept.push_back(std::move(row));
                released.emplace_back(link, day);
            }
        }
        q->Skip();
    }
    q->End();
    if (srv.lError) return false;
    // The link deletes run only after the query is ended.
    for (const auto& [link, day] : released) {
        if (!srv.Execute("DELETE FROM citas_series_rows WHERE idx = ?", {link})) return false;
        // A day already among the EXDATEs is not added again.
        if (std::find(exdates.begin(), exdates.end(), day) == exdates.end()) exdates.push_back(day);
    }
    // Sorted, so ExdatesText stores the days in order and SameSeries compares equal lists alike.
    std::sort(exdates.begin(), exdates.end());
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
    // The citas rows go first, because their ids come from the links that the second statement
    // deletes; the same params serve both.
    return srv.Execute("DELETE FROM citas WHERE idx IN (SELECT idx FROM citas_series_rows WHERE " +
                           where + ")",
                       params) &&
           srv.Execute("DELETE FROM citas_series_rows WHERE " + where, params);
}

bool updateSeries(TBrovanSrv& srv, const Series& s) {
    std::string sql = "UPDATE citas_series SET ";
    for (std::size_t i = 0; i < kSeriesColumns.size(); ++i) {
        // Builds "rrule = ?, exdates = ?, ..., dupto = ?" in the order seriesValues gives.
        sql += (i ? ", " : "") + kSeriesColumns[i] + " = ?";
    }
    ValueArray params = seriesValues(s);
    params.push_back(s.nId);
    return srv.Execute(sql + " WHERE id = ?", params);
}

}  // namespace

bool SameSeries(const Series& a, const Series& b) {
    // The optional comparison tells a NULL text from an empty one. dUpTo is not compared.
    return a.nId == b.nId && a.cRrule == b.cRrule && a.aExdates == b.aExdates &&
           a.dFirst == b.dFirst && a.nStart == b.nStart && a.nEnd == b.nEnd &&
           a.cSubject == b.cSubject && a.cText == b.cText;
}

std::string DescribeSeriesChanges(const Series& before, const Series& after) {
    const auto rule = [](const Series& s) {
        const auto shown = FromRrule(s.cRrule, s.dFirst);
        // A rule the dialog cannot show is described by its raw RRULE text.
        return shown ? DescribeRule(*shown, s.dFirst) : s.cRrule;
    };
    const auto days = [](const std::vector<Date>& aDays) {
        std::string out;
        for (const Date& d : aDays) out += (out.empty() ? "" : ", ") + d.toText();
        return out.empty() ? std::string("none") : out;
    };
    const auto row = [](const Series& s) {
        // Both rows get id 0, so DescribeChanges compares only the day, times, subject and text.
        return AppointmentRow{0, s.dFirst, s.nStart, s.nEnd, s.cSubject, s.cText};
    };
    std::string out;
    if (rule(before) != rule(after))
        out += "Repeats: " + rule(before) + " -> " + rule(after) + "\n";
    if (before.aExdates != after.aExdates) {
        out += "Left out: " + days(before.aExdates) + " -> " + days(after.aExdates) + "\n";
    }
    out += DescribeChanges(row(before), row(after));
    // Only one trailing newline is trimmed, so the last line carries none.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool SeriesTablesExist(TBrovanSrv& oServer, bool& lExist) {
    lExist = false;
    auto q = oServer.Query(
        "SELECT COUNT(*) AS n FROM information_schema.tables WHERE table_schema = DATABASE() "
        "AND table_name IN (?, ?)",
        {"citas_series", "citas_series_rows"});
    if (!q) return false;
    // Both names must be found: a database with only one of the tables reads as having none.
    // lExist is also false on failure.
    lExist = !q->Eof() && q->FieldGet("n").toInt() == 2;
    q->End();
    return true;
}

bool ReadSeries(TBrovanSrv& oServer, int nId, std::optional<Series>& oSeries) {
    std::vector<Series> found;
    if (!readWhere(oServer, "id = ?", {nId}, found)) return false;
    // On failure oSeries is left as it was; the reset happens only after a successful read.
    oSeries.reset();
    if (!found.empty()) oSeries = std::move(found.front());
    return true;
}

bool SeriesOfRow(TBrovanSrv& oServer, int nIdx, std::optional<Series>& oSeries) {
    std::vector<Series> found;
    // A loose row has no link, the subquery gives NULL, and id = NULL matches no series.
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
    // From the later of today and dFirst: a first day 10 days ahead gets rows up to dFirst + 731.
    s.dUpTo = std::max(dToday, s.dFirst) + kSeriesAheadDays;
    int rows = 0;
    if (!oServer.InsertBound("citas_series", kSeriesColumns, seriesValues(s))) return false;
    s.nId = static_cast<int>(oServer.LastInsertID());
    if (s.nId <= 0 || !addRows(oServer, s, s.dFirst, s.dUpTo, rows)) return false;
    // oSeries and nRows change only on success; nRows is added to, not set.
    oSeries = s;
    nRows += rows;
    return true;
}

bool CreateSeries(TBrovanSrv& oServer, Series& oSeries, Date dToday, int& nRows) {
    Series s = oSeries;
    int rows = 0;
    // The rows are counted locally, so on a rollback nRows and oSeries keep their values; on
    // success nRows is set, not added to.
    if (!inTransaction(oServer, [&] { return InsertSeries(oServer, s, dToday, rows); })) {
        return false;
    }
    oSeries = s;
    nRows = rows;
    return true;
}

WriteResult CreateSeriesFrom(TBrovanSrv& oServer, Series& oSeries, Date dToday,
                             const std::optional<AppointmentRow>& oLoose) {
    Series s = oSeries;
    int rows = 0;
    WriteResult gone{WriteResult::Done, std::nullopt};
    const WriteResult::Kind kind = transact(oServer, [&] {
        s = oSeries;
        rows = 0;
        // Someone else's change is in the way: nothing of the series is written.
        if (oLoose) gone = ApplyChange(oServer, *oLoose, std::nullopt);
        if (gone.kind != WriteResult::Done) return gone.kind;
        return InsertSeries(oServer, s, dToday, rows) ? WriteResult::Done : WriteResult::Failed;
    });
    if (kind == WriteResult::Done) oSeries = s;
    // Changed and Gone return the whole result of ApplyChange, which carries the row as it is now;
    // Unknown returns with no row.
    if (kind == WriteResult::Changed || kind == WriteResult::Gone) return gone;
    return {kind, std::nullopt};
}

bool ExtendSeries(TBrovanSrv& oServer, Date dToday, int& nRows) {
    const Date upTo = dToday + kSeriesAheadDays;
    std::vector<Series> behind;
    // Only series whose rows end before the new horizon are read.
    if (!readWhere(oServer, "dupto < ?", {upTo}, behind)) return false;
    for (Series& s : behind) {
        int rows = 0;
        // Each series on its own: one that cannot be extended leaves the others extended.
        const bool done = inTransaction(oServer, [&] {
            // Read again under a lock: another program may extend it at the same time.
            std::vector<Series> now;
            if (!readWhere(oServer, "id = ?", {s.nId}, now, true)) return false;
            // Another program got there first, or the series was deleted: nothing to do, and the
            // commit is empty.
            if (now.empty() || !(now.front().dUpTo < upTo)) return true;
            Series& held = now.front();
            // Starting the day after dUpTo means no day gets a second row.
            if (!addRows(oServer, held, held.dUpTo + 1, upTo, rows)) return false;
            return oServer.Execute("UPDATE citas_series SET dupto = ? WHERE id = ?",
                                   {upTo, held.nId});
        });
        // Stops at the first failure. Series extended before it stay committed and are counted in
        // nRows.
        if (!done) return false;
        nRows += rows;
    }
    return true;
}

WriteResult::Kind DetachOccurrence(TBrovanSrv& oServer, int nIdx, bool lDelete) {
    return transact(oServer, [&]() -> WriteResult::Kind {
        const auto kind = [](bool done) { return done ? WriteResult::Done : WriteResult::Failed; };
        int series = 0;
        Date day;
        oServer.lError = false;
        auto q = oServer.Query(
            "SELECT series, dday FROM citas_series_rows WHERE idx = ? FOR UPDATE", {nIdx});
        if (!q) return WriteResult::Failed;
        if (!q->Eof()) {
            series = static_cast<int>((*q)["series"].toInt());
            day = (*q)["dday"].toDate();
        }
        q->End();
        if (oServer.lError) return WriteResult::Failed;  // not "a loose row"
        // series stays 0 when no link was found, and a loose row is left alone unless it is to be
        // deleted.
        if (series != 0) {
            std::vector<Series> found;
            if (!readWhere(oServer, "id = ?", {series}, found, true)) return WriteResult::Failed;
            // A link whose series is gone loses only the link.
            if (!found.empty()) {
                std::vector<Date> ex = found.front().aExdates;
                if (std::find(ex.begin(), ex.end(), day) == ex.end()) ex.push_back(day);
                std::sort(ex.begin(), ex.end());
                if (!oServer.Execute("UPDATE citas_series SET exdates = ? WHERE id = ?",
                                     {Value::memo(ExdatesText(ex)), series})) {
                    return WriteResult::Failed;
                }
            }
            if (!oServer.Execute("DELETE FROM citas_series_rows WHERE idx = ?", {nIdx})) {
                return WriteResult::Failed;
            }
        }
        // With lDelete the citas row is deleted whether it was linked or loose.
        return kind(!lDelete || oServer.Execute("DELETE FROM citas WHERE idx = ?", {nIdx}));
    });
}

bool ReplaceSeries(TBrovanSrv& oServer, Series& oSeries, Date dFrom, Date dToday, int& nRows,
                   SeriesResult* pReleased) {
    Series s = oSeries;
    s.dUpTo = std::max(dToday, s.dFirst) + kSeriesAheadDays;
    std::vector<Series> now;
    // The lock, and the check that the series still exists, come before any write.
    if (!readWhere(oServer, "id = ?", {s.nId}, now, true) || now.empty()) return false;
    // Order matters: releaseChangedRows must run before updateSeries so its new EXDATEs in
    // s.aExdates are stored, and before dropRows so the released rows, with no link left, are not
    // deleted.
    SeriesResult released;
    // Compared with the values the rows were made from: the series as stored.
    if (!releaseChangedRows(oServer, now.front(), dFrom, s.aExdates, released) ||
        !updateSeries(oServer, s) || !dropRows(oServer, s.nId, dFrom) ||
        !addRows(oServer, s, dFrom.isEmpty() ? s.dFirst : dFrom, s.dUpTo, nRows)) {
        return false;
    }
    oSeries = s;
    if (pReleased) {
        pReleased->aKept = std::move(released.aKept);
        pReleased->aGone = std::move(released.aGone);
    }
    return true;
}

SeriesResult RewriteSeries(TBrovanSrv& oServer, const Series& oAsRead, Series& oSeries, Date dFrom,
                           Date dToday) {
    Series s = oSeries;
    SeriesResult out;
    int rows = 0;
    out.kind = transact(oServer, [&] {
        // out.kind is overwritten by transact's answer afterwards, while the lists and now filled
        // in here stay.
        out = SeriesResult{};
        s = oSeries;
        const WriteResult::Kind asRead = lockAsRead(oServer, oAsRead, out);
        if (asRead != WriteResult::Done) return asRead;
        return ReplaceSeries(oServer, s, dFrom, dToday, rows, &out) ? WriteResult::Done
                                                                    : WriteResult::Failed;
    });
    // oSeries takes the new values, including dUpTo and the added EXDATEs, only when committed.
    if (out.kind == WriteResult::Done) oSeries = s;
    return out;
}

SeriesResult DeleteSeries(TBrovanSrv& oServer, const Series& oAsRead) {
    SeriesResult out;
    out.kind = transact(oServer, [&] {
        out = SeriesResult{};
        const WriteResult::Kind asRead = lockAsRead(oServer, oAsRead, out);
        if (asRead != WriteResult::Done) return asRead;
        std::vector<Date> exdates;  // the series goes, and its EXDATEs with it
        // After Done the stored series equals oAsRead in every value that releaseChangedRows
        // compares.
        const Series& s = oAsRead;
        const bool done = releaseChangedRows(oServer, s, Date(), exdates, out) &&
                          dropRows(oServer, s.nId, Date()) &&
                          oServer.Execute("DELETE FROM citas_series WHERE id = ?", {s.nId});
        return done ? WriteResult::Done : WriteResult::Failed;
    });
    return out;
}

bool SeriesOfRows(TBrovanSrv& oServer, const std::vector<int>& aIdx,
                  std::map<int, int>& oSeriesOf) {
    // Cleared first; after a failure the map holds only the blocks read before it.
    oSeriesOf.clear();
    if (aIdx.empty()) return true;
    // In blocks of a fixed size: a statement is prepared once per size, and an export of
    // every row stays within the server's limit of parameters.
    for (std::size_t at = 0; at < aIdx.size(); at += kKeysPerStatement) {
        // 1200 keys give blocks of 500, 500 and 200.
        const std::size_t n = std::min(kKeysPerStatement, aIdx.size() - at);
        std::string marks;
        ValueArray keys;
        for (std::size_t i = 0; i < n; ++i) {
            marks += i ? ",?" : "?";
            keys.push_back(aIdx[at + i]);
        }
        oServer.lError = false;
        auto q = oServer.Query(
            "SELECT idx, series FROM citas_series_rows WHERE idx IN (" + marks + ")", keys);
        if (!q) return false;
        while (!q->Eof()) {
            oSeriesOf[static_cast<int>((*q)["idx"].toInt())] =
                static_cast<int>((*q)["series"].toInt());
            q->Skip();
        }
        q->End();
        if (oServer.lError) return false;
    }
    return true;
}

bool SeriesRowsAmong(TBrovanSrv& oServer, const std::vector<int>& aIdx, std::set<int>& oLinked) {
    std::map<int, int> of;
    oLinked.clear();
    if (!SeriesOfRows(oServer, aIdx, of)) return false;
    // Only the keys are kept; a row absent from the map is loose or unknown.
    for (const auto& [idx, series] : of) oLinked.insert(idx);
    return true;
}

bool ReadAllSeries(TBrovanSrv& oServer, std::vector<Series>& aSeries) {
    // "1 = 1" matches every series; readWhere orders them by id.
    return readWhere(oServer, "1 = 1", {}, aSeries);
}
