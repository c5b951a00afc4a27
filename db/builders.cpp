/*
 * Builds SQL text from parts: SELECT statements from column, table and clause strings, quoted
 * column and table names, INSERT statements from rows of values, and checks plus NOT NULL text for
 * CreateTable field definitions. Names go through plainName, which decides whether sqlName must
 * backquote them. sqlTableName and BUILDINSERT reuse sqlName, and rowLiterals turns each INSERT
 * row into literals. Every function here only builds or checks text and keeps no state.
 */
#include "db/builders.h"

#include "db/error_codes.h"
#include "db/internal/text_util.h"
#include "db/literals.h"
#include "db/switches.h"

namespace brovan {

std::string BUILDQUERY(const std::vector<std::string>& aColumns,
                       const std::vector<std::string>& aTables, const std::string& cWhere,
                       const std::string& cGroup, const std::string& cHaving,
                       const std::string& cOrder, const std::string& cLimit, bool lWithRollUp) {
    // When the column list yields an empty string the statement selects *, and an empty table list
    // leaves out FROM.
    std::string columns = SQLSTRINGFROMARRAY(aColumns);
    std::string sql = "SELECT " + (columns.empty() ? std::string("*") : columns);
    std::string tables = SQLSTRINGFROMARRAY(aTables);
    if (!tables.empty()) sql += " FROM " + tables;
    if (!cWhere.empty()) sql += " WHERE " + cWhere;
    if (!cGroup.empty()) {
        sql += " GROUP BY " + cGroup;
        // WITH ROLLUP is written only after a GROUP BY, so lWithRollUp without cGroup adds
        // nothing.
        if (lWithRollUp) sql += " WITH ROLLUP";
    }
    if (!cHaving.empty()) sql += " HAVING " + cHaving;
    if (!cOrder.empty()) sql += " ORDER BY " + cOrder;
    if (!cLimit.empty()) sql += " LIMIT " + cLimit;
    return sql;
}

namespace {

// True when every byte is an ASCII letter, digit, '_', '$' or a byte of 0x80 and above, and at
// least one is not a digit: "a1" passes, while "123" and "" do not.
bool plainName(std::string_view name) {
    if (name.empty()) return false;
    bool digitsOnly = true;
    for (unsigned char c : name) {
        bool word =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c >= 0x80;
        if (!word && !(c >= '0' && c <= '9')) return false;
        if (word) digitsOnly = false;
    }
    return !digitsOnly;
}

}  // namespace

std::string sqlName(std::string_view cName) {
    std::string_view name = text::trimSpaces(cName);
    if (plainName(name)) return std::string(name);
    // Backquotes inside the name are doubled, so a`b becomes `a``b`. It is the trimmed name that
    // gets quoted.
    std::string out = "`";
    for (char c : name) {
        if (c == '`') out += '`';
        out += c;
    }
    return out + "`";
}

std::string sqlTableName(std::string_view cTable) {
    std::string table = B_LOWERCASE(cTable);
    size_t dot = table.find('.');
    // "database.table" when both parts are plain; any other name is one name.
    if (dot != std::string::npos && table.find('.', dot + 1) == std::string::npos &&
        plainName(text::trimSpaces(std::string_view(table).substr(0, dot))) &&
        plainName(text::trimSpaces(std::string_view(table).substr(dot + 1))))
        return table;
    // Two or more dots, or a part that is not plain, quote the whole lowered name as one name:
    // "a.b.c" becomes `a.b.c`.
    return sqlName(table);
}

namespace {

// The literals of one row joined with ",". Texts are escaped once, by CLIPVALUE2SQL;
// lNoEscape takes texts that the caller has escaped already.
std::string rowLiterals(const ValueArray& row, bool lNoEscape, const ConnectionHandle& h) {
    std::string out;
    for (size_t i = 0; i < row.size(); ++i) {
        if (i) out += ",";
        const Value& v = row[i];
        if (lNoEscape && v.isText()) {
            const std::string& text = v.text();
            const std::string_view kept = text::trimSpaces(text);
            // Kind 'M' texts keep their blanks and are never written as NULL. Other texts are
            // trimmed, and one that is blank becomes NULL.
            if (v.Kind() == 'M')
                out += "'" + text + "'";
            else if (kept.empty())
                out += "NULL";
            else
                out += "'" + std::string(kept) + "'";
        } else {
            out += CLIPVALUE2SQL(v, std::nullopt, true, false, h);
        }
    }
    return out;
}

}  // namespace

std::string BUILDINSERT(const std::string& cTable, const std::vector<std::string>& aColumns,
                        const ValueArray& aValues, bool lNoEscape, bool lMulti,
                        const std::string& cOnDuplicate, const ConnectionHandle& h) {
    std::string columns;
    for (size_t i = 0; i < aColumns.size(); ++i) {
        if (i) columns += ",";
        columns += sqlName(aColumns[i]);
    }
    std::string sql = "INSERT INTO " + sqlTableName(cTable) + " ( " + columns + ") VALUES";
    if (!lMulti) {
        sql += " ( " + rowLiterals(aValues, lNoEscape, h) + ")";
    } else {
        for (size_t r = 0; r < aValues.size(); ++r) {
            if (r) sql += ",";
            // With lMulti each entry of aValues must itself hold one row's values as an array.
            sql += "(" + rowLiterals(aValues[r].array(), lNoEscape, h) + ")";
        }
    }
    if (!cOnDuplicate.empty()) sql += " ON DUPLICATE KEY UPDATE " + cOnDuplicate;
    return sql;
}

std::optional<int> VERIFYSTRUCTURE(const std::vector<ValueArray>& aStruct) {
    for (const ValueArray& field : aStruct) {
        if (field.size() < 6) return kStructureSizeError;
        // The fifth entry, the not-null flag, may be absent (none) or logical. The first failing
        // field decides the error, and an empty list passes.
        if (!field[4].isNone() && !field[4].isLogical()) return kNotNullValueError;
    }
    return std::nullopt;
}

std::string FNOTNULL(const ValueArray& aField, const std::string& cPrimaryKey,
                     const std::string& cAutoIncrement) {
    bool notNull = aField.size() > 4 && aField[4].isLogical() && aField[4].logical();
    std::string name = aField.empty() ? std::string() : B_LOWERCASE(aField[0].toText());
    // The name is lower-cased before comparing, but the keys are compared as given, so they match
    // only when passed in lower case. An empty name never matches.
    if (notNull || (!name.empty() && (name == cPrimaryKey || name == cAutoIncrement)))
        return " NOT NULL ";
    return {};
}

}  // namespace brovan
