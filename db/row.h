#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/date.h"
#include "db/brovan_export.h"
#include "db/row_buffer.h"
#include "db/typed_read.h"
#include "db/value.h"

namespace brovan {

class TBrovanQry;

// A detached copy of a query's current row, edited by name and written back by the
// query's Save:
//   auto row = qry->GetBlankRow();
//   (*row)["subject"] = "Visit";
//   row->Save();
// The row keeps its query alive; the query refers to the row only while someone holds it.
class BROVAN_EXPORT TBrovanRow {
public:
    class Field;

    explicit TBrovanRow(std::shared_ptr<TBrovanQry> oQuery);  // copies the current row
    TBrovanRow(const TBrovanRow&) = delete;
    TBrovanRow& operator=(const TBrovanRow&) = delete;

    void SetData();  // copies both buffers back into the query

    // The fallback handler: a column of the row, stored and read as it is; any other name
    // goes to the query.
    Field operator[](std::string_view cName);
    Value Get(std::string_view cName);
    Value Set(std::string_view cName, const Value& uValue);
    // A column as a C++ type, as TBrovanQry::Get<T> reads it (typed_read.cpp).
    template <class T>
    T Get(std::string_view cName) {
        return typed_read::get<T>(*this, cName);
    }
    // Whether the column holds NULL; false after reporting 9013 for a name that is no column.
    bool IsNull(std::string_view cName);

    // Writes the row back through its query (the query's Save); Undo puts back the values read.
    bool Save();
    void Undo(std::optional<std::string> xField = {});

    std::shared_ptr<TBrovanQry> oQuery;
    long long nRecno = 0;
    RowBuffer uRow;
    RowBuffer uOldRow;

    // row["subject"]: read or assign one field.
    class Field {
    public:
        // The field of that name of the row: assigned and read as the row's Set and Get do,
        // converted as Value's lenient reads convert.
        Field(TBrovanRow& row, std::string name) : row_(row), name_(std::move(name)) {}
        Field(const Field&) = delete;
        Field& operator=(const Field& other) { return *this = other.value(); }
        Field& operator=(const Value& v) {
            row_.Set(name_, v);
            return *this;
        }
        Value value() const { return row_.Get(name_); }
        operator Value() const { return value(); }
        operator std::string() const { return value().toText(); }
        operator Date() const { return value().toDate(); }
        operator double() const { return value().toDouble(); }
        operator long long() const { return value().toInt(); }
        operator int() const { return static_cast<int>(value().toInt()); }
        operator bool() const { return value().toBool(); }

    private:
        TBrovanRow& row_;
        std::string name_;
    };
};

}  // namespace brovan
