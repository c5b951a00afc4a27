/*
 * Turns a multi-row INSERT statement into input for a bulk load. splitInsert checks the
 * statement's exact shape and cuts it into an InsertParts (prefix, rows, target, column count).
 * appendLoadRows rewrites those rows as tab-separated, newline-ended lines in a buffer.
 * loadStatement builds the LOAD DATA LOCAL INFILE statement that reads such lines into the same
 * table and columns. Both later steps work from what splitInsert returns.
 */
#include "db/internal/restore_batch.h"

#include <string>

namespace brovan {

namespace {

// Past a name between backquotes (a doubled backquote inside it) at `at`; npos when there
// is none.
size_t skipQuotedName(std::string_view s, size_t at) {
    // Only a name that starts exactly at `at` counts; a doubled backquote is part of the name, not
    // its end.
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
    // The caller must pass an `at` inside `s` that holds the opening quote; that character also
    // serves as the closing one.
    const char quote = s[at];
    for (size_t i = at + 1; i < s.size(); ++i) {
        if (s[i] == '\\') {
            // The byte after a backslash is skipped unread, so an escaped quote never ends the
            // text.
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
        // Each row must begin right at `i`, so a space or a trailing comma makes the whole text
        // fail.
        if (i >= s.size() || s[i] != '(') return false;
        int depth = 0;
        for (; i < s.size(); ++i) {
            char c = s[i];
            if (c == '\'' || c == '"' || c == '`') {
                i = skipText(s, i);
                if (i == std::string_view::npos) return false;
                // Steps back onto the closing quote so the loop's ++i lands just past it.
                --i;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                break;
            }
        }
        // A row whose brackets never balance runs off the end.
        if (i >= s.size()) return false;
        ++i;  // past the row's ")"
        if (i == s.size()) return true;
        if (s[i] != ',') return false;
        ++i;
    }
}

}  // namespace

// It accepts only the exact form "INSERT INTO `t` (`a`,`b`) VALUES (1,'x'),(2,'y')", with column
// names joined by bare commas. That example gives columns 2, target "`t` (`a`,`b`)", rows
// "(1,'x'),(2,'y')" and a prefix through "VALUES ".
std::optional<InsertParts> splitInsert(std::string_view sql) {
    constexpr std::string_view kInsert = "INSERT INTO ";
    constexpr std::string_view kValues = ") VALUES ";
    if (sql.substr(0, kInsert.size()) != kInsert) return std::nullopt;
    size_t at = skipQuotedName(sql, kInsert.size());
    if (at == std::string_view::npos || sql.substr(at, 2) != " (") return std::nullopt;
    at += 2;
    size_t columns = 0;
    while (true) {
        at = skipQuotedName(sql, at);
        // A name at the very end leaves no room for the closing ")", so it fails here as well.
        if (at == std::string_view::npos || at >= sql.size()) return std::nullopt;
        ++columns;
        if (sql[at] == ',') {
            ++at;
            continue;
        }
        break;
    }
    if (sql.substr(at, kValues.size()) != kValues) return std::nullopt;
    // `at` is on the ")" of the column list, so +1 keeps that bracket inside target.
    const std::string_view target = sql.substr(kInsert.size(), at + 1 - kInsert.size());
    at += kValues.size();
    std::string_view rows = sql.substr(at);
    if (!onlyRows(rows)) return std::nullopt;
    return InsertParts{sql.substr(0, at), rows, target, columns};
}

namespace {

// A byte of a value as the bulk load's file holds it.
void putLoadByte(std::string& out, char c) {
    switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\0':
            out += "\\0";
            break;
        default:
            out += c;
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A bare number as the server prints one: [-]digits[.digits][e[+-]digits]. Past it, or npos.
size_t skipNumber(std::string_view s, size_t at) {
    size_t i = at;
    // A lone "-" fails because digits stay zero. ".5" and "5." both pass, since digits on either
    // side of the point are counted together.
    if (i < s.size() && s[i] == '-') ++i;
    size_t digits = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        for (; i < s.size() && isDigit(s[i]); ++i) ++digits;
    }
    if (digits == 0) return std::string_view::npos;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t exponent = 0;
        for (; i < s.size() && isDigit(s[i]); ++i) ++exponent;
        if (exponent == 0) return std::string_view::npos;
    }
    return i;
}

// One value at `at` written to `out`; past it, or npos when it is no value Backup writes.
size_t putLoadValue(std::string_view s, size_t at, std::string& out) {
    // "NULL" is matched as a prefix only; anything following it is rejected by the caller's check
    // for "," or ")".
    if (s.substr(at, 4) == "NULL") {
        out += "\\N";
        return at + 4;
    }
    if (s[at] == '\'') {
        for (size_t i = at + 1; i < s.size(); ++i) {
            char c = s[i];
            if (c == '\'') {
                // A doubled quote stands for one quote, and a quote byte needs no escaping in the
                // load file.
                if (i + 1 < s.size() && s[i + 1] == '\'') {
                    out += '\'';
                    ++i;
                    continue;
                }
                return i + 1;
            }
            if (c != '\\') {
                putLoadByte(out, c);
                continue;
            }
            // Each escape is decoded to its byte, then re-escaped by putLoadByte for the load
            // format. For example, \n becomes a newline byte, which is written back out as \n.
            if (++i >= s.size()) return std::string_view::npos;
            // The escapes the connector writes, read as the server reads them; any other
            // (\% and \_ keep their backslash) is left to the INSERT.
            switch (s[i]) {
                case '0':
                    putLoadByte(out, '\0');
                    break;
                case 'n':
                    putLoadByte(out, '\n');
                    break;
                case 'r':
                    putLoadByte(out, '\r');
                    break;
                case 't':
                    putLoadByte(out, '\t');
                    break;
                case 'b':
                    putLoadByte(out, '\b');
                    break;
                case 'Z':
                    putLoadByte(out, '\x1a');
                    break;
                case '\\':
                case '\'':
                case '"':
                    putLoadByte(out, s[i]);
                    break;
                default:
                    return std::string_view::npos;
            }
        }
        return std::string_view::npos;
    }
    if ((s[at] == 'X' || s[at] == 'x') && at + 1 < s.size() && s[at + 1] == '\'') {
        size_t i = at + 2;
        // Digits are read in pairs. An odd count such as X'abc' fails because its last digit is
        // paired with the closing quote. X'' yields an empty value.
        for (; i + 1 < s.size() && s[i] != '\''; i += 2) {
            int high = hexDigit(s[i]), low = hexDigit(s[i + 1]);
            if (high < 0 || low < 0) return std::string_view::npos;
            putLoadByte(out, static_cast<char>(high * 16 + low));
        }
        return i < s.size() && s[i] == '\'' ? i + 1 : std::string_view::npos;
    }
    size_t end = skipNumber(s, at);
    // Numbers are copied unchanged.
    if (end != std::string_view::npos) out.append(s.substr(at, end - at));
    return end;
}

}  // namespace

// On any failure, `out` is cut back to its old size and nRows is left unchanged. On success, nRows
// grows by the number of rows written.
bool appendLoadRows(std::string_view rows, size_t nColumns, std::string& out, long long& nRows) {
    const size_t before = out.size();
    long long counted = 0;
    auto fail = [&] {
        out.resize(before);
        return false;
    };
    size_t at = 0;
    while (at < rows.size()) {
        if (rows[at] != '(' || nColumns == 0) return fail();
        ++at;
        for (size_t column = 0; column < nColumns; ++column) {
            if (column) out += '\t';
            if (at >= rows.size()) return fail();
            at = putLoadValue(rows, at, out);
            // A npos from putLoadValue also fails here, because npos is never below rows.size().
            if (at >= rows.size() || rows[at] != (column + 1 < nColumns ? ',' : ')')) return fail();
            ++at;
        }
        out += '\n';
        ++counted;
        if (at == rows.size()) break;
        // A trailing comma with no row after it fails.
        if (rows[at] != ',' || at + 1 == rows.size()) return fail();
        ++at;
    }
    // Empty input counts as a failure.
    if (counted == 0) return fail();
    nRows += counted;
    return true;
}

std::string loadStatement(const InsertParts& parts, std::string_view cFile,
                          std::string_view cCharset) {
    // target is "`t` (`a`,`b`)". The table name "`t`" goes after INTO TABLE, and the column list
    // "(`a`,`b`)" goes last, after the format clauses.
    const size_t list = parts.target.find(" (");
    std::string sql = "LOAD DATA LOCAL INFILE '";
    sql += cFile;
    sql += "' INTO TABLE ";
    sql += parts.target.substr(0, list);
    sql += " CHARACTER SET ";
    sql += cCharset;
    sql += " FIELDS TERMINATED BY '\\t' ESCAPED BY '\\\\' LINES TERMINATED BY '\\n' ";
    sql += parts.target.substr(list + 1);
    return sql;
}

}  // namespace brovan
