// Databases, tables, indexes, foreign keys and engines.
#include "db/builders.h"
#include "db/internal/admin_text.h"
#include "db/internal/text_util.h"
#include "db/literals.h"
#include "db/query.h"
#include "db/server.h"
#include "db/switches.h"

namespace brovan {

using namespace admin;

// The database name is lowercased and quoted. The character set and collation are added as quoted
// names, each only when it is given.
bool TBrovanSrv::DBCreate(const std::string& cDB, bool lIfNotExists, const std::string& cCharSet,
                          const std::string& cCollate) {
    std::string sql = "CREATE DATABASE";
    if (lIfNotExists) sql += " IF NOT EXISTS";
    sql += " " + lowerName(cDB);
    if (!cCharSet.empty()) sql += " CHARACTER SET " + sqlName(cCharSet);
    if (!cCollate.empty()) sql += " COLLATE  " + sqlName(cCollate);
    return SqlQuery(sql);
}

bool TBrovanSrv::DeleteDB(const std::string& cDB, bool lIfExists) {
    std::string sql = "DROP DATABASE ";
    // With the flag set, the blanks around IF EXISTS are doubled, which the server accepts.
    if (lIfExists) sql += " IF EXISTS ";
    return SqlQuery(sql + lowerName(cDB));
}

namespace {

// The name as a pattern that matches only itself: "_" and "%" are wildcards otherwise, so
// that a_b would be found by the name axb.
std::string exactPattern(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '_' || c == '%' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

// A database exists when the listing for its escaped, lowercased name is not empty. An empty name
// is never looked up, and a failed listing, reported by ListDBs, counts as absent.
bool TBrovanSrv::DBExist(const std::string& cDB) {
    std::string name = B_LOWERCASE(cDB);
    return !name.empty() && !ListDBs(exactPattern(name)).empty();
}

bool TBrovanSrv::TableExist(const std::string& cTable) {
    std::string name = B_LOWERCASE(cTable);
    return !name.empty() && !ListTables(exactPattern(name)).empty();
}

namespace {

std::string number(const Value& v) {
    return std::to_string(v.toInt());
}

// The column type of a field definition, and whether it takes a default.
std::string columnType(const ValueArray& f, bool autoIncrement, bool& takesDefault) {
    std::string letter = text::upperLocale(text::trimSpaces(f[1].toText()));
    long long len = f[2].toInt();
    long long dec = f[3].toInt();
    takesDefault = true;
    switch (letter.empty() ? ' ' : letter[0]) {
        case 'M':
            takesDefault = false;
            return "text";
        case 'N':
            if (dec == 0 && len <= 18) {
                if (autoIncrement || (len > 6 && len <= 9)) return "int(" + number(len) + ")";
                if (len <= 4) return "smallint(" + number(len) + ")";
                if (len <= 6) return "mediumint(" + number(len) + ")";
                return "bigint(" + number(len) + ")";
            }
            return "decimal(" + number(len) + "," + number(dec) + ")";
        case 'D':
            return "date ";
        case 'L':
            return "tinyint (1)";
        case 'B':
            return "mediumblob ";
        case 'I':
            return "mediumint ";
        case 'T':
            return "timestamp(" + number(len) + ")";
        default:
            return "char(" + number(len) + ")";
    }
}

// The caller passes name already lowercased, so only the field side is lowercased here.
bool amongFields(const std::vector<ValueArray>& aStruct, const std::string& name) {
    for (const ValueArray& f : aStruct)
        if (B_LOWERCASE(f[0].toText()) == name) return true;
    return false;
}

}  // namespace

// Each definition row gives the name in f[0], the type in f[1..3] and the default in f[5]; the
// whole row goes to FNOTNULL. With lVerify, VERIFYSTRUCTURE runs first, and then the primary,
// unique and auto-increment names must each match a field. Only the first of these that fails is
// reported.
bool TBrovanSrv::CreateTable(const std::string& cTable, const std::vector<ValueArray>& aStruct,
                             const std::string& cPrimaryKey, const std::string& cUniqueKey,
                             const std::string& cAutoIncrement, const std::string& cOptions,
                             bool lIfNotExists, bool lVerify) {
    const std::string primary = B_LOWERCASE(cPrimaryKey);
    const std::string unique = B_LOWERCASE(cUniqueKey);
    const std::string autoInc = B_LOWERCASE(cAutoIncrement);
    const std::string options = B_LOWERCASE(cOptions);
    if (lVerify && !aStruct.empty()) {
        if (auto fault = VERIFYSTRUCTURE(aStruct)) {
            CheckError(*fault);
            return false;
        }
        int fault = 0;
        if (!primary.empty() && !amongFields(aStruct, primary))
            fault = kPrimaryKeyError;
        else if (!unique.empty() && !amongFields(aStruct, unique))
            fault = kUniqueKeyError;
        else if (!autoInc.empty() && !amongFields(aStruct, autoInc))
            fault = kAutoIncrementError;
        if (fault) {
            nInternalError = fault;
            CheckError();
            return false;
        }
    }
    // This check holds whether or not lVerify is set.
    for (const ValueArray& f : aStruct) {
        if (f.size() < 6) {
            // Unverified definitions too short to read are refused rather than read past.
            CheckError(kStructureSizeError);
            return false;
        }
    }
    std::string sql = "CREATE TABLE ";
    if (lIfNotExists) sql += " IF NOT EXISTS ";
    // With no definitions there is no column list, and the statement is the table name followed by
    // the options.
    sql += sqlTableName(cTable) + (aStruct.empty() ? " " : " (");
    for (const ValueArray& f : aStruct) {
        std::string name = f[0].toText();
        bool isAuto = !autoInc.empty() && B_LOWERCASE(name) == autoInc;
        bool takesDefault = true;
        sql += sqlName(name) + " " + columnType(f, isAuto, takesDefault);
        sql += FNOTNULL(f, primary, autoInc);
        // An auto-increment column gets no DEFAULT clause, and neither does a memo column.
        if (isAuto)
            sql += " auto_increment";
        else if (takesDefault && !f[5].isNone())
            // An empty text is the default '' (NULL would be refused by a NOT NULL column).
            sql += " DEFAULT " + CLIPVALUE2SQL(f[5], std::nullopt, true, f[5].isText(), hMysql);
        sql += ",";
    }
    // Each key clause ends in a comma, like each column; the comma after the last item is dropped
    // below, just before the list is closed.
    if (!primary.empty()) sql += " PRIMARY KEY (" + sqlName(primary) + "),";
    if (!unique.empty()) sql += " UNIQUE " + sqlName(unique) + " (" + sqlName(unique) + "),";
    if (!aStruct.empty()) {
        sql.pop_back();
        sql += ")";
    }
    // The lowercased options are appended right after the closing parenthesis, with nothing
    // between them.
    sql += options + ";";
    return SqlQuery(sql);
}

bool TBrovanSrv::DeleteTables(const std::vector<std::string>& aTables, bool lIfExists) {
    std::string sql = "DROP TABLE ";
    if (lIfExists) sql += " IF EXISTS ";
    // All tables are dropped by one statement, their names joined by tableList.
    return SqlQuery(sql + tableList(aTables));
}

bool TBrovanSrv::CreateIndex(const std::string& cName, const std::string& cTable,
                             const ValueArray& aFields, int nType, int nAlgorithm) {
    static const char* const kTypes[] = {"INDEX ", "UNIQUE ", "FULLTEXT ", "SPATIAL ",
                                         "PRIMARY KEY "};
    static const char* const kAlgorithms[] = {"", "BTREE", "HASH", "RTREE"};
    std::string sql = "ALTER TABLE " + sqlTableName(cTable) + " ADD ";
    // Any nType outside kIndex..kPrimaryKey falls back to a plain INDEX.
    sql += kTypes[nType >= kIndex && nType <= kPrimaryKey ? nType : kIndex];
    sql += lowerName(cName) + " (";
    for (size_t i = 0; i < aFields.size(); ++i) {
        if (i) sql += ",";
        const Value& f = aFields[i];
        sql += sqlName(elementName(f));
        // A field is a name or an array. When it is an array, a second element of kAscending or
        // kDescending adds ASC or DESC; any other value adds no order.
        if (f.isArray() && f.array().size() > 1) {
            long long order = f.array()[1].toInt();
            if (order == kAscending) sql += " ASC";
            if (order == kDescending) sql += " DESC";
        }
    }
    sql += ") ";
    // The index type goes after the column list as USING <type>, which the server takes
    // for every kind of index that has one.
    if (nAlgorithm >= kBtree && nAlgorithm <= kRtree)
        sql += std::string("USING ") + kAlgorithms[nAlgorithm];
    return SqlQuery(sql);
}

bool TBrovanSrv::DeleteIndex(const std::string& cName, const std::string& cTable, bool lPrimary) {
    // The primary key's index is named PRIMARY, a reserved word: only quoted is it a name.
    std::string sql = "DROP INDEX";
    sql += lPrimary ? " `PRIMARY`" : " " + sqlName(cName);
    return SqlQuery(sql + " ON " + sqlTableName(cTable));
}

namespace {

// Any value other than restrict, cascade or set null gives NO ACTION.
const char* action(int n) {
    switch (n) {
        case TBrovanSrv::kRestrict:
            return "RESTRICT";
        case TBrovanSrv::kCascade:
            return "CASCADE";
        case TBrovanSrv::kSetNull:
            return "SET NULL";
        default:
            return "NO ACTION";
    }
}

// Each element is a column name, or an array whose first element is the name.
std::string columnList(const ValueArray& aColumns) {
    std::string out;
    for (size_t i = 0; i < aColumns.size(); ++i) {
        if (i) out += ",";
        out += sqlName(elementName(aColumns[i]));
    }
    return out;
}

}  // namespace

bool TBrovanSrv::CreateForeign(const std::string& cName, const std::string& cTable,
                               const ValueArray& aColumns, const std::string& cRefTable,
                               const ValueArray& aRefColumns, bool lOnDelete, int nOnDelete,
                               bool lOnUpdate, int nOnUpdate) {
    // Both tables must report InnoDB, in any letter case. If either does not, the method gives
    // false without sending a statement or reporting an error.
    if (text::upperLocale(GetEngine(cTable)) != "INNODB" ||
        text::upperLocale(GetEngine(cRefTable)) != "INNODB")
        return false;
    std::string sql = "ALTER TABLE " + sqlTableName(cTable) + " ADD ";
    // The constraint name is optional; a blank one leaves the server to name the constraint.
    if (!text::trimSpaces(cName).empty()) sql += "CONSTRAINT " + sqlName(cName) + " ";
    sql += "FOREIGN KEY (" + columnList(aColumns) + ") ";
    sql += "REFERENCES " + sqlTableName(cRefTable) + " (" + columnList(aRefColumns) + ") ";
    if (lOnDelete) sql += std::string("ON DELETE ") + action(nOnDelete) + " ";
    if (lOnUpdate) sql += std::string("ON UPDATE ") + action(nOnUpdate) + " ";
    return SqlQuery(sql);
}

bool TBrovanSrv::DeleteForeign(const std::string& cName, const std::string& cTable) {
    if (text::upperLocale(GetEngine(cTable)) != "INNODB") return false;
    return SqlQuery("ALTER TABLE " + sqlTableName(cTable) + " DROP FOREIGN KEY " + sqlName(cName));
}

bool TBrovanSrv::ChangeEngine(const std::string& cTable, const std::string& cEngine) {
    return SqlQuery("ALTER TABLE " + sqlTableName(cTable) + " ENGINE = " + lowerName(cEngine));
}

// Alters every table of the current database, one statement each. Results are not checked, so a
// refused table does not stop the others.
void TBrovanSrv::ChangeEngineAll(const std::string& cEngine) {
    for (const std::string& table : ListTables())
        SqlQuery("ALTER TABLE " + sqlName(table) + " ENGINE = " + lowerName(cEngine));
}

void TBrovanSrv::Compact(const std::string& cTable) {
    // OPTIMIZE answers with a result set, which is read so the connection stays usable.
    auto optimize = [&](const std::string& name) {
        if (auto q = Query("OPTIMIZE TABLE " + name)) q->End();
    };
    if (!text::trimSpaces(cTable).empty()) {
        optimize(sqlTableName(cTable));
        return;
    }
    // A blank table name compacts every table of the current database.
    for (const std::string& table : ListTables()) optimize(sqlName(table));
}

// Gives the table's engine with its blanks removed. It gives empty text when the name is blank,
// the query fails or no row matches.
std::string TBrovanSrv::GetEngine(const std::string& cTable, std::optional<std::string> cDB) {
    std::string table = std::string(text::trimSpaces(cTable));
    if (table.empty()) return {};
    std::string database = cDB.value_or(cDBName);
    // "db.table" names its own database.
    if (size_t dot = table.rfind('.'); dot != std::string::npos) {
        database = table.substr(0, dot);
        table = table.substr(dot + 1);
    }
    std::string sql = "SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = " +
                      textLiteral(B_LOWERCASE(database), hMysql) +
                      " AND TABLE_NAME = " + textLiteral(B_LOWERCASE(table), hMysql);
    auto q = Query(sql);
    if (!q) return {};
    std::string engine;
    if (q->RecCount() > 0) {
        engine = q->FieldGet(1).toText();
        std::erase(engine, ' ');
    }
    q->End();
    return engine;
}

}  // namespace brovan
