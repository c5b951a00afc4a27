#pragma once

#include <string>
#include <string_view>

#include "core/date.h"
#include "db/value.h"

class TBrovanQry;

// qry["subject"]: reads and assigns a field of the current row by name under the rules of
// the query's fallback handler. A temporary: use it within the expression that made it.
class FieldProxy {
public:
    FieldProxy(TBrovanQry& qry, std::string_view name) : qry_(qry), name_(name) {}
    FieldProxy(const FieldProxy&) = delete;
    FieldProxy& operator=(const FieldProxy&) = delete;

    Value value() const;
    FieldProxy& operator=(const Value& v);

    operator Value() const { return value(); }
    operator std::string() const { return value().toText(); }
    operator Date() const { return value().toDate(); }
    operator double() const { return value().toDouble(); }
    operator long long() const { return value().toInt(); }
    operator int() const { return static_cast<int>(value().toInt()); }
    operator bool() const { return value().toBool(); }

    long long toInt() const { return value().toInt(); }
    double toDouble() const { return value().toDouble(); }
    std::string toText() const { return value().toText(); }
    Date toDate() const { return value().toDate(); }
    bool toBool() const { return value().toBool(); }

private:
    TBrovanQry& qry_;
    std::string_view name_;
};
