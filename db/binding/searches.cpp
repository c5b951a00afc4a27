#include "db/binding/searches.h"

#include <mysql.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "db/binding/field_desc.h"

namespace brovan {

namespace {

// One row of the result, fetched through the result's own seek.
class Rows {
public:
    explicit Rows(const ResultHandle& h) : h_(h), res_(h->get()) {
        rows_ = static_cast<long long>(h->numRows());
        columns_ = mysql_num_fields(res_);
    }

    long long count() const { return rows_; }
    unsigned columns() const { return columns_; }
    int type(int col) const {
        return mysql_fetch_field_direct(res_, static_cast<unsigned>(col))->type;
    }

    // Row n (from 0); false when there is none.
    bool at(long long n) {
        h_->seek(static_cast<unsigned long long>(n));
        row_ = h_->fetch();
        if (!row_) return false;
        lengths_ = h_->lengths();
        return true;
    }
    bool isNull(int col) const { return row_[col] == nullptr; }
    std::string_view value(int col) const {
        return row_[col] ? std::string_view(row_[col], lengths_[col]) : std::string_view();
    }

private:
    const ResultHandle& h_;
    MYSQL_RES* res_;
    long long rows_ = 0;
    unsigned columns_ = 0;
    MYSQL_ROW row_ = nullptr;
    const unsigned long* lengths_ = nullptr;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A number written plainly (sign, digits, a point, digits), without its leading and
// trailing zeros, so that two compare digit by digit whatever their size.
struct Decimal {
    bool negative = false;
    std::string_view whole, fraction;
};

bool plainDecimal(std::string_view s, Decimal& d) {
    size_t i = 0;
    d.negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) d.negative = s[i++] == '-';
    size_t w = i;
    while (i < s.size() && isDigit(s[i])) ++i;
    d.whole = s.substr(w, i - w);
    d.fraction = {};
    if (i < s.size() && s[i] == '.') {
        size_t f = ++i;
        while (i < s.size() && isDigit(s[i])) ++i;
        d.fraction = s.substr(f, i - f);
    }
    if (i != s.size() || (d.whole.empty() && d.fraction.empty())) return false;
    while (!d.whole.empty() && d.whole.front() == '0') d.whole.remove_prefix(1);
    while (!d.fraction.empty() && d.fraction.back() == '0') d.fraction.remove_suffix(1);
    if (d.whole.empty() && d.fraction.empty()) d.negative = false;  // -0 is 0
    return true;
}

int compareDecimal(const Decimal& a, const Decimal& b) {
    if (a.negative != b.negative) return a.negative ? -1 : 1;
    int c = 0;
    if (a.whole.size() != b.whole.size())
        c = a.whole.size() < b.whole.size() ? -1 : 1;
    else if (int w = a.whole.compare(b.whole))
        c = w < 0 ? -1 : 1;
    else if (int f = a.fraction.compare(b.fraction))
        c = f < 0 ? -1 : 1;  // no trailing zeros: the longer of two alike is the greater
    return a.negative ? -c : c;
}

// A date, a date and time or a time as one point: {days part, microseconds of the day}.
using Instant = std::array<long long, 2>;

// Digits at s[i..], at most max of them; nothing when there is none.
std::optional<long long> digits(std::string_view s, size_t& i, size_t max = 18) {
    size_t b = i;
    long long v = 0;
    while (i < s.size() && isDigit(s[i]) && i - b < max) v = v * 10 + (s[i++] - '0');
    if (i == b) return std::nullopt;
    return v;
}

// "HH:MM[:SS[.ffffff]]" from s[i] to the end, as microseconds.
std::optional<long long> clock(std::string_view s, size_t i) {
    auto h = digits(s, i);
    if (!h || i >= s.size() || s[i] != ':') return std::nullopt;
    ++i;
    auto m = digits(s, i, 2);
    if (!m) return std::nullopt;
    long long sec = 0, micro = 0;
    if (i < s.size() && s[i] == ':') {
        ++i;
        auto sv = digits(s, i, 2);
        if (!sv) return std::nullopt;
        sec = *sv;
        if (i < s.size() && s[i] == '.') {
            size_t f = ++i;
            auto fv = digits(s, i, 6);
            if (!fv) return std::nullopt;
            micro = *fv;
            for (size_t n = i - f; n < 6; ++n) micro *= 10;
            while (i < s.size() && isDigit(s[i])) ++i;  // beyond microseconds
        }
    }
    if (i != s.size()) return std::nullopt;
    return ((*h * 60 + *m) * 60 + sec) * 1000000 + micro;
}

// "YYYY-MM-DD[ HH:MM:SS[.ffffff]]" (also with T between).
std::optional<Instant> dateTime(std::string_view s) {
    size_t i = 0;
    auto y = digits(s, i, 4);
    if (!y || i >= s.size() || s[i] != '-') return std::nullopt;
    ++i;
    auto m = digits(s, i, 2);
    if (!m || i >= s.size() || s[i] != '-') return std::nullopt;
    ++i;
    auto d = digits(s, i, 2);
    if (!d) return std::nullopt;
    Instant t{(*y * 100 + *m) * 100 + *d, 0};
    if (i == s.size()) return t;
    if (s[i] != ' ' && s[i] != 'T') return std::nullopt;
    auto c = clock(s, i + 1);
    if (!c) return std::nullopt;
    t[1] = *c;
    return t;
}

// "[-][D ]HHH:MM[:SS[.ffffff]]".
std::optional<Instant> timeOfDay(std::string_view s) {
    bool negative = !s.empty() && s.front() == '-';
    if (negative) s.remove_prefix(1);
    long long days = 0;
    if (size_t sp = s.find(' '); sp != std::string_view::npos) {
        size_t i = 0;
        auto d = digits(s.substr(0, sp), i);
        if (!d || i != sp) return std::nullopt;
        days = *d;
        s.remove_prefix(sp + 1);
    }
    auto c = clock(s, 0);
    if (!c) return std::nullopt;
    long long us = *c + days * 86400LL * 1000000;
    return Instant{0, negative ? -us : us};
}

enum class Sort { Number, Bit, DateTime, Time, Text };

Sort sortOf(int type) {
    if (numericType(type)) return Sort::Number;
    switch (type) {
        case kBitType:
            return Sort::Bit;
        case 7:
        case 10:
        case 12:
        case 14:
            return Sort::DateTime;
        case 11:
            return Sort::Time;
        default:
            return Sort::Text;
    }
}

// A key made ready for many comparisons.
class Column {
public:
    Column(const SearchKey& k, const Rows& rows)
        : col_(k.nCol - 1),
          desc_(k.lDesc),
          sort_(sortOf(rows.type(k.nCol - 1))),
          text_(k.cText),
          collation_(k.collation ? k.collation : Collation::bytes()) {
        switch (sort_) {
            case Sort::Number:
            case Sort::Bit:
                plain_ = plainDecimal(text_, decimal_);
                number_ = std::strtold(text_.c_str(), nullptr);
                valid_ = plain_ || !text_.empty();
                break;
            case Sort::DateTime:
                if (auto t = dateTime(text_))
                    instant_ = *t;
                else
                    valid_ = false;
                break;
            case Sort::Time:
                if (auto t = timeOfDay(text_))
                    instant_ = *t;
                else
                    valid_ = false;
                break;
            case Sort::Text:
                chars_ = collation_->length(text_);
                break;
        }
    }

    int col() const { return col_; }
    bool desc() const { return desc_; }
    bool valid() const { return valid_; }

    // The value against the key: below, at or above 0. prefix: a text counts by its first
    // length-of-key characters.
    int compare(std::string_view v, bool prefix, bool noCase) const {
        switch (sort_) {
            case Sort::Number:
                return compareNumber(v);
            case Sort::Bit:
                return compareNumber(std::to_string(bitValue(v)));
            case Sort::DateTime: {
                auto t = dateTime(v);
                if (!t) return -1;
                return *t < instant_ ? -1 : (*t == instant_ ? 0 : 1);
            }
            case Sort::Time: {
                auto t = timeOfDay(v);
                if (!t) return -1;
                return *t < instant_ ? -1 : (*t == instant_ ? 0 : 1);
            }
            case Sort::Text:
                return collation_->compare(v, text_, prefix ? chars_ : Collation::kAll, noCase);
        }
        return 0;
    }

private:
    int compareNumber(std::string_view v) const {
        Decimal d;
        if (plain_ && plainDecimal(v, d)) return compareDecimal(d, decimal_);
        long double x = std::strtold(std::string(v).c_str(), nullptr);
        return x < number_ ? -1 : (x > number_ ? 1 : 0);
    }

    int col_;
    bool desc_;
    Sort sort_;
    std::string text_;
    std::shared_ptr<const Collation> collation_;
    bool valid_ = true;
    bool plain_ = false;
    Decimal decimal_;
    long double number_ = 0;
    Instant instant_{};
    size_t chars_ = 0;
};

// The 0-based bounds of nFirst..nLast within the result; empty when they leave no row.
bool bounds(long long rows, long long nFirst, long long nLast, long long& lo, long long& hi) {
    lo = std::max(1LL, nFirst) - 1;
    hi = std::min(rows, nLast);  // one past the last
    return lo < hi;
}

// The columns of the keys, each ready; nothing when a column is not in the result or a key
// cannot equal any value of its column.
std::optional<std::vector<Column>> columns(const Rows& rows, const std::vector<SearchKey>& keys) {
    if (keys.empty()) return std::nullopt;
    std::vector<Column> out;
    out.reserve(keys.size());
    for (const SearchKey& k : keys) {
        if (k.nCol < 1 || static_cast<unsigned>(k.nCol) > rows.columns()) return std::nullopt;
        out.emplace_back(k, rows);
        if (!out.back().valid()) return std::nullopt;
    }
    return out;
}

// The current row against the keys in the order of the rows: below 0 while it comes
// before a matching row. NULL comes first on an ascending column and last on a descending
// one.
int order(const Rows& rows, const std::vector<Column>& cols, bool prefix, bool noCase) {
    for (const Column& c : cols) {
        int r = rows.isNull(c.col()) ? -1 : c.compare(rows.value(c.col()), prefix, noCase);
        if (c.desc()) r = -r;
        if (r != 0) return r;
    }
    return 0;
}

// Whether the current row matches every key; NULL matches nothing.
bool matches(const Rows& rows, const std::vector<Column>& cols, bool prefix, bool noCase) {
    for (const Column& c : cols)
        if (rows.isNull(c.col()) || c.compare(rows.value(c.col()), prefix, noCase) != 0)
            return false;
    return true;
}

// The first row in lo..hi-1 not before the key in the rows' order, when it matches.
long long lowerBound(Rows& rows, long long lo, long long hi, const std::vector<Column>& cols,
                     bool prefix, bool noCase) {
    const long long end = hi;
    while (lo < hi) {
        long long mid = lo + (hi - lo) / 2;
        if (rows.at(mid) && order(rows, cols, prefix, noCase) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < end && rows.at(lo) && matches(rows, cols, prefix, noCase)) return lo + 1;
    return 0;
}

}  // namespace

long long MYSEEK2(const ResultHandle& hRes, const SearchKey& key, long long nFirst, long long nLast,
                  bool lNoCase) {
    if (!hRes) return 0;
    Rows rows(hRes);
    long long lo, hi;
    if (!bounds(rows.count(), nFirst, nLast, lo, hi)) return 0;
    auto cols = columns(rows, {key});
    if (!cols) return 0;
    return lowerBound(rows, lo, hi, *cols, lNoCase, lNoCase);
}

long long MYLOCATE(const ResultHandle& hRes, const std::vector<SearchKey>& aKeys, long long nFirst,
                   long long nLast, bool lNoCase) {
    if (!hRes) return 0;
    Rows rows(hRes);
    long long lo, hi;
    if (!bounds(rows.count(), nFirst, nLast, lo, hi)) return 0;
    auto cols = columns(rows, aKeys);
    if (!cols) return 0;
    return lowerBound(rows, lo, hi, *cols, true, lNoCase);
}

long long MYFIND(const ResultHandle& hRes, const std::vector<SearchKey>& aKeys, long long nFirst,
                 long long nLast, bool lNoCase) {
    if (!hRes) return 0;
    Rows rows(hRes);
    long long lo, hi;
    if (!bounds(rows.count(), nFirst, nLast, lo, hi)) return 0;
    auto cols = columns(rows, aKeys);
    if (!cols) return 0;
    for (long long n = lo; n < hi; ++n) {
        if (!rows.at(n)) return 0;  // after the first, each seek is to the row next anyway
        if (matches(rows, *cols, true, lNoCase)) return n + 1;
    }
    return 0;
}

}  // namespace brovan
