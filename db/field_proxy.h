#pragma once

#include <string>
#include <string_view>

#include "core/date.h"
#include "db/brovan_export.h"
#include "db/value.h"

namespace brovan {

class TBrovanQry;

// qry["subject"]: reads and assigns a field of the current row by name under the rules of
// the query's fallback handler. It holds its own copy of the name; the query must outlive it.
class BROVAN_EXPORT FieldProxy {
public:
    // The field of that name of the query's current row.
    FieldProxy(TBrovanQry& qry, std::string_view name) : qry_(qry), name_(name) {}
    FieldProxy(const FieldProxy&) = delete;
    // row["a"] = row["b"] assigns the value of b to a.
    FieldProxy& operator=(const FieldProxy& other) { return *this = other.value(); }

    // The value as the query's Get gives it; assigning stores it as the query's Set does.
    Value value() const;
    FieldProxy& operator=(const Value& v);

    // The value converted as Value's lenient reads convert (NULL: 0, empty text, ...).
    operator Value() const { return value(); }
    operator std::string() const { return toText(); }
    operator Date() const { return toDate(); }
    operator double() const { return toDouble(); }
    operator long long() const { return toInt(); }
    operator int() const { return static_cast<int>(toInt()); }
    operator bool() const { return toBool(); }

    // Read without copying the buffer's value first: the walk over a result reads here
    // (the first three inline, in query.h).
    long long toInt() const;
    double toDouble() const;
    std::string toText() const;
    Date toDate() const;
    bool toBool() const;

private:
    TBrovanQry& qry_;
    std::string name_;
};

}  // namespace brovan
