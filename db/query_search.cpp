/*
 * Finds rows of the stored result that hold given values, written as the server sends that
 * column's values. Each searched column's value becomes a SearchKey with its text, its direction
 * from the matching ORDER BY term (or lInverted), and, for text columns, a collation taken from
 * the order or from the column. Column collations are asked of the server once per result and
 * connection and kept in searchCache_. Find, Locate and Seek check their input, build the keys and
 * pass them to the MYFIND, MYLOCATE or MYSEEK2 binding over a row range.
 */
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "db/binding/collation.h"
#include "db/binding/mysql_binding.h"
#include "db/binding/searches.h"
#include "db/query.h"
#include "db/server.h"

namespace brovan {

// What searches learnt of a stored result: each text column's collation, asked of the
// server once.
struct SearchCache {
    // The result and connection the collations belong to, kept only to be compared by address; a
    // new result or connection drops every collation learnt.
    const void* result = nullptr;
    const void* connection = nullptr;
    std::vector<std::shared_ptr<const Collation>> collations;  // by column; null: not yet
};

namespace {

// One term of an ORDER BY: what it orders by, its direction and its collation if named.
struct OrderTerm {
    // The term lower-cased and without backticks, and, when it holds no parenthesis, without
    // anything up to its last dot; a position such as "2" stays as written.
    std::string expr;
    bool desc = false;
    std::string collate;
};

bool sameWord(std::string_view a, std::string_view b) {
    return sameIgnoringCase(a, b);
}

// Splits cOrder at commas outside parentheses and quotes, then peels a trailing ASC or DESC and a
// COLLATE name off each part and joins its remaining words with single spaces. For example,
// "`t`.`Name` COLLATE utf8mb4_bin DESC, 2" gives {name, descending, utf8mb4_bin} and {2,
// ascending, none}. An empty order still gives one term, whose expression is empty.
std::vector<OrderTerm> orderTerms(const std::string& cOrder) {
    std::vector<std::string> parts;
    std::string cur;
    int depth = 0;
    char quote = 0;
    for (char c : cOrder) {
        // Inside quotes every character is kept, commas and parentheses too, and only the same
        // quote character ends the quote.
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"' || c == '`') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == ',' && depth == 0) {
            parts.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    parts.push_back(cur);
    std::vector<OrderTerm> terms;
    for (const std::string& p : parts) {
        std::vector<std::string> words;
        size_t i = 0;
        while (i < p.size()) {
            while (i < p.size() && (p[i] == ' ' || p[i] == '\t' || p[i] == '\n')) ++i;
            size_t b = i;
            while (i < p.size() && p[i] != ' ' && p[i] != '\t' && p[i] != '\n') ++i;
            if (i > b) words.push_back(p.substr(b, i - b));
        }
        OrderTerm t;
        if (!words.empty() && (sameWord(words.back(), "desc") || sameWord(words.back(), "asc"))) {
            t.desc = sameWord(words.back(), "desc");
            words.pop_back();
        }
        if (words.size() >= 2 && sameWord(words[words.size() - 2], "collate")) {
            t.collate = words.back();
            words.resize(words.size() - 2);
        }
        for (const std::string& w : words) t.expr += (t.expr.empty() ? "" : " ") + w;
        // A column named plainly: without quotes or its table's name.
        std::string e;
        for (char c : t.expr)
            if (c != '`') e += c;
        // Qualifiers are dropped only outside calls: "lower(t.name)" keeps its dot and stays
        // whole.
        if (e.find('(') == std::string::npos)
            if (size_t dot = e.rfind('.'); dot != std::string::npos) e = e.substr(dot + 1);
        t.expr = lowerAscii(e);
        terms.push_back(std::move(t));
    }
    return terms;
}

// The term of the order that sorts column nPos (named or by position), if any.
const OrderTerm* termOf(const std::vector<OrderTerm>& terms, const std::string& name, int nPos) {
    for (const OrderTerm& t : terms)
        if (t.expr == name || t.expr == std::to_string(nPos)) return &t;
    return nullptr;
}

// A number written as the server writes one: whole, the digits it was read from, or the
// shortest text that reads back as the same double.
std::string numberText(const Number& n) {
    std::string text = n.toText();
    // A whole number keeps toText. Any other number keeps toText when strtod reads it back as the
    // same double; otherwise std::to_chars, given no format, writes the shortest text that
    // round-trips.
    if (n.isWhole()) return text;
    const double d = n.toDouble();
    if (!std::isfinite(d)) return text;
    if (std::strtod(text.c_str(), nullptr) == d) return text;
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

// The value as the server would send it in a column of that kind; nothing when no value
// can equal it (no value, NULL).
std::optional<std::string> keyText(const Value& v, char kind) {
    if (v.isNone() || v.isArray() || v.isMap()) return std::nullopt;
    // Numeric ('N') and logical ('L') columns take every value as a number: true and false become
    // 1 and 0, and text goes through Number::fromText and numberText.
    if (kind == 'N' || kind == 'L') {
        if (v.isNumber()) return numberText(v.number());
        if (v.isLogical()) return std::string(v.logical() ? "1" : "0");
        return numberText(Number::fromText(v.toText()));
    }
    // For other columns a number keeps its numeric text, and a non-empty date is written by toSql;
    // an empty date, like no value, matches nothing.
    if (v.isNumber()) return numberText(v.number());
    if (v.isDate()) {
        if (v.date().isEmpty()) return std::nullopt;
        return v.date().toSql();
    }
    return v.toText();
}

}  // namespace

std::optional<SearchKey> TBrovanQry::searchKey(int nPos, const Value& uValue) {
    const FieldDesc& f = aStructure[nPos - 1];
    auto text = keyText(uValue, f.kind);
    if (!text) return std::nullopt;
    SearchKey k;
    k.nCol = nPos;
    k.cText = std::move(*text);
    const auto terms = orderTerms(cOrder);
    const OrderTerm* term = termOf(terms, f.name, nPos);
    // Without an ORDER BY term for the column, the direction follows lInverted.
    k.lDesc = term ? term->desc : lInverted;
    const bool text_ = f.kind == 'C' || f.kind == 'M' || f.kind == 'T';
    if (!text_) return k;
    const ConnectionHandle& h = oServer->hMysql;
    // A COLLATE in the order decides how the rows were sorted, so it wins over the column's
    // collation and is not cached.
    if (term && !term->collate.empty()) {
        k.collation = Collation::named(h, term->collate);
        return k;
    }
    // After a new result or connection the cache is rebuilt with one empty slot per column, filled
    // on each column's first search.
    if (!searchCache_ || searchCache_->result != hResult.get() ||
        searchCache_->connection != h.get()) {
        searchCache_ = std::make_shared<SearchCache>();
        searchCache_->result = hResult.get();
        searchCache_->connection = h.get();
        searchCache_->collations.resize(static_cast<size_t>(nFCount));
    }
    auto& known = searchCache_->collations[static_cast<size_t>(nPos - 1)];
    if (!known) known = Collation::ofColumn(h, hResult, nPos);
    k.collation = known;
    return k;
}

long long TBrovanQry::searchColumns(int nWay, const ValueArray& aValues,
                                    const std::vector<std::string>& aFields,
                                    std::optional<long long> nStart, std::optional<long long> nEnd,
                                    bool lRefresh, bool lNoCase) {
    // Any unusable input returns 0, the same value that means no row was found: no rows, no
    // result, values and fields not paired one to one, or no fields.
    if (nRecCount == 0 || !hResult || aValues.size() != aFields.size() || aFields.empty()) return 0;
    std::vector<SearchKey> keys;
    for (size_t k = 0; k < aFields.size(); ++k) {
        int nPos = FieldPos(aFields[k]);
        if (nPos < 1) return 0;
        auto key = searchKey(nPos, aValues[k]);
        if (!key) return 0;  // NULL equals nothing
        keys.push_back(std::move(*key));
    }
    const long long first = nStart.value_or(1), last = nEnd.value_or(nRecCount);
    // nWay 0 searches with MYFIND and any other value with MYLOCATE; Find passes 0 and Locate
    // passes 1. Without bounds the rows 1 to nRecCount are searched.
    long long row = nWay == 0 ? MYFIND(hResult, keys, first, last, lNoCase)
                              : MYLOCATE(hResult, keys, first, last, lNoCase);
    if (row > 0 && lRefresh) GetRow(row);
    return row;
}

long long TBrovanQry::Find(const ValueArray& aValues, const std::vector<std::string>& aFields,
                           std::optional<long long> nStart, std::optional<long long> nEnd,
                           bool lRefresh, bool lNoCase) {
    return searchColumns(0, aValues, aFields, nStart, nEnd, lRefresh, lNoCase);
}

long long TBrovanQry::Locate(const ValueArray& aValues, const std::vector<std::string>& aFields,
                             std::optional<long long> nStart, std::optional<long long> nEnd,
                             bool lRefresh, bool lNoCase) {
    return searchColumns(1, aValues, aFields, nStart, nEnd, lRefresh, lNoCase);
}

long long TBrovanQry::Seek(const Value& uValue, std::string_view xField,
                           std::optional<long long> nStart, std::optional<long long> nEnd,
                           bool lNoCase, bool lRefresh) {
    if (nRecCount == 0 || !hResult) return 0;
    int nPos = FieldPos(xField);
    if (nPos < 1) return 0;
    auto key = searchKey(nPos, uValue);
    if (!key) return 0;
    // Seek searches one column with a single key; its lNoCase and lRefresh come in the reverse
    // order of Find's.
    long long row = MYSEEK2(hResult, *key, nStart.value_or(1), nEnd.value_or(nRecCount), lNoCase);
    if (row > 0 && lRefresh) GetRow(row);
    return row;
}

}  // namespace brovan
