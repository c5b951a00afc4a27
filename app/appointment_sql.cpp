#include "app/appointment_sql.h"

#include <utility>

#include "app/loss_watch.h"
#include "db/builders.h"
#include "db/query.h"
#include "db/server.h"

std::string SelectRangeSql(Date dFrom, Date dTo, int nFromHour, int nToHour) {
    return "SELECT * FROM citas WHERE " + RangeConditionSql(dFrom, dTo, nFromHour, nToHour) +
           " ORDER BY dstart, start, idx";
}

std::string RangeConditionSql(Date dFrom, Date dTo, int, int) {
    if (dTo.isEmpty()) return "1 = 0";
    // Whole days, on the index of dstart.
    std::string sql;
    if (!dFrom.isEmpty()) sql += "dstart >= '" + dFrom.toSql() + "' AND ";
    return sql + "dstart <= '" + dTo.toSql() + "'";
}

std::string DeleteSql(int nIdx) {
    return "DELETE FROM citas WHERE " + KeyCondition(nIdx);
}

std::string KeyCondition(int nIdx) {
    return "idx = " + std::to_string(nIdx);
}

// ---- reads and writes

BoundSql UnchangedCondition(const AppointmentRow& row) {
    using brovan::Value;
    const auto number = [](const std::optional<long long>& n) { return n ? Value(*n) : Value(); };
    const auto text = [](const std::optional<std::string>& t) {
        return t ? Value::memo(*t) : Value();
    };
    return {
        "idx = ? AND dstart <=> ? AND start <=> ? AND endi <=> ? AND subject <=> ? AND "
        "texto <=> ?",
        {row.idx, row.day.isEmpty() ? Value() : Value(row.day), number(row.start), number(row.endi),
         text(row.subject), text(row.text)}};
}

namespace {
// A value as the program stores it: the subject the dialog hands over padded (a plain
// text) goes without the blanks around it, and all blanks as NULL; any other text, a
// row as read included, exactly as given.
brovan::Value stored(const std::string& column, const brovan::Value& v) {
    if (column != "subject" || !v.isText() || v.Kind() != 'C') return v;
    const std::string& t = v.text();
    const size_t first = t.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return brovan::Value::memo(t.substr(first, t.find_last_not_of(' ') - first + 1));
}

// Runs one bound write; the rows it matched, or nothing when it failed (lost: the
// connection went under it, so that it may have run).
std::optional<long long> matched(brovan::TBrovanSrv& srv, const std::string& sql,
                                 const brovan::ValueArray& values, bool& lost) {
    LossWatch watch(srv);
    const bool done = srv.Execute(sql, values);
    lost = !done && watch.lost();
    if (!done) return std::nullopt;
    return srv.MatchedRows();
}

// Deletes the row while it is as read.
std::optional<long long> deleteAsRead(brovan::TBrovanSrv& srv, const AppointmentRow& row,
                                      bool& lost) {
    const BoundSql where = UnchangedCondition(row);
    return matched(srv, "DELETE FROM citas WHERE " + where.sql, where.values, lost);
}

// Adds a row of values (column names as given, each written as a name, never as SQL).
bool insertRow(brovan::TBrovanSrv& srv, const brovan::ValueMap& values, bool& lost) {
    std::vector<std::string> columns;
    brovan::ValueArray bound;
    for (const auto& [column, value] : values) {
        columns.push_back(column);
        bound.push_back(stored(column, value));
    }
    LossWatch watch(srv);
    const bool done = srv.InsertBound("citas", columns, bound);
    lost = !done && watch.lost();
    return done;
}

WriteResult failed() {
    return {WriteResult::Failed, std::nullopt};
}

// A write of row nIdx whose connection was lost under it: what the row shows it did.
// wanted: the row as the write leaves it (nothing: deleted); before: as it was.
WriteResult fateOf(brovan::TBrovanSrv& srv, int nIdx, const std::optional<AppointmentRow>& wanted,
                   const std::optional<AppointmentRow>& before) {
    std::optional<AppointmentRow> now;
    if (!ReadAppointmentRow(srv, nIdx, now)) return {WriteResult::Unknown, std::nullopt};
    if (now == wanted) return {WriteResult::Done, now};
    if (now == before) return failed();  // it did not run: the reports say why
    if (!now) return {WriteResult::Gone, std::nullopt};
    return {WriteResult::Changed, now};
}

// After a conditional write that found no row: deleted, or changed by someone else.
WriteResult notAsRead(brovan::TBrovanSrv& srv, int nIdx) {
    std::optional<AppointmentRow> now;
    if (!ReadAppointmentRow(srv, nIdx, now)) return failed();
    if (!now) return {WriteResult::Gone, std::nullopt};
    return {WriteResult::Changed, now};
}

// The row as written; a failed read of it leaves the write done, with the row computed.
WriteResult writtenAs(brovan::TBrovanSrv& srv, AppointmentRow computed) {
    std::optional<AppointmentRow> now;
    if (ReadAppointmentRow(srv, computed.idx, now) && now) return {WriteResult::Done, now};
    return {WriteResult::Done, computed};
}
}  // namespace

bool LoadAppointments(brovan::TBrovanSrv& srv, const std::string& cSelect,
                      std::vector<AppointmentRow>& rows) {
    rows.clear();
    auto qry = srv.Query(cSelect);
    if (!qry) return false;
    while (!qry->Eof()) {
        rows.push_back(ReadAppointment(*qry));
        qry->Skip();
    }
    qry->End();
    return !srv.lError;
}

bool ReadAppointmentRow(brovan::TBrovanSrv& srv, int nIdx, std::optional<AppointmentRow>& row) {
    row.reset();
    // What it says is this read's: a failure just before it (the write it follows) stays set.
    srv.lError = false;
    auto qry = srv.Query("SELECT * FROM citas WHERE idx = ?", {nIdx});
    if (!qry) return false;
    if (!qry->Eof()) row = ReadAppointment(*qry);
    qry->End();
    return !srv.lError;
}

brovan::ValueMap AppointmentValues(const AppointmentRow& row) {
    using brovan::Value;
    const auto number = [](const std::optional<long long>& n) { return n ? Value(*n) : Value(); };
    // Long-text values: an empty text stays '' (no value is NULL).
    const auto text = [](const std::optional<std::string>& s) {
        return s ? Value::memo(*s) : Value();
    };
    return {{"dstart", row.day.isEmpty() ? Value() : Value(row.day)},
            {"start", number(row.start)},
            {"endi", number(row.endi)},
            {"subject", text(row.subject)},
            {"texto", text(row.text)}};
}

WriteResult InsertAppointment(brovan::TBrovanSrv& srv, const brovan::ValueMap& values) {
    bool lost = false;
    if (!insertRow(srv, values, lost))
        return {lost ? WriteResult::Unknown : WriteResult::Failed, std::nullopt};
    const long long idx = srv.LastInsertID();
    std::optional<AppointmentRow> now;
    // The write took effect: a row that cannot be read back is only not known exactly.
    if (idx <= 0 || !ReadAppointmentRow(srv, static_cast<int>(idx), now) || !now)
        return {WriteResult::Done, std::nullopt};
    return {WriteResult::Done, now};
}

WriteResult UpdateAppointment(brovan::TBrovanSrv& srv, const AppointmentRow& base,
                              const brovan::ValueMap& values) {
    // Only the columns given, over the row as read.
    std::string sql = "UPDATE citas SET ";
    brovan::ValueArray bound;
    for (const auto& [column, value] : values) {
        sql += (bound.empty() ? "" : ", ") + brovan::sqlName(column) + " = ?";
        bound.push_back(stored(column, value));
    }
    const BoundSql where = UnchangedCondition(base);
    bound.insert(bound.end(), where.values.begin(), where.values.end());
    if (values.empty()) {
        // Nothing to write: only whether the row is still as read.
        std::optional<AppointmentRow> now;
        if (!ReadAppointmentRow(srv, base.idx, now)) return failed();
        if (!now) return {WriteResult::Gone, std::nullopt};
        return {*now == base ? WriteResult::Done : WriteResult::Changed, now};
    }
    AppointmentRow computed = base;
    const auto number = [](const brovan::Value& v) {
        return v.isNone() ? std::nullopt : std::optional<long long>(v.toInt());
    };
    const auto text = [](const brovan::Value& v) {
        return v.isNone() ? std::nullopt : std::optional<std::string>(v.toText());
    };
    for (const auto& [column, value] : values) {
        if (column == "dstart") computed.day = value.isNone() ? Date() : value.toDate();
        if (column == "start") computed.start = number(value);
        if (column == "endi") computed.endi = number(value);
        if (column == "subject") computed.subject = text(stored(column, value));
        if (column == "texto") computed.text = text(value);
    }
    bool lost = false;
    const auto found = matched(srv, sql + " WHERE " + where.sql, bound, lost);
    if (lost) return fateOf(srv, base.idx, computed, base);
    if (!found) return failed();
    if (*found == 0) return notAsRead(srv, base.idx);
    return writtenAs(srv, computed);
}

WriteResult DeleteAppointment(brovan::TBrovanSrv& srv, int nIdx,
                              std::optional<AppointmentRow> asRead) {
    // Deleted as read, so that what goes is known exactly; a change in between is
    // read again (the delete is by key, as the user asked).
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::optional<AppointmentRow> row = std::exchange(asRead, std::nullopt);
        if (row && row->idx != nIdx) row.reset();
        if (!row && !ReadAppointmentRow(srv, nIdx, row)) return failed();
        if (!row) return {WriteResult::Gone, std::nullopt};
        bool lost = false;
        const auto found = deleteAsRead(srv, *row, lost);
        if (lost) {
            WriteResult fate = fateOf(srv, nIdx, std::nullopt, row);
            if (fate.kind == WriteResult::Done) fate.row = row;  // as it was deleted
            // Changed meanwhile: deleted by key all the same, as below.
            if (fate.kind != WriteResult::Changed) return fate;
            continue;
        }
        if (!found) return failed();
        if (*found > 0) return {WriteResult::Done, row};
    }
    // Changed at every turn: by key, as before.
    bool lost = false;
    const auto found = matched(srv, "DELETE FROM citas WHERE idx = ?", {nIdx}, lost);
    if (lost) {
        // Still there: it did not run.
        const WriteResult fate = fateOf(srv, nIdx, std::nullopt, std::nullopt);
        return {fate.kind == WriteResult::Changed ? WriteResult::Failed : fate.kind, std::nullopt};
    }
    if (!found) return failed();
    return {*found > 0 ? WriteResult::Done : WriteResult::Gone, std::nullopt};
}

WriteResult ApplyChange(brovan::TBrovanSrv& srv, const std::optional<AppointmentRow>& from,
                        const std::optional<AppointmentRow>& to) {
    if (from && to) return UpdateAppointment(srv, *from, AppointmentValues(*to));
    if (from) {
        bool lost = false;
        const auto found = deleteAsRead(srv, *from, lost);
        if (lost) return fateOf(srv, from->idx, std::nullopt, from);
        if (!found) return failed();
        if (*found == 0) return notAsRead(srv, from->idx);
        return {WriteResult::Done, std::nullopt};
    }
    if (!to) return {WriteResult::Done, std::nullopt};
    std::optional<AppointmentRow> there;
    if (!ReadAppointmentRow(srv, to->idx, there)) return failed();
    if (there) return {WriteResult::Changed, there};  // its key holds another row now
    brovan::ValueMap values = AppointmentValues(*to);
    values["idx"] = to->idx;
    bool lost = false;
    if (!insertRow(srv, values, lost))
        return lost ? fateOf(srv, to->idx, to, std::nullopt) : failed();
    return writtenAs(srv, *to);
}
