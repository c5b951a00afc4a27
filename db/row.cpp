/*
 * Keeps a detached copy of a query's current record: its number, its row buffer and its old-row
 * buffer are copied when the row is built. Columns are read and written by name, and any other
 * name goes to the query. SetData copies both buffers back value by value. Save and Undo pass
 * straight to the query.
 */
#include "db/row.h"

#include "db/binding/field_desc.h"
#include "db/query.h"

namespace brovan {

// Copying a RowBuffer reads every value through at(), so the row holds plain values with no fill
// function.
TBrovanRow::TBrovanRow(std::shared_ptr<TBrovanQry> q)
    : oQuery(std::move(q)),
      nRecno(oQuery->nRecNo),
      uRow(oQuery->hRow),
      uOldRow(oQuery->hOldRow()) {}

void TBrovanRow::SetData() {
    // Value by value: the query's buffer keeps the fill function that types fetched rows.
    oQuery->saveOldRow();
    RowBuffer& row = oQuery->hRow;
    for (size_t i = 0; i < row.size(); ++i) {
        if (const Value* v = uRow.get(row.key(i))) row.set(i, *v);
        if (const Value* v = uOldRow.get(row.key(i))) oQuery->oldRow_.set(i, *v);
    }
}

TBrovanRow::Field TBrovanRow::operator[](std::string_view cName) {
    return Field(*this, std::string(cName));
}

namespace {

// The member name a message stands for: no leading underscore, lower case.
std::string memberName(std::string_view cName) {
    // "_Subject" becomes "subject", which findName then matches against the key "_subject".
    if (!cName.empty() && cName.front() == '_') cName.remove_prefix(1);
    return lowerAscii(std::string(cName));
}

}  // namespace

Value TBrovanRow::Get(std::string_view cName) {
    std::string name = memberName(cName);
    int i = uRow.findName(name);
    if (i >= 0) return uRow.at(static_cast<size_t>(i));
    // "total()" becomes "total", but only after the column lookup has failed and only for the call
    // to the query.
    if (name.size() > 2 && name.ends_with("()")) name.resize(name.size() - 2);
    return oQuery->Get(name);
}

Value TBrovanRow::Set(std::string_view cName, const Value& uValue) {
    std::string name = memberName(cName);
    int i = uRow.findName(name);
    if (i >= 0) {
        // Only the detached row changes here; the query's buffer is untouched until SetData copies
        // it back.
        uRow.set(static_cast<size_t>(i), uValue);
        return uValue;
    }
    return oQuery->Set(name, uValue);
}

bool TBrovanRow::Save() {
    return oQuery->Save();
}

void TBrovanRow::Undo(std::optional<std::string> xField) {
    oQuery->Undo(std::move(xField));
}

}  // namespace brovan
