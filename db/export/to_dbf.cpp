#include "db/export/to_dbf.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "db/atomic_file.h"
#include "db/binding/field_desc.h"
#include "db/binding/handles.h"
#include "db/binding/mysql_binding.h"
#include "db/internal/dbf_writer.h"
#include "db/internal/export_writers.h"
#include "db/query.h"

namespace brovan {

namespace {

// What the exported rows hold in a column that may become a text field.
struct TextScan {
    size_t longest = 0;     // bytes, with the apostrophe of an escaped formula
    bool plainOnly = true;  // no NULL, no empty text, no blank or zero byte at the end
};

// The field a column becomes. A text field is as wide as the column's characters (one
// more for the apostrophe that keeps a formula a text), wider when its longest value
// takes more bytes; a text longer than a text field holds goes to the memo file. A long
// text column is a text field too when its values come back exactly from one: none is
// NULL or empty (a blank field reads as either) and none ends in a blank (readers cut
// those); that spares a 512-byte memo block per value.
DbfField fieldOf(const FieldDesc& f, bool escapes, const TextScan* scan, bool anyRow) {
    DbfField d;
    d.name = f.name;
    const unsigned long width = std::max(f.length, f.maxLength);
    switch (f.kind) {
        case 'N':
            d.type = 'N';
            d.decimals = f.decimals < 31 ? f.decimals : 0;  // 31: a floating column
            d.length = static_cast<unsigned>(
                std::clamp<unsigned long>(std::max<unsigned long>(width, d.decimals + 2), 1, 254));
            break;
        case 'D':
            d.type = 'D';
            break;
        case 'L':
            d.type = 'L';
            break;
        case 'M':
            d.type = 'M';
            if (scan && anyRow && scan->plainOnly && scan->longest <= 254) {
                d.type = 'C';
                d.length = static_cast<unsigned>(scan->longest);
            }
            break;
        default:
            if (!scan) {
                // Times and the like, as the library writes them.
                d.type = f.binary || (f.length > 254 && f.maxLength > 254) ? 'M' : 'C';
                d.length = static_cast<unsigned>(
                    std::clamp<unsigned long>(f.length + (escapes ? 1 : 0), 1, 254));
            } else if (scan->longest > 254) {
                d.type = 'M';
            } else {
                d.type = 'C';
                d.length = static_cast<unsigned>(std::clamp<unsigned long>(
                    std::max<unsigned long>(displayLength(f) + (escapes ? 1 : 0), scan->longest), 1,
                    254));
            }
    }
    return d;
}

}  // namespace

std::shared_ptr<TBrovanToDbf> TBrovanToDbf::New(TBrovanExport& oMain) {
    std::shared_ptr<TBrovanToDbf> w(new TBrovanToDbf);
    w->takeSettingsFrom(oMain);
    w->nType = Dbf;
    // A file gets its extension; a stream ("-", a FIFO, a device) is written as named.
    if (!w->cFileName.empty() && lowerAscii(w->cFileName).find(".dbf") == std::string::npos &&
        !RegularFileTarget(w->cFileName).empty())
        w->cFileName += ".dbf";
    static std::mt19937 rng(std::random_device{}());
    char alias[16];
    std::snprintf(alias, sizeof alias, "TEMP%04d",
                  std::uniform_int_distribution<int>(100, 999)(rng));
    w->cAlias = alias;
    return w;
}

std::optional<Value> TBrovanToDbf::getOwn(std::string_view n) const {
    if (sameName(n, "cDriver")) return Value(cDriver);
    if (sameName(n, "cAlias")) return Value(cAlias);
    if (sameName(n, "lEscapeFormulas")) return Value(lEscapeFormulas);
    return std::nullopt;
}

bool TBrovanToDbf::setOwn(std::string_view n, const Value& v) {
    if (sameName(n, "cDriver"))
        cDriver = settingText(v);
    else if (sameName(n, "cAlias"))
        cAlias = settingText(v);
    else if (sameName(n, "lEscapeFormulas"))
        lEscapeFormulas = settingLogical(v);
    else
        return false;
    return true;
}

std::vector<std::string> TBrovanToDbf::ownNames() const {
    return {"cDriver", "cAlias", "lEscapeFormulas"};
}

bool TBrovanToDbf::Export() {
    if (!oQuery) return false;
    if (!cDriver.empty() && lowerAscii(cDriver) != "dbf") {
        report(kExportFileError, "table format " + cDriver + " is not written; use DBF");
        return false;
    }
    if (cFileName.empty()) {
        report(kExportNameError, "the export has no file name");
        return false;
    }
    std::vector<Column> cols;
    if (!columns(cols)) return false;
    fire(bOnStart);
    TBrovanQry& q = *oQuery;
    // Most columns go as the server wrote them; bits, bytes and timestamps through their
    // value, as the library shows them.
    std::vector<bool> raw(cols.size());
    for (size_t i = 0; i < cols.size(); ++i) {
        const FieldDesc& f = *cols[i].desc;
        raw[i] = !f.binary && f.type != kBitType && f.kind != 'T' && f.kind != 'U';
    }
    // The widths the texts need, from the rows to be written (stored, read in place).
    std::vector<std::optional<TextScan>> scans(cols.size());
    for (size_t i = 0; i < cols.size(); ++i)
        if (raw[i] && isTextColumn(*cols[i].desc)) scans[i].emplace();
    const bool anyRow = !q.Eof();
    if (anyRow && std::any_of(scans.begin(), scans.end(), [](auto& s) { return s.has_value(); })) {
        // A value of column i: the text, or none for SQL NULL.
        auto scan = [&](auto valueOf) {
            for (size_t i = 0; i < cols.size(); ++i) {
                if (!scans[i]) continue;
                TextScan& s = *scans[i];
                std::optional<std::string_view> v = valueOf(static_cast<unsigned>(cols[i].pos));
                if (!v) {
                    s.plainOnly = false;
                    continue;
                }
                const size_t bytes = v->size() + (lEscapeFormulas && opensAsFormula(*v) ? 1 : 0);
                s.longest = std::max(s.longest, bytes);
                if (v->empty() || v->back() == ' ' || v->back() == '\0') s.plainOnly = false;
            }
        };
        // The current row as the query holds it; the others read ahead in the stored result,
        // which is then put back where the query left it.
        scan([&](unsigned pos) -> std::optional<std::string_view> {
            if (q.FieldIsNull(static_cast<int>(pos))) return std::nullopt;
            return q.FieldRaw(static_cast<int>(pos));
        });
        const Result::Mark back = q.hResult->mark();
        RawRow row;
        for (fetchRawRow(q.hResult, row); row.row; fetchRawRow(q.hResult, row))
            scan([&](unsigned pos) -> std::optional<std::string_view> {
                if (row.isNull(pos - 1)) return std::nullopt;
                return row.at(pos - 1);
            });
        q.hResult->restore(back);
    }
    std::vector<DbfField> fields;
    for (size_t i = 0; i < cols.size(); ++i)
        fields.push_back(
            fieldOf(*cols[i].desc, lEscapeFormulas, scans[i] ? &*scans[i] : nullptr, anyRow));
    DbfWriter dbf;
    if (!dbf.Create(cFileName, std::move(fields))) {
        report(kExportFileError, dbf.Error());
        return false;
    }
    std::vector<std::optional<std::string_view>> texts(cols.size());
    std::vector<std::string> own(cols.size());
    Value scratch;
    while (!q.Eof()) {
        for (size_t i = 0; i < cols.size(); ++i) {
            const Column& c = cols[i];
            if (q.FieldIsNull(c.pos)) {
                texts[i].reset();
                continue;
            }
            if (raw[i]) {
                std::string_view t = q.FieldRaw(c.pos);
                if (lEscapeFormulas && opensAsFormula(t) && isTextColumn(*c.desc)) {
                    own[i].assign(t);
                    escapeFormula(own[i], *c.desc);
                    t = own[i];
                }
                texts[i] = t;
                continue;
            }
            const Value& v = q.GetRef(c.name, scratch);
            if (c.desc->kind == 'L')
                own[i] = v.toBool() ? "1" : "0";
            else if (v.isNumber())
                own[i] = v.number().toText();
            else
                own[i] = v.toText();
            if (lEscapeFormulas) escapeFormula(own[i], *c.desc);
            texts[i] = own[i];
        }
        if (!dbf.AppendTexts(texts)) {
            report(kExportFileError, cFileName + ": " + dbf.Error());
            dbf.Discard();
            return false;
        }
        fireRow(q.RecNo(), {});
        q.Skip();
    }
    fire(bOnEnd);
    if (!dbf.Close()) {
        report(kExportFileError, dbf.Error());
        return false;
    }
    return true;
}

}  // namespace brovan
