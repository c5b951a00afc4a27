#pragma once

#include <cstring>
#include <string>
#include <string_view>

#include "core/date.h"
#include "db/value.h"

namespace brovan {

class TBrovanQry;

// qry["subject"]: reads and assigns a field of the current row by name under the rules of
// the query's fallback handler. It holds its own copy of the name; the query must outlive it.
class FieldProxy {
public:
    // The field of that name of the query's current row.
    FieldProxy(TBrovanQry& qry, std::string name)
        : qry_(qry), size_(kLong), long_(std::move(name)) {}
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

    // Read without copying the buffer's value first: the walk over a result reads here.
    long long toInt() const;
    double toDouble() const;
    std::string toText() const;
    Date toDate() const;
    bool toBool() const;

private:
    friend class TBrovanQry;
    struct Copied {};
    // A short name is copied into the proxy itself: a walk makes one proxy per field read.
    FieldProxy(TBrovanQry& qry, std::string_view name, Copied) : qry_(qry) {
        const char* p = name.data();
        const size_t n = name.size();
        if (n > sizeof short_) {
            long_.assign(p, n);
            size_ = kLong;
            return;
        }
        // Two fixed-size copies that overlap where the name is shorter than both.
        if (n >= 8) {
            std::memcpy(short_, p, 8);
            std::memcpy(short_ + n - 8, p + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(short_, p, 4);
            std::memcpy(short_ + n - 4, p + n - 4, 4);
        } else if (n > 0) {
            short_[0] = p[0];
            short_[n / 2] = p[n / 2];
            short_[n - 1] = p[n - 1];
        }
        size_ = static_cast<unsigned char>(n);
    }
    std::string_view name() const {
        return size_ == kLong ? std::string_view(long_) : std::string_view(short_, size_);
    }

    static constexpr unsigned char kLong = 255;  // the name is in long_
    TBrovanQry& qry_;
    char short_[16];
    unsigned char size_ = 0;
    std::string long_;
};

}  // namespace brovan
