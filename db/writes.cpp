#include <algorithm>

#include "db/binding/mysql_binding.h"
#include "db/builders.h"
#include "db/internal/generated_columns.h"
#include "db/internal/text_util.h"
#include "db/internal/write_arguments.h"
#include "db/literals.h"
#include "db/server.h"
#include "db/switches.h"

namespace brovan {

namespace {

bool blank(const std::string& s) {
    return s.find_first_not_of(' ') == std::string::npos;
}

std::string trimmedLower(const std::string& s) {
    return lowerAscii(std::string(text::trimSpaces(s)));
}

// Names and values of a map, in its (ascending) order, less the generated columns.
std::pair<std::vector<std::string>, ValueArray> splitMap(
    const ValueMap& hValues, const std::vector<std::string>& generated) {
    std::pair<std::vector<std::string>, ValueArray> out;
    for (const auto& [name, value] : hValues) {
        if (isGenerated(generated, trimmedLower(name))) continue;
        out.first.push_back(name);
        out.second.push_back(value);
    }
    return out;
}

// The generated columns of the table a map is written to: the server computes them and
// refuses values for them. Asked once per table (the calendar writes one row per action).
// Nothing after a reported failure; none to look for when the map or the name is empty
// (the write reports that).
std::optional<std::vector<std::string>> generatedOf(TBrovanSrv& srv, const std::string& cTable,
                                                    const ValueMap& hValues) {
    if (hValues.empty() || blank(cTable)) return std::vector<std::string>{};
    return rememberedGeneratedColumns(srv, sqlTableName(cTable));
}

// Whether the column's kind can change how this value is written: a text that trimming or
// the empty-text rule would alter, or that holds bytes a binary column must get as they are.
bool needsColumnKind(const Value& v) {
    if (!v.isText()) return false;
    const std::string& t = v.text();
    if (t.empty() || t.front() == ' ' || t.back() == ' ') return true;
    return std::any_of(t.begin(), t.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == 0; });
}

// The literal of a value for an INSERT: bytes into binary columns and long texts as they
// are, anything else as the value's own kind writes it.
std::string insertLiteral(const FieldDesc* col, const Value& v, const ConnectionHandle& h) {
    if (col && v.isText() && (col->binary || col->kind == 'M')) return columnLiteral(*col, v, h);
    return CLIPVALUE2SQL(v, std::nullopt, true, false, h);
}

}  // namespace

bool WriteArgumentsFit(TBrovanSrv& srv, std::string_view cTable, std::size_t nColumns,
                       std::size_t nValues, bool lEitherEmpty) {
    int fault = 0;
    if (lEitherEmpty ? nColumns == 0 || nValues == 0 : nColumns == 0 && nValues == 0)
        fault = kEmptyValuesError;
    else if (cTable.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos)
        fault = kEmptyTableError;
    else if (nColumns != nValues)
        fault = kColumnsValuesError;
    if (fault == 0) return true;
    srv.nInternalError = fault;
    srv.CheckError();
    return false;
}

bool TBrovanSrv::Insert(const std::string& cTable, const std::vector<std::string>& aColumns,
                        const ValueArray& aValues, const std::string& cOnDuplicate) {
    bool multi = !aValues.empty() && aValues[0].isArray();
    // Of several rows, the first one's values are counted.
    size_t values = multi ? aValues[0].array().size() : aValues.size();
    if (!WriteArgumentsFit(*this, cTable, aColumns.size(), aValues.empty() ? 0 : values))
        return false;
    // The columns' kinds are asked only when a value can depend on them.
    bool kinds = false;
    for (const Value& v : aValues) {
        if (multi && v.isArray())
            kinds = kinds || std::any_of(v.array().begin(), v.array().end(), needsColumnKind);
        else
            kinds = kinds || needsColumnKind(v);
    }
    if (!kinds)
        return SqlQuery(BUILDINSERT(cTable, aColumns, aValues, false, multi, cOnDuplicate, hMysql));
    std::vector<FieldDesc> structure = TableStructure(cTable);
    if (structure.empty() && structureLost_) return false;  // reported
    std::vector<const FieldDesc*> cols;
    for (const std::string& c : aColumns) {
        std::string wanted = trimmedLower(c);
        auto col = std::find_if(structure.begin(), structure.end(),
                                [&](const FieldDesc& f) { return trimmedLower(f.name) == wanted; });
        cols.push_back(col == structure.end() ? nullptr : &*col);
    }
    auto rowText = [&](const ValueArray& row) {
        std::string out;
        for (size_t i = 0; i < row.size(); ++i)
            out +=
                (i ? "," : "") + insertLiteral(i < cols.size() ? cols[i] : nullptr, row[i], hMysql);
        return out;
    };
    std::string sql = "INSERT INTO " + sqlTableName(cTable) + " (";
    for (size_t i = 0; i < aColumns.size(); ++i) sql += (i ? "," : " ") + sqlName(aColumns[i]);
    sql += ") VALUES";
    if (!multi) {
        sql += " ( " + rowText(aValues) + ")";
    } else {
        for (size_t r = 0; r < aValues.size(); ++r)
            sql += std::string(r ? "," : "") + "(" + rowText(aValues[r].array()) + ")";
    }
    if (!cOnDuplicate.empty()) sql += " ON DUPLICATE KEY UPDATE " + cOnDuplicate;
    return SqlQuery(sql);
}

bool TBrovanSrv::hInsert(const std::string& cTable, const ValueMap& hValues,
                         const std::string& cOnDuplicate) {
    auto generated = generatedOf(*this, cTable, hValues);
    if (!generated) return false;
    auto [columns, values] = splitMap(hValues, *generated);
    if (Insert(cTable, columns, values, cOnDuplicate)) return true;
    forgetGeneratedColumns(*this, sqlTableName(cTable));  // the table may have changed
    return false;
}

bool TBrovanSrv::Update(const std::string& cTable, const std::vector<std::string>& aColumns,
                        const ValueArray& aValuesIn, const std::string& cWhere) {
    // With one column, a one-element list is that column's increment, not a wrapped list.
    const ValueArray aValues = aColumns.size() == 1 ? aValuesIn : CHECKARRAY(aValuesIn);
    // Checked before the table is asked for: a fault of the arguments sends nothing.
    if (!WriteArgumentsFit(*this, cTable, aColumns.size(), aValues.size(), true)) return false;
    std::vector<FieldDesc> structure = TableStructure(cTable);
    if (structure.empty() && structureLost_) return false;  // reported: not a column fault
    std::string sql = "UPDATE " + sqlTableName(cTable) + " SET ";
    for (size_t i = 0; i < aColumns.size(); ++i) {
        const std::string name = sqlName(aColumns[i]);
        std::string wanted = trimmedLower(aColumns[i]);
        auto col = std::find_if(structure.begin(), structure.end(),
                                [&](const FieldDesc& f) { return trimmedLower(f.name) == wanted; });
        if (col == structure.end()) {
            nInternalError = kFieldNameError;
            CheckError();
            return false;
        }
        bool increment = aValues[i].isArray() && aValues[i].array().size() == 1;
        const Value& value = increment ? aValues[i].array()[0] : aValues[i];
        // A column of no known kind takes the literal of the value itself.
        std::optional<char> kind;
        if (col->kind != 'U') kind = col->kind;
        // A TINYINT or BIT read as logical still holds numbers: a number given for it is
        // written as that number, only a logical as 1 or 0.
        if (kind == 'L' && value.isNumber()) kind = 'N';
        // Bytes are written as they are, never trimmed.
        std::string literal = col->binary ? columnLiteral(*col, value, hMysql)
                                          : CLIPVALUE2SQL(value, kind, true, false, hMysql);
        if (!increment)
            sql += name + " = " + literal + ",";
        else if (col->kind == 'M')
            sql += name + " = CONCAT(" + name + ", " + literal + "),";
        else
            sql += name + " = " + name + " + " + literal + ",";
    }
    sql.pop_back();
    if (!cWhere.empty()) sql += " WHERE " + cWhere;
    return SqlQuery(sql);
}

bool TBrovanSrv::hUpdate(const std::string& cTable, const ValueMap& hValues,
                         const std::string& cWhere) {
    auto generated = generatedOf(*this, cTable, hValues);
    if (!generated) return false;
    auto [columns, values] = splitMap(hValues, *generated);
    if (Update(cTable, columns, values, cWhere)) return true;
    forgetGeneratedColumns(*this, sqlTableName(cTable));
    return false;
}

std::vector<FieldDesc> TBrovanSrv::TableStructure(const std::string& cTable) {
    lError = false;
    structureLost_ = false;
    ResultHandle fields;
    // A read: when the connection dies under it, it is asked once more on a new one; a node
    // that is not ready refuses it unread, and it goes to the next one.
    for (int attempt = 0, moves = 0; !fields; ++attempt) {
        if (!readyToSend("SHOW COLUMNS FROM " + cTable)) {
            structureLost_ = true;
            return {};
        }
        fields = MYSQLLISTFIELDS(hMysql, cTable);
        if (fields) break;
        unsigned n = hMysql ? MYSQLGETERRNO(hMysql) : 0;
        bool lost = n == kServerGoneError || n == kServerLostError;
        if (lost && attempt == 0 && lReConnect && !connecting_ && !inTransaction_) {
            ReConnect();  // reports when it fails
            if (connected()) continue;
            structureLost_ = true;
            return {};
        }
        if (n == kNodeNotReadyError && !inTransaction_ && ++moves < static_cast<int>(hostCount_) &&
            lReConnect && !connecting_) {
            failingOver_ = true;
            ReConnect();  // reports when it fails
            if (connected()) continue;
            structureLost_ = true;
            return {};
        }
        // Reported here: the caller adds no column fault of its own.
        structureLost_ = true;
        CheckError();
        leaveRefusingNode();
        return {};
    }
    noteExchange();
    std::vector<FieldDesc> structure =
        MYSQLRESULTSTRUCTURE(fields, B_SETCASESENSITIVE(), B_LOGICALVALUE());
    fields.reset();
    if (structure.empty()) {
        CheckError();
        structureLost_ = lError;
    }
    return structure;
}

}  // namespace brovan
