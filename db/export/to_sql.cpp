/*
 * Writes an SQL script that rebuilds the rows of the query's single table. New takes the table
 * name from the query's first table, and reports a query that does not read exactly one. Export
 * may first read the table's CREATE statement from the server. It then writes SET NAMES, DROP and
 * CREATE, and one INSERT per row read raw from the stored result. Each value's form comes from its
 * column's description: NULL, a hexadecimal literal, bare text, or escaped quoted text.
 */
#include "db/export/to_sql.h"

#include "db/binding/field_desc.h"
#include "db/binding/mysql_binding.h"
#include "db/internal/export_writers.h"
#include "db/internal/sql_tokens.h"
#include "db/query.h"
#include "db/server.h"

namespace brovan {

namespace {

std::string hexLiteral(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    // An empty value has no digits to write, so it becomes the empty text. Otherwise each byte
    // gives two digits, high half first: the bytes 0x0A and 0xFF give 0x0AFF.
    if (bytes.empty()) return "''";
    std::string out = "0x";
    out.reserve(2 + bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return out;
}

}  // namespace

std::shared_ptr<TBrovanToSql> TBrovanToSql::New(TBrovanExport& oMain) {
    std::shared_ptr<TBrovanToSql> w(new TBrovanToSql);
    w->takeSettingsFrom(oMain);
    w->nType = Sql;
    if (w->oQuery && w->oQuery->IsSingleTable()) w->table_ = singleTableOf(w->oQuery->aTables[0]);
    if (!w->table_) w->report(kExportNoTableError, w->oQuery ? w->oQuery->cQuery : std::string());
    return w;
}

std::optional<Value> TBrovanToSql::getOwn(std::string_view n) const {
    // Built in place: GCC 12 took the moved temporary for uninitialized in the sanitizer build.
    if (sameName(n, "lDropTable")) return std::optional<Value>(std::in_place, lDropTable);
    return std::nullopt;
}

bool TBrovanToSql::setOwn(std::string_view n, const Value& v) {
    if (!sameName(n, "lDropTable")) return false;
    lDropTable = settingLogical(v);
    return true;
}

std::vector<std::string> TBrovanToSql::ownNames() const {
    return {"lDropTable"};
}

bool TBrovanToSql::Export() {
    if (!oQuery || !table_) return false;
    TBrovanQry& q = *oQuery;
    TBrovanSrv& srv = *q.oServer;
    std::vector<Column> cols;
    if (!columns(cols)) return false;
    std::string create;
    if (lDropTable) {
        // This is read before openFile, so a table the server cannot describe returns false with
        // no output opened. The second field of the answer holds the CREATE TABLE statement.
        auto info = srv.Query("SHOW CREATE TABLE " + *table_);
        if (!info || info->RecCount() < 1 || info->FCount() < 2) {
            if (info) info->End();
            return false;  // the server has reported why
        }
        create = info->FieldGet(2).toText();
        info->End();
    }
    if (!openFile()) return false;
    fire(bOnStart);
    // The texts below are in the connection's character set.
    Write("SET NAMES utf8mb4;");
    if (lDropTable) {
        Write("DROP TABLE IF EXISTS " + *table_ + ";");
        Write(create + ";");
    }
    std::string head = "INSERT INTO " + *table_ + " (";
    for (size_t i = 0; i < cols.size(); ++i) head += (i ? "," : "") + quotedName(cols[i].name);
    head += ") VALUES ";
    std::string line;
    long long count = 0;
    RawRow raw;
    // Rows come from the stored result starting at its first row, not through Eof and Skip, so the
    // query's current row does not limit what is written. A missing row ends the loop early.
    MYSQLDATASEEK(q.hResult, 0);
    for (long long r = 0; r < q.nRecCount; ++r) {
        fetchRawRow(q.hResult, raw);
        if (!raw.row) break;
        line = head;
        line += '(';
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i) line += ',';
            // Column positions count from 1, while the raw row counts from 0.
            const unsigned at = static_cast<unsigned>(cols[i].pos - 1);
            const FieldDesc& f = *cols[i].desc;
            if (raw.isNull(at)) {
                line += "NULL";
            } else if (f.binary || f.type == kBitType) {
                line += hexLiteral(raw.at(at));
            } else if (f.kind == 'N' || f.kind == 'L') {
                std::string_view v = raw.at(at);
                line += v.empty() ? std::string_view("''") : v;
            } else {
                line += '\'';
                line += MYSQLESCAPE(raw.at(at), srv.hMysql);
                line += '\'';
            }
        }
        line += ");\r\n";
        Write(line, true);
        fireRow(++count, {});
    }
    fire(bOnEnd);
    return Close();
}

}  // namespace brovan
