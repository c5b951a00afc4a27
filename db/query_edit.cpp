#include <algorithm>

#include "db/error.h"
#include "db/internal/generated_columns.h"
#include "db/internal/sql_tokens.h"
#include "db/literals.h"
#include "db/query.h"
#include "db/row.h"
#include "db/server.h"

namespace brovan {

namespace {

constexpr unsigned kPriKeyFlag = 2;
constexpr unsigned kAutoIncrementFlag = 512;

// A column the statement's table holds (a computed column has no table).
bool fromTable(const FieldDesc& f) {
    return !f.table.empty();
}

// The result's column of a table column, or -1.
int resultColumn(const TBrovanQry& q, std::string_view name) {
    for (int i = 0; i < q.nFCount; ++i)
        if (fromTable(q.aStructure[i]) && sameIgnoringCase(q.aStructure[i].name, name)) return i;
    return -1;
}

// How a WHERE names the row read: by the stored values of these columns of the result,
// which are a key of the table, or every column of a table that has no key.
struct RowIdentity {
    std::vector<int> columns;
    bool wholeRow = false;
    // The unique key named (none for a whole row), and whether the connection's remembered
    // description of the table's keys gave it.
    std::string keyName;
    std::vector<std::string> keyColumns;
    bool remembered = false;
};

struct TableKey {
    std::string name;
    bool unique = false;
    std::vector<std::string> columns;
};

// The listed fields (from 1) of each row a statement gives; nothing when it failed.
std::optional<std::vector<std::vector<std::string>>> tableRows(TBrovanSrv& srv,
                                                               const std::string& sql,
                                                               std::initializer_list<int> fields) {
    auto q = srv.Query(sql);
    if (!q) return std::nullopt;
    std::optional<std::vector<std::vector<std::string>>> rows;
    if (q->hResult) {
        rows.emplace();
        for (q->GoTop(); !q->Eof(); q->Skip()) {
            std::vector<std::string> row;
            for (int f : fields) row.emplace_back(q->FieldRaw(f));
            rows->push_back(std::move(row));
        }
    }
    q->End();
    return rows;
}

}  // namespace

// The connection's remembered keys of a table. Only tables with a unique key are kept: a
// write by a remembered key carries a check that the key is still what it was.
struct TableKeyCache {
    static std::optional<std::vector<std::vector<std::string>>> rows(TBrovanSrv& srv,
                                                                     const std::string& table,
                                                                     bool fresh, bool& remembered) {
        remembered = false;
        if (!fresh) {
            auto it = srv.keyCache_.find(table);
            if (it != srv.keyCache_.end()) {
                remembered = true;
                return it->second;
            }
        }
        srv.keyCache_.erase(table);
        // Non_unique, Key_name, Column_name, in the key's order.
        auto read = tableRows(srv, "SHOW KEYS FROM " + table, {2, 3, 5});
        if (read && std::any_of(read->begin(), read->end(),
                                [](const std::vector<std::string>& r) { return r[0] == "0"; }))
            srv.keyCache_[table] = *read;
        return read;
    }
    static void forget(TBrovanSrv& srv, const std::string& table) { srv.keyCache_.erase(table); }
};

namespace {

// The whole primary key when the result holds it, else a unique key whose every column
// the result holds without NULL; for a table without any unique key, every column when
// the result holds them all. Refused (9061) otherwise: a part of a key names several rows.
// The keys are those the connection remembers unless fresh ones are asked for.
std::optional<RowIdentity> findIdentity(TBrovanQry& q, const std::string& table,
                                        bool fresh = false) {
    TBrovanSrv& srv = *q.oServer;
    bool remembered = false;
    auto rows = TableKeyCache::rows(srv, table, fresh, remembered);
    if (!rows) return std::nullopt;  // reported
    std::vector<TableKey> keys;
    for (const auto& r : *rows) {
        if (keys.empty() || keys.back().name != r[1]) keys.push_back({r[1], r[0] == "0", {}});
        keys.back().columns.push_back(r[2]);
    }
    std::stable_partition(keys.begin(), keys.end(),
                          [](const TableKey& k) { return k.name == "PRIMARY"; });
    bool anyUnique = false;
    for (const TableKey& k : keys) {
        if (!k.unique) continue;
        anyUnique = true;
        RowIdentity id;
        for (const std::string& c : k.columns) {
            int i = resultColumn(q, c);
            if (i < 0 || q.FieldIsNull(i + 1)) break;
            id.columns.push_back(i);
        }
        if (id.columns.size() == k.columns.size()) {
            id.keyName = k.name;
            id.keyColumns = k.columns;
            id.remembered = remembered;
            return id;
        }
    }
    if (!anyUnique) {
        auto columns = tableRows(srv, "SHOW COLUMNS FROM " + table, {1});
        if (!columns) return std::nullopt;
        RowIdentity id;
        id.wholeRow = true;
        for (const auto& c : *columns) {
            int i = resultColumn(q, c[0]);
            if (i < 0) break;
            id.columns.push_back(i);
        }
        if (!columns->empty() && id.columns.size() == columns->size()) return id;
    }
    // Refused by remembered keys: they may be out of date.
    if (remembered) return findIdentity(q, table, true);
    srv.nInternalError = kNoRowKeyError;
    srv.CheckError(std::nullopt, table);
    return std::nullopt;
}

// The table part of a name as written ("t", "db.t", "`my t`"), unquoted, and its database
// part when it has one.
std::pair<std::optional<std::string>, std::string> tableParts(const std::string& table) {
    std::vector<std::string> parts;
    for (const SqlToken& t : sqlTokens(table)) {
        std::string text = table.substr(t.begin, t.end - t.begin);
        if (t.kind == SqlTokenKind::Name) {
            std::string name;
            for (size_t i = 1; i + 1 < text.size(); ++i) {
                name += text[i];
                if (text[i] == '`') ++i;  // a doubled backquote is one
            }
            parts.push_back(name);
        } else if (t.kind == SqlTokenKind::Word) {
            parts.push_back(text);
        }
    }
    if (parts.size() == 2) return {parts[0], parts[1]};
    return {std::nullopt, parts.empty() ? table : parts.back()};
}

// A condition true only while the table's key is still the one remembered: the same name,
// unique, on the same columns in the same order. A key changed by another session since it
// was read then matches no row, and the write reads the keys again.
std::string keyStillHolds(TBrovanQry& q, const std::string& table, const RowIdentity& id) {
    const ConnectionHandle& h = q.oServer->hMysql;
    auto text = [&](const std::string& t) {
        return CLIPVALUE2SQL(Value::memo(t), 'M', true, false, h);
    };
    auto [database, name] = tableParts(table);
    std::string pairs;
    for (size_t i = 0; i < id.keyColumns.size(); ++i)
        pairs +=
            (i ? "," : "") + ("(" + std::to_string(i + 1) + "," + text(id.keyColumns[i]) + ")");
    const std::string n = std::to_string(id.keyColumns.size());
    return "(SELECT COUNT(*) = " + n + " AND SUM((SEQ_IN_INDEX, COLUMN_NAME) IN (" + pairs +
           ")) = " + n + " FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = " +
           (database ? text(*database) : std::string("DATABASE()")) +
           " AND TABLE_NAME = " + text(name) + " AND INDEX_NAME = " + text(id.keyName) +
           " AND NON_UNIQUE = 0)";
}

// The condition on the stored values of the current row: the identity's columns, and the
// other columns listed (as read, so that a change made meanwhile matches nothing).
std::string rowCondition(TBrovanQry& q, const std::string& table, const RowIdentity& id,
                         const std::vector<int>& compared) {
    const ConnectionHandle& h = q.oServer->hMysql;
    std::string where;
    auto add = [&](const std::string& c) {
        if (c.empty()) return;
        where += where.empty() ? " WHERE " : " AND ";
        where += c;
    };
    for (int i : id.columns) {
        const FieldDesc& f = q.aStructure[i];
        // A key's own comparison finds its row through the index; values read rounded, and
        // every column of a row without a key, are matched exactly instead.
        bool exact = id.wholeRow || f.type == 4 || (f.type == 5 && f.decimals < 31);
        add(exact ? storedValueMatch(f, q.FieldRaw(i + 1), q.FieldIsNull(i + 1), h)
                  : quotedName(f.name) + " = " +
                        storedLiteral(f, q.FieldRaw(i + 1), q.FieldIsNull(i + 1), h));
    }
    for (int i : compared) {
        bool key = std::find(id.columns.begin(), id.columns.end(), i) != id.columns.end();
        if (key && id.wholeRow) continue;
        add(storedValueMatch(q.aStructure[i], q.FieldRaw(i + 1), q.FieldIsNull(i + 1), h));
    }
    if (id.remembered) add(keyStillHolds(q, table, id));
    // Rows alike in every column are one row to the user: one of them is the one read.
    if (id.wholeRow) where += " LIMIT 1";
    return where;
}

// Whether the value differs from the one loaded as a write would see it: a text padded on
// reading and the same text trimmed write the same literal.
bool changed(const FieldDesc& f, const Value& v, const Value& old, const ConnectionHandle& h) {
    if (v == old) return false;
    return v.isNone() != old.isNone() || columnLiteral(f, v, h) != columnLiteral(f, old, h);
}

// Moves to the first row whose columns hold the values; stays when there is none.
void goToRow(TBrovanQry& q, const std::vector<std::pair<int, Value>>& target) {
    if (target.empty() || q.nRecCount == 0) return;
    auto matches = [&] {
        for (const auto& [i, v] : target)
            if (!(q.FieldGet(i + 1) == q.VerifyValue(i + 1, v))) return false;
        return true;
    };
    long long at = q.nRecNo;
    if (matches()) return;
    for (long long n = 1; n <= q.nRecCount; ++n) {
        q.GetRow(n);
        if (matches()) return;
    }
    q.GetRow(at);
}

}  // namespace

std::optional<std::string> TBrovanQry::editTable() const {
    if (aTables.size() != 1) return std::nullopt;
    return singleTableOf(aTables[0]);
}

Value TBrovanQry::bufferValue(size_t i) {
    if (hRow.pending(i)) return fromRaw(static_cast<int>(i) + 1, raw_.at(static_cast<unsigned>(i)));
    const Value& held = hRow.at(i);
    // No value is NULL, not the kind's empty value.
    return held.isNone() ? Value() : typed(aStructure[i], held);
}

std::shared_ptr<TBrovanRow> TBrovanQry::GetBlankRow(bool lRowObj) {
    if (!editTable()) {
        report(kMultiTableLoadError, cQuery);
        return nullptr;
    }
    oRow.reset();
    lAppend = true;
    // No value in every column: what is not given is left to the table's defaults. Read
    // by name, each reads as its kind's empty value.
    for (int i = 0; i < nFCount; ++i) SetData(i + 1, Value());
    return lRowObj ? GetRowObj() : nullptr;
}

std::shared_ptr<TBrovanRow> TBrovanQry::GetRowObj(std::optional<long long> nRow) {
    if (nRow && *nRow != nRecNo) GoTo(*nRow);
    auto row = std::make_shared<TBrovanRow>(shared_from_this());
    oRow = row;
    return row;
}

// The columns of the primary key that the result holds, with their stored values.
std::string TBrovanQry::MakePrimaryKeyWhere() {
    std::string where;
    for (int i = 0; i < nFCount; ++i) {
        const FieldDesc& f = aStructure[i];
        if (!(f.flags & kPriKeyFlag) || !fromTable(f)) continue;
        if (!where.empty()) where += " AND ";
        where += quotedName(f.name) + " = " +
                 storedLiteral(f, FieldRaw(i + 1), FieldIsNull(i + 1), oServer->hMysql);
    }
    return where;
}

// Every column of the table with its stored value, matched exactly.
std::string TBrovanQry::BuildDataWhere() {
    std::string where;
    for (int i = 0; i < nFCount; ++i) {
        const FieldDesc& f = aStructure[i];
        if (!fromTable(f)) continue;
        std::string c = storedValueMatch(f, FieldRaw(i + 1), FieldIsNull(i + 1), oServer->hMysql);
        if (c.empty()) continue;
        if (!where.empty()) where += " AND ";
        where += c;
    }
    return where;
}

bool TBrovanQry::sendKeepingEdits(const std::string& sql) {
    // A reconnection while it is sent runs the open queries again; this one keeps its
    // buffer, which holds what the user typed.
    bool was = loading_;
    loading_ = true;
    bool ok = oServer->SqlQuery(sql);
    loading_ = was;
    return ok;
}

bool TBrovanQry::sendWrite(const std::string& sql, bool lRemembered, bool& lAgain) {
    lAgain = false;
    TBrovanSrv& srv = *oServer;
    // By remembered keys, a key column gone since is no fault yet: the keys are read again.
    srv.holdBack_ = lRemembered ? kUnknownColumnError : 0;
    srv.heldBack_ = false;
    bool ok = sendKeepingEdits(sql);
    srv.holdBack_ = 0;
    if (!ok) {
        lAgain = srv.heldBack_;
        return false;
    }
    if (lRemembered && srv.MatchedRows() == 0) {
        lAgain = true;
        return false;
    }
    return wroteOneRow(sql);
}

bool TBrovanQry::wroteOneRow(const std::string& sql) {
    long long n = oServer->MatchedRows();
    if (n == 1) return true;
    // None: the row was changed or deleted since it was read. The buffer keeps the edits.
    report(n == 0 ? kRowChangedError : kRowsMatchedError, sql);
    return false;
}

bool TBrovanQry::Save() {
    auto table = editTable();
    if (!table) {
        report(kMultiTableSaveError, cQuery);
        return false;
    }
    const bool append = lAppend;
    if (auto row = oRow.lock()) {
        // The row object's row is the one its edits belong to.
        if (!append && row->nRecno != nRecNo) GoTo(row->nRecno);
        row->SetData();
    }
    oRow.reset();
    const ConnectionHandle& h = oServer->hMysql;
    std::vector<std::pair<int, Value>> after;  // the values the row holds once written
    for (int i = 0; i < nFCount; ++i) {
        const FieldDesc& f = aStructure[i];
        if (!fromTable(f)) continue;
        Value v = bufferValue(static_cast<size_t>(i));
        // A new row gets the columns given; the server fills the rest with its defaults.
        if (append ? v.isNone() : !changed(f, v, hOldRow().at(static_cast<size_t>(i)), h)) continue;
        after.emplace_back(i, std::move(v));
    }
    // The server computes generated columns and refuses values for them: they are left out
    // and read back with the row once it is written.
    if (!after.empty()) {
        auto generated = generatedColumns(*oServer, *table);
        if (!generated) return false;
        std::erase_if(after, [&](const auto& p) {
            return isGenerated(*generated, aStructure[p.first].name);
        });
    }
    std::string sets;
    std::vector<int> written;
    for (const auto& [i, v] : after) {
        if (!sets.empty()) sets += ",";
        sets += quotedName(aStructure[i].name) + "=" + columnLiteral(aStructure[i], v, h);
        written.push_back(i);
    }
    if (sets.empty()) {
        lAppend = false;
        return false;
    }
    std::optional<RowIdentity> id;
    const std::string head = (append ? "INSERT INTO " : "UPDATE ") + *table + " SET " + sets;
    std::string sql = head;
    if (!append) {
        id = findIdentity(*this, *table);
        if (!id) return false;
        sql += rowCondition(*this, *table, *id, written);
    }
    // A refused write keeps the buffer as edited; nothing is loaded over it. A new row stays
    // new: written again, it is inserted, never written over the row read before.
    bool again = false;
    if (!sendWrite(sql, id && id->remembered, again)) {
        if (!again) return false;
        // No row by remembered keys: by the table's keys as they are now, once.
        id = findIdentity(*this, *table, true);
        if (!id) return false;
        sql = head + rowCondition(*this, *table, *id, written);
        if (!sendWrite(sql, false, again)) return false;
    }
    lAppend = false;
    // The position follows the row: by its key, which the write may have changed or the
    // server given (auto-increment).
    std::vector<std::pair<int, Value>> target;
    if (append) {
        for (int i = 0; i < nFCount; ++i)
            if ((aStructure[i].flags & kAutoIncrementFlag) && fromTable(aStructure[i])) {
                auto given = std::find_if(after.begin(), after.end(),
                                          [&](const auto& p) { return p.first == i; });
                if (given == after.end() || given->second.toInt() == 0)
                    target.emplace_back(i, Value(oServer->LastInsertID()));
            }
        for (const auto& p : after)
            if (aStructure[p.first].flags & kPriKeyFlag) target.push_back(p);
        if (target.empty()) target = after;
    } else {
        for (int i : id->columns) {
            auto given = std::find_if(after.begin(), after.end(),
                                      [&](const auto& p) { return p.first == i; });
            target.emplace_back(
                i, given != after.end() ? given->second : hOldRow().at(static_cast<size_t>(i)));
        }
    }
    LoadQuery();
    goToRow(*this, target);
    return true;
}

bool TBrovanQry::Delete(bool lAll) {
    auto table = editTable();
    if (!table) {
        report(kMultiTableDeleteError, cQuery);
        return false;
    }
    const std::string head = "DELETE FROM " + *table;
    if (lAll) {
        if (!sendKeepingEdits(head)) return false;
    } else {
        // Every column as read: a row changed meanwhile is not deleted unseen.
        std::vector<int> all;
        for (int i = 0; i < nFCount; ++i)
            if (fromTable(aStructure[i])) all.push_back(i);
        auto id = findIdentity(*this, *table);
        if (!id) return false;
        bool again = false;
        if (!sendWrite(head + rowCondition(*this, *table, *id, all), id->remembered, again)) {
            if (!again) return false;
            id = findIdentity(*this, *table, true);
            if (!id || !sendWrite(head + rowCondition(*this, *table, *id, all), false, again))
                return false;
        }
    }
    LoadQuery();
    return true;
}

void TBrovanQry::Undo(std::optional<std::string> xField) {
    auto row = oRow.lock();
    RowBuffer& edited = row ? row->uRow : hRow;
    if (!row) saveOldRow();
    const RowBuffer& loaded = row ? row->uOldRow : oldRow_;
    if (xField) {
        int nPos = FieldPos(*xField);
        if (nPos > 0) {
            const std::string& key = hRow.key(static_cast<size_t>(nPos - 1));
            int e = edited.find(key), l = loaded.find(key);
            if (e >= 0 && l >= 0)
                edited.set(static_cast<size_t>(e), loaded.at(static_cast<size_t>(l)));
            return;
        }
    }
    for (size_t i = 0; i < edited.size(); ++i) {
        int l = loaded.find(edited.key(i));
        if (l >= 0) edited.set(i, loaded.at(static_cast<size_t>(l)));
    }
}

bool TBrovanQry::IsEqual(std::string_view cField) {
    int nPos = FieldPos(cField);
    if (nPos < 1) return false;
    size_t i = static_cast<size_t>(nPos - 1);
    return bufferValue(i) == hOldRow().at(i);
}

bool TBrovanQry::IsEqual(int nPos) {
    std::string name = FieldName(nPos);
    return !name.empty() && IsEqual(std::string_view(name));
}

std::vector<std::string> TBrovanQry::GetFieldsModified() {
    std::vector<std::string> names;
    for (int i = 0; i < nFCount; ++i)
        if (!(bufferValue(static_cast<size_t>(i)) == hOldRow().at(static_cast<size_t>(i))))
            names.push_back(aStructure[i].name);
    return names;
}

}  // namespace brovan
