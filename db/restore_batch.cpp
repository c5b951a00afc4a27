#include "db/restore_batch.h"

namespace brovan {

namespace {

// Past a name between backquotes (a doubled backquote inside it) at `at`; npos when there
// is none.
size_t skipQuotedName(std::string_view s, size_t at) {
    if (at >= s.size() || s[at] != '`') return std::string_view::npos;
    for (size_t i = at + 1; i < s.size(); ++i) {
        if (s[i] != '`') continue;
        if (i + 1 < s.size() && s[i + 1] == '`') {
            ++i;
            continue;
        }
        return i + 1;
    }
    return std::string_view::npos;
}

// Past a quoted text (backslash escapes, doubled quotes) at `at`; npos when it is not ended.
size_t skipText(std::string_view s, size_t at) {
    const char quote = s[at];
    for (size_t i = at + 1; i < s.size(); ++i) {
        if (s[i] == '\\') {
            ++i;
        } else if (s[i] == quote) {
            if (i + 1 < s.size() && s[i + 1] == quote) {
                ++i;
                continue;
            }
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// Whether the text is nothing but rows: "(...)" separated by ",", with the brackets inside
// them balanced outside quoted texts.
bool onlyRows(std::string_view s) {
    size_t i = 0;
    while (true) {
        if (i >= s.size() || s[i] != '(') return false;
        int depth = 0;
        for (; i < s.size(); ++i) {
            char c = s[i];
            if (c == '\'' || c == '"' || c == '`') {
                i = skipText(s, i);
                if (i == std::string_view::npos) return false;
                --i;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                break;
            }
        }
        if (i >= s.size()) return false;
        ++i;  // past the row's ")"
        if (i == s.size()) return true;
        if (s[i] != ',') return false;
        ++i;
    }
}

}  // namespace

std::optional<InsertParts> splitInsert(std::string_view sql) {
    constexpr std::string_view kInsert = "INSERT INTO ";
    constexpr std::string_view kValues = ") VALUES ";
    if (sql.substr(0, kInsert.size()) != kInsert) return std::nullopt;
    size_t at = skipQuotedName(sql, kInsert.size());
    if (at == std::string_view::npos || sql.substr(at, 2) != " (") return std::nullopt;
    at += 2;
    while (true) {
        at = skipQuotedName(sql, at);
        if (at == std::string_view::npos || at >= sql.size()) return std::nullopt;
        if (sql[at] == ',') {
            ++at;
            continue;
        }
        break;
    }
    if (sql.substr(at, kValues.size()) != kValues) return std::nullopt;
    at += kValues.size();
    std::string_view rows = sql.substr(at);
    if (!onlyRows(rows)) return std::nullopt;
    return InsertParts{sql.substr(0, at), rows};
}

}  // namespace brovan
