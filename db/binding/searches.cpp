#include "db/binding/searches.h"

#include <mysql.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace brovan {

namespace {

// One row of the result, fetched through the result's own seek.
class Rows {
public:
    explicit Rows(const ResultHandle& h) : h_(h), res_(h->get()) {
        rows_ = static_cast<long long>(mysql_num_rows(res_));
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
        lengths_ = mysql_fetch_lengths(res_);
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
    unsigned long* lengths_ = nullptr;
};

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

int compareText(std::string_view a, std::string_view b, bool noCase) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(noCase ? lower(a[i]) : a[i]);
        unsigned char y = static_cast<unsigned char>(noCase ? lower(b[i]) : b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The value's first length-of-text characters against the text.
int comparePrefix(std::string_view value, std::string_view text, bool noCase) {
    return compareText(value.substr(0, std::min(value.size(), text.size())), text, noCase);
}

bool numericType(int type) {
    return (type >= 0 && type <= 9) || type == 13 || type == 246;
}

long double number(std::string_view text) {
    std::string s(text);
    return std::strtold(s.c_str(), nullptr);
}

// The 0-based bounds of nFirst..nLast within the result; empty when they leave no row.
bool bounds(long long rows, long long nFirst, long long nLast, long long& lo, long long& hi) {
    lo = std::max(1LL, nFirst) - 1;
    hi = std::min(rows, nLast);  // one past the last
    return lo < hi;
}

// The first row in lo..hi-1 for which cmp (row against the key) is not below 0, then
// whether it equals: a binary search over rows sorted by cmp.
template <class Compare>
long long lowerBound(Rows& rows, long long lo, long long hi, Compare cmp) {
    long long end = hi;
    while (lo < hi) {
        long long mid = lo + (hi - lo) / 2;
        if (rows.at(mid) && cmp() < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo < end && rows.at(lo) && cmp() == 0) return lo + 1;
    return 0;
}

bool validColumns(const Rows& rows, const std::vector<int>& cols, size_t texts) {
    if (cols.empty() || cols.size() != texts) return false;
    for (int c : cols)
        if (c < 1 || static_cast<unsigned>(c) > rows.columns()) return false;
    return true;
}

}  // namespace

long long MYSEEK2(const ResultHandle& hRes, int nCol, const std::string& cText, long long nFirst,
                  long long nLast, bool lNoCase, bool lDesc) {
    if (!hRes) return 0;
    Rows rows(hRes);
    long long lo, hi;
    if (nCol < 1 || static_cast<unsigned>(nCol) > rows.columns() ||
        !bounds(rows.count(), nFirst, nLast, lo, hi))
        return 0;
    const int col = nCol - 1;
    const bool numeric = numericType(rows.type(col));
    const long double key = numeric ? number(cText) : 0;
    // The row's value against the key; an empty or NULL value is the smallest.
    auto cmp = [&]() -> int {
        int c;
        std::string_view v = rows.value(col);
        if (rows.isNull(col) || v.empty()) {
            c = cText.empty() && !rows.isNull(col) ? 0 : -1;
        } else if (numeric) {
            long double x = number(v);
            c = x < key ? -1 : (x > key ? 1 : 0);
        } else {
            c = lNoCase ? comparePrefix(v, cText, true) : compareText(v, cText, false);
        }
        return lDesc ? -c : c;
    };
    return lowerBound(rows, lo, hi, cmp);
}

long long MYLOCATE(const ResultHandle& hRes, const std::vector<int>& aCols,
                   const std::vector<std::string>& aTexts, long long nFirst, long long nLast,
                   bool lNoCase) {
    if (!hRes) return 0;
    Rows rows(hRes);
    long long lo, hi;
    if (!validColumns(rows, aCols, aTexts.size()) || !bounds(rows.count(), nFirst, nLast, lo, hi))
        return 0;
    auto cmp = [&]() -> int {
        for (size_t k = 0; k < aCols.size(); ++k) {
            int col = aCols[k] - 1;
            if (rows.isNull(col)) return -1;
            int c = comparePrefix(rows.value(col), aTexts[k], lNoCase);
            if (c != 0) return c;
        }
        return 0;
    };
    return lowerBound(rows, lo, hi, cmp);
}

long long MYFIND(const ResultHandle& hRes, const std::vector<int>& aCols,
                 const std::vector<std::string>& aTexts, long long nFirst, long long nLast,
                 bool lNoCase) {
    if (!hRes) return 0;
    Rows rows(hRes);
    long long lo, hi;
    if (!validColumns(rows, aCols, aTexts.size()) || !bounds(rows.count(), nFirst, nLast, lo, hi))
        return 0;
    for (long long n = lo; n < hi; ++n) {
        if (!rows.at(n)) return 0;  // after the first, each seek is to the row next anyway
        bool match = true;
        for (size_t k = 0; k < aCols.size() && match; ++k) {
            int col = aCols[k] - 1;
            if (rows.isNull(col)) continue;
            match = comparePrefix(rows.value(col), aTexts[k], lNoCase) == 0;
        }
        if (match) return n + 1;
    }
    return 0;
}

}  // namespace brovan
