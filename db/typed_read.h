#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/date.h"
#include "db/brovan_export.h"
#include "db/error_codes.h"

namespace brovan {

class TBrovanQry;
class TBrovanRow;

// Typed reads (Get<T>) report kNullReadError, kValueFitError, and kFieldGetError for a
// name that is no column, as Get does.

// Thrown by a typed read of a plain type (Get<long long>, Get<std::string>, ...) that has
// no value of that type to give: the column is NULL (9093), holds what the type cannot
// (9094), or does not exist (9013). The fault was reported through the server first.
class BROVAN_EXPORT FieldReadError : public std::runtime_error {
public:
    // The error of a read of that column, with the internal number reported.
    FieldReadError(int number, const std::string& column);
    int number;          // the internal error number reported
    std::string column;  // the name read
};

namespace typed_read {

// What a read found.
enum class Outcome { Value, Null, NoColumn, NoFit };

// One overload per type that Get<T> reads; each reports a missing column or a value
// that does not fit, and a NULL when lNullIsFault.
BROVAN_EXPORT Outcome read(TBrovanQry& q, std::string_view name, long long& out, bool lNullIsFault);
BROVAN_EXPORT Outcome read(TBrovanQry& q, std::string_view name, int& out, bool lNullIsFault);
BROVAN_EXPORT Outcome read(TBrovanQry& q, std::string_view name, unsigned long long& out,
                           bool lNullIsFault);
BROVAN_EXPORT Outcome read(TBrovanQry& q, std::string_view name, double& out, bool lNullIsFault);
BROVAN_EXPORT Outcome read(TBrovanQry& q, std::string_view name, std::string& out,
                           bool lNullIsFault);
BROVAN_EXPORT Outcome read(TBrovanQry& q, std::string_view name, Date& out, bool lNullIsFault);
BROVAN_EXPORT Outcome read(TBrovanQry& q, std::string_view name, bool& out, bool lNullIsFault);
BROVAN_EXPORT Outcome read(TBrovanRow& r, std::string_view name, long long& out, bool lNullIsFault);
BROVAN_EXPORT Outcome read(TBrovanRow& r, std::string_view name, int& out, bool lNullIsFault);
BROVAN_EXPORT Outcome read(TBrovanRow& r, std::string_view name, unsigned long long& out,
                           bool lNullIsFault);
BROVAN_EXPORT Outcome read(TBrovanRow& r, std::string_view name, double& out, bool lNullIsFault);
BROVAN_EXPORT Outcome read(TBrovanRow& r, std::string_view name, std::string& out,
                           bool lNullIsFault);
BROVAN_EXPORT Outcome read(TBrovanRow& r, std::string_view name, Date& out, bool lNullIsFault);
BROVAN_EXPORT Outcome read(TBrovanRow& r, std::string_view name, bool& out, bool lNullIsFault);

// The internal number a failed plain read reports and throws.
BROVAN_EXPORT int faultNumber(Outcome outcome);

template <class T>
struct As {
    using type = T;
    static constexpr bool optional = false;
};
template <class T>
struct As<std::optional<T>> {
    using type = T;
    static constexpr bool optional = true;
};

// Get<T> of a query or a row: the optional form gives no value for NULL (and, after the
// report, for a missing column or a value that does not fit); the plain form throws
// FieldReadError for each of them.
template <class T, class Source>
T get(Source& source, std::string_view name) {
    typename As<T>::type value{};
    Outcome outcome = read(source, name, value, !As<T>::optional);
    if constexpr (As<T>::optional) {
        if (outcome != Outcome::Value) return std::nullopt;
        return value;
    } else {
        if (outcome != Outcome::Value)
            throw FieldReadError(faultNumber(outcome), std::string(name));
        return value;
    }
}

}  // namespace typed_read
}  // namespace brovan
