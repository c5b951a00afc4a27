// Table metadata, database and table lists, privileges.
#include <algorithm>

#include "db/binding/mysql_binding.h"
#include "db/builders.h"
#include "db/internal/admin_text.h"
#include "db/internal/text_util.h"
#include "db/literals.h"
#include "db/query.h"
#include "db/server.h"
#include "db/switches.h"

namespace brovan {

using namespace admin;

// CheckError runs after every listing, so a failed call sets the server's error state and an empty
// list comes back.
std::vector<std::string> TBrovanSrv::ListDBs(const std::string& cWild) {
    std::vector<std::string> names = MYSQLLISTDBS(hMysql, cWild);
    CheckError();
    return names;
}

std::vector<std::string> TBrovanSrv::ListTables(const std::string& cWild) {
    std::vector<std::string> names = MYSQLLISTTBLS(hMysql, cWild);
    CheckError();
    return names;
}

// Builds a map from each lowercased column name to the column's default, converted to its kind,
// ready to fill a new record. It gives std::nullopt when the table is missing or its structure
// cannot be read.
std::optional<ValueMap> TBrovanSrv::TableInitValues(const std::string& cTable) {
    if (!TableExist(cTable)) {
        nInternalError = kNoTableError;
        CheckError();
        return std::nullopt;
    }
    std::vector<FieldDesc> structure = TableStructure(B_LOWERCASE(cTable));
    if (structure.empty()) return std::nullopt;  // reported
    ValueMap values;
    for (const FieldDesc& f : structure) {
        Value v;
        switch (f.kind) {
            case 'M':
                v = Value::memo(f.def);
                break;
            case 'C': {
                size_t width = 0;
                // The width is the larger of length and maxLength, divided by charMaxLen (at least
                // 1) and capped at 65535. Example: length 30 with charMaxLen 3 pads the default
                // "ab" to 10 characters.
                if (B_SETPADRIGHT())
                    width = std::min<size_t>(
                        std::max(f.length, f.maxLength) / std::max(1u, f.charMaxLen), 65535);
                std::string text = f.def;
                if (text.size() < width) text.append(width - text.size(), ' ');
                v = Value(std::move(text));
                break;
            }
            case 'N':
                v = Value(Number::fromText(f.def));
                break;
            case 'L':
                // A logical default is true only when its text is exactly "1".
                v = Value(f.def == "1");
                break;
            case 'D':
                v = Value(SQLDATE2CLIP(f.def));
                break;
            // A column of any other kind keeps a default-constructed Value.
            default:
                break;
        }
        values[lowerAscii(f.name)] = std::move(v);
    }
    return values;
}

bool TBrovanSrv::IsAutoIncrement(const std::string& cField, const std::string& cTable) {
    // Table and field names are lowercased, so the listing can hold at most the one field asked
    // for.
    ResultHandle fields = MYSQLLISTFIELDS(hMysql, B_LOWERCASE(cTable), B_LOWERCASE(cField));
    if (!fields) {
        CheckError();
        return false;
    }
    std::vector<FieldDesc> structure = MYSQLRESULTSTRUCTURE(fields, false, false);
    constexpr unsigned kAutoIncrementFlag = 512;
    // Bit 512 of the field flags marks auto-increment; an empty listing counts as false.
    return !structure.empty() && (structure[0].flags & kAutoIncrementFlag) != 0;
}

// Reads the table's next auto_increment value from information_schema by switching the session to
// that database and back. It gives 0 for a blank name, no selected database, a failed switch, a
// failed query or a missing row.
long long TBrovanSrv::GetAutoIncrement(const std::string& cTable) {
    if (text::trimSpaces(cTable).empty()) return 0;
    const std::string database = cDBName;
    if (database.empty()) {
        nInternalError = kBackupNoDatabaseError;
        CheckError();
        return 0;
    }
    if (!SelectDB("information_schema")) {
        SelectDB(database);  // a refused change leaves none selected
        return 0;
    }
    auto q = Query(
        "SELECT auto_increment FROM tables WHERE table_schema = " + textLiteral(database, hMysql) +
        " AND table_name = " + textLiteral(cTable, hMysql));
    long long next = q && q->RecCount() > 0 ? q->FieldGet(1).toInt() : 0;
    // The original database is selected again before the result is released, whether the query
    // worked or not.
    SelectDB(database);
    if (q) q->End();
    return next;
}

// Finds the highest value of cField by sorting descending with LIMIT 1. It gives uDefault when a
// name is blank, the query fails or the table has no rows.
Value TBrovanSrv::LastDownData(const std::string& cTable, const std::string& cField,
                               const Value& uDefault) {
    if (text::trimSpaces(cTable).empty() || text::trimSpaces(cField).empty()) return uDefault;
    auto q = Query("SELECT " + lowerName(cField) + " FROM " + sqlTableName(cTable) + " ORDER BY " +
                   sqlName(cField) + " DESC LIMIT 1");
    if (!q) return uDefault;
    Value last = q->RecCount() > 0 ? q->FieldGet(1) : uDefault;
    q->End();
    return last;
}

// Column 2 of SHOW PRIVILEGES is the context and column 1 the name. nContext 1 keeps contexts that
// mention ADMIN, 3 those that mention TABLE, 4 keeps all, and any other value keeps those that do
// not mention SERVER. Names come back trimmed and uppercased.
std::vector<std::string> TBrovanSrv::GetPrivileges(int nContext) {
    std::vector<std::string> names;
    auto q = Query("SHOW PRIVILEGES");
    if (!q) return names;
    for (q->GoTop(); !q->Eof(); q->Skip()) {
        std::string context = text::upperLocale(q->FieldGet(2).toText());
        bool wanted = false;
        switch (nContext) {
            case 1:
                wanted = context.find("ADMIN") != std::string::npos;
                break;
            case 3:
                wanted = context.find("TABLE") != std::string::npos;
                break;
            case 4:
                wanted = true;
                break;
            default:
                wanted = context.find("SERVER") == std::string::npos;
                break;
        }
        if (wanted) names.push_back(text::upperLocale(text::trimSpaces(q->FieldGet(1).toText())));
    }
    q->End();
    return names;
}

}  // namespace brovan
