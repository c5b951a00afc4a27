#include <string>
#include <vector>

#include "db/literals.h"
#include "db/query.h"
#include "db/value.h"

namespace brovan {

namespace {

const char* const kKeywords[] = {"SELECT", "WHERE", "GROUP", "HAVING", "LIMIT",
                                 "ORDER",  "FROM",  "DESC",  "ASC"};

std::string upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool isKeyword(const std::string& word) {
    std::string u = upper(word);
    for (const char* k : kKeywords)
        if (u == k) return true;
    return false;
}

std::vector<std::string> splitAt(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(sep, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

std::string after(const std::string& clause, size_t prefix) {
    return prefix >= clause.size() ? std::string() : trimmed(clause.substr(prefix));
}

}  // namespace

// Recovers the clauses of a SELECT text: keywords are recognised as whole blank-separated
// words, and the first clause of each kind wins (SELECT always replaces).
void TBrovanQry::BuildDatas(std::optional<std::string> text) {
    const std::string sql = text.value_or(cQuery);
    std::vector<std::string> clauses;
    bool started = false;
    for (const std::string& word : splitAt(sql, ' ')) {
        if (isKeyword(word)) {
            clauses.push_back(word);
            started = true;
        } else if (started) {
            clauses.back() += " " + word;
        }
    }
    bool orderSetHere = false;  // DESC and ASC belong to an ORDER BY of this text
    for (const std::string& clause : clauses) {
        size_t blank = clause.find(' ');
        std::string keyword = upper(clause.substr(0, blank));
        if (keyword == "SELECT") {
            aColumns = splitAt(after(clause, 7), ',');
        } else if (keyword == "WHERE") {
            if (cWhere.empty()) cWhere = after(clause, 6);
        } else if (keyword == "GROUP") {
            if (cGroup.empty()) cGroup = after(clause, 9);
        } else if (keyword == "HAVING") {
            if (cHaving.empty()) cHaving = after(clause, 7);
        } else if (keyword == "LIMIT") {
            if (cLimit.empty()) {
                cLimit = after(clause, 6);
                if (!lPagination && Number::fromText(cLimit).toDouble() <= 1) cLimit.clear();
            }
        } else if (keyword == "ORDER") {
            if (cOrder.empty()) {
                cOrder = after(clause, 9);
                orderSetHere = true;
            }
        } else if (keyword == "FROM") {
            if (aTables.empty()) aTables = splitAt(after(clause, 5), ',');
        } else if (keyword == "DESC" || keyword == "ASC") {
            if (!lPagination && !cOrder.empty() && orderSetHere) cOrder += " " + keyword;
        }
    }
}

}  // namespace brovan
