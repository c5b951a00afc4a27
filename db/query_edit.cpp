#include <algorithm>

#include "db/literals.h"
#include "db/query.h"
#include "db/row.h"
#include "db/server.h"
#include "db/sql_tokens.h"

namespace brovan {

namespace {

constexpr unsigned kNotNullFlag = 1;
constexpr unsigned kPriKeyFlag = 2;

// Matched with IS NULL: no value, a blank text, the empty date.
bool emptyValue(const Value& v) {
    if (v.isNone()) return true;
    if (v.isText()) return v.text().find_first_not_of(' ') == std::string::npos;
    if (v.isDate()) return v.date().isEmpty();
    return false;
}

// A column the statement's table holds (a computed column has no table).
bool fromTable(const FieldDesc& f) {
    return !f.table.empty();
}

}  // namespace

std::optional<std::string> TBrovanQry::editTable() const {
    if (aTables.size() != 1) return std::nullopt;
    return singleTableOf(aTables[0]);
}

Value TBrovanQry::bufferValue(size_t i) {
    if (hRow.pending(i)) return fromRaw(static_cast<int>(i) + 1, raw_.at(static_cast<unsigned>(i)));
    return typed(aStructure[i], hRow.at(i));
}

std::shared_ptr<TBrovanRow> TBrovanQry::GetBlankRow(bool lRowObj) {
    if (!editTable()) {
        report(9015, cQuery);
        return nullptr;
    }
    oRow.reset();
    lAppend = true;
    for (int i = 0; i < nFCount; ++i) {
        const FieldDesc& f = aStructure[i];
        SetData(i + 1, f.kind == 'T' || f.kind == 'U' ? Value() : typed(f, Value()));
    }
    return lRowObj ? GetRowObj() : nullptr;
}

std::shared_ptr<TBrovanRow> TBrovanQry::GetRowObj(std::optional<long long> nRow) {
    if (nRow && *nRow != nRecNo) GoTo(*nRow);
    auto row = std::make_shared<TBrovanRow>(shared_from_this());
    oRow = row;
    return row;
}

std::string TBrovanQry::keyCondition(int nPos, const Value& v, bool lOwnKind) {
    const FieldDesc& f = aStructure[nPos - 1];
    std::string name = quotedName(f.name);
    char kind = lOwnKind ? v.Kind() : f.kind;
    if (f.flags & kNotNullFlag)
        return name + " = " + CLIPVALUE2SQL(v, kind, true, true, oServer->hMysql);
    if (emptyValue(v)) return name + " IS NULL";
    return name + " = " + CLIPVALUE2SQL(v, kind, true, false, oServer->hMysql);
}

// The primary key's columns with their loaded values. Other indexed columns do not
// identify a row: without a primary key the condition is empty.
std::string TBrovanQry::MakePrimaryKeyWhere() {
    std::string where;
    for (int i = 0; i < nFCount; ++i) {
        const FieldDesc& f = aStructure[i];
        if (!(f.flags & kPriKeyFlag) || !fromTable(f)) continue;
        if (!where.empty()) where += " AND ";
        where += keyCondition(i + 1, hOldRow().at(static_cast<size_t>(i)), false);
    }
    return where;
}

std::string TBrovanQry::BuildDataWhere() {
    std::string where;
    for (int i = 0; i < nFCount; ++i) {
        const FieldDesc& f = aStructure[i];
        if (!fromTable(f) || f.kind == 'U') continue;  // no value to match
        if (!where.empty()) where += " AND ";
        where += keyCondition(i + 1, hOldRow().at(static_cast<size_t>(i)), true);
    }
    return where;
}

namespace {

// The condition of a single-row write: the key, or the whole loaded row; one row only, as
// rows alike in every column are one row to the user.
std::string rowCondition(TBrovanQry& q) {
    std::string key = q.MakePrimaryKeyWhere();
    if (!key.empty()) return " WHERE " + key;
    return " WHERE " + q.BuildDataWhere() + " LIMIT 1";
}

}  // namespace

bool TBrovanQry::sendKeepingEdits(const std::string& sql) {
    // A reconnection while it is sent runs the open queries again; this one keeps its
    // buffer, which holds what the user typed.
    bool was = loading_;
    loading_ = true;
    bool ok = oServer->SqlQuery(sql);
    loading_ = was;
    return ok;
}

bool TBrovanQry::Save() {
    auto table = editTable();
    if (!table) {
        report(9016, cQuery);
        return false;
    }
    if (auto row = oRow.lock()) row->SetData();
    oRow.reset();
    const bool append = lAppend;
    std::string sets;
    for (int i = 0; i < nFCount; ++i) {
        const FieldDesc& f = aStructure[i];
        if (!fromTable(f)) continue;
        Value v = bufferValue(static_cast<size_t>(i));
        if (!append && v == hOldRow().at(static_cast<size_t>(i))) continue;
        if (!sets.empty()) sets += ",";
        sets += quotedName(f.name) + "=";
        // A column without a value takes the table's default.
        sets += append && v.isNone()
                    ? std::string("DEFAULT")
                    : CLIPVALUE2SQL(v, std::nullopt, true, (f.flags & kNotNullFlag) != 0,
                                    oServer->hMysql);
    }
    lAppend = false;
    if (sets.empty()) return false;
    std::string sql = (append ? "INSERT INTO " : "UPDATE ") + *table + " SET " + sets;
    if (!append) sql += rowCondition(*this);
    // A refused write keeps the buffer as edited; nothing is loaded over it.
    if (sendKeepingEdits(sql)) LoadQuery();
    return true;
}

bool TBrovanQry::Delete(bool lAll) {
    auto table = editTable();
    if (!table) {
        report(9022, cQuery);
        return false;
    }
    std::string sql = "DELETE FROM " + *table;
    if (!lAll) sql += rowCondition(*this);
    if (!sendKeepingEdits(sql)) return false;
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
