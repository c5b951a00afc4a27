#include "db/binding/searches.h"
#include "db/literals.h"
#include "db/query.h"

namespace brovan {

namespace {

// The text a search compares a column's values with: the value as the server would send
// it for a column of that kind (texts unescaped; an empty value searches for the empty
// text).
std::string searchText(const Value& v, char kind) {
    auto trimmed = [](const std::string& s) {
        size_t b = s.find_first_not_of(' ');
        return b == std::string::npos ? std::string()
                                      : s.substr(b, s.find_last_not_of(' ') - b + 1);
    };
    switch (kind) {
        case 'C':
            return trimmed(v.toText());
        case 'M':
            return v.toText();
        case 'T':
            if (v.isText()) return trimmed(v.text());
            [[fallthrough]];
        default: {
            std::string text = CLIPVALUE2SQL(v, kind, false);
            return text == "NULL" ? std::string() : text;
        }
    }
}

using ColumnSearch = long long (*)(const ResultHandle&, const std::vector<int>&,
                                   const std::vector<std::string>&, long long, long long, bool);

// Find and Locate: the columns and texts of the search, then the row found (made current
// when asked).
long long searchColumns(TBrovanQry& q, ColumnSearch search, const ValueArray& aValues,
                        const std::vector<std::string>& aFields, std::optional<long long> nStart,
                        std::optional<long long> nEnd, bool lRefresh, bool lNoCase) {
    if (q.nRecCount == 0 || !q.hResult || aValues.size() != aFields.size()) return 0;
    std::vector<int> cols;
    std::vector<std::string> texts;
    for (size_t k = 0; k < aFields.size(); ++k) {
        int nPos = q.FieldPos(aFields[k]);
        if (nPos < 1) return 0;
        cols.push_back(nPos);
        texts.push_back(searchText(aValues[k], q.aStructure[nPos - 1].kind));
    }
    long long row =
        search(q.hResult, cols, texts, nStart.value_or(1), nEnd.value_or(q.nRecCount), lNoCase);
    if (row > 0 && lRefresh) q.GetRow(row);
    return row;
}

}  // namespace

long long TBrovanQry::Find(const ValueArray& aValues, const std::vector<std::string>& aFields,
                           std::optional<long long> nStart, std::optional<long long> nEnd,
                           bool lRefresh, bool lNoCase) {
    return searchColumns(*this, MYFIND, aValues, aFields, nStart, nEnd, lRefresh, lNoCase);
}

long long TBrovanQry::Locate(const ValueArray& aValues, const std::vector<std::string>& aFields,
                             std::optional<long long> nStart, std::optional<long long> nEnd,
                             bool lRefresh, bool lNoCase) {
    return searchColumns(*this, MYLOCATE, aValues, aFields, nStart, nEnd, lRefresh, lNoCase);
}

long long TBrovanQry::Seek(const Value& uValue, std::string_view xField,
                           std::optional<long long> nStart, std::optional<long long> nEnd,
                           bool lNoCase, bool lRefresh) {
    if (nRecCount == 0 || !hResult) return 0;
    int nPos = FieldPos(xField);
    if (nPos < 1) return 0;
    char kind = aStructure[nPos - 1].kind;
    if (kind == 'D') return 0;  // dates are not searched
    Value value = uValue;
    if (kind == 'N' && !value.isNumber()) value = Number::fromText(value.toText());
    long long row = MYSEEK2(hResult, nPos, searchText(value, kind), nStart.value_or(1),
                            nEnd.value_or(nRecCount), lNoCase, lInverted);
    if (row > 0 && lRefresh) GetRow(row);
    return row;
}

}  // namespace brovan
