/*
 * Builds an export object and the writer for its form, then runs that writer with the export's
 * common settings. Each New overload picks the writer by type number or by name and links the
 * writer back through oMain. It also copies the writer's header default and its completed file
 * name onto the export. Start copies the query, columns, pictures, file name, header and callbacks
 * into the writer with takeSettingsFrom and runs the writer's Export. The helpers columns,
 * shownText, openFile, Write and Close do the shared column lookup and file output, and report
 * sends failures to the query's server, or to BROVAN_DEFERROR when there is no server.
 */
#include "db/export/export.h"

#include <algorithm>

#include "db/binding/field_desc.h"
#include "db/error.h"
#include "db/export/to_dbf.h"
#include "db/export/to_excel.h"
#include "db/export/to_html.h"
#include "db/export/to_sql.h"
#include "db/export/to_text.h"
#include "db/export/to_word.h"
#include "db/internal/export_writers.h"
#include "db/internal/text_util.h"
#include "db/literals.h"
#include "db/query.h"
#include "db/server.h"

namespace brovan {

bool sameName(std::string_view a, std::string_view b) {
    return text::sameAscii(a, b);
}

// Lengths of kinds N, D and L are used as they are. Any other kind is divided by charMaxLen: a
// length of 160 with charMaxLen 4 gives 40. A charMaxLen of 0 counts as 1, so the division never
// divides by zero.
unsigned long displayLength(const FieldDesc& f) {
    if (f.kind == 'N' || f.kind == 'D' || f.kind == 'L') return f.length;
    return f.length / std::max(1u, f.charMaxLen);
}

bool isTextColumn(const FieldDesc& f) {
    // TIME (11) and DATETIME (12) come as texts; a negative time starts with "-".
    return (f.kind == 'C' || f.kind == 'M') && !f.binary && f.type != 11 && f.type != 12;
}

// The first character decides: =, +, -, @, tab or CR. An empty text never counts as a formula.
bool opensAsFormula(std::string_view text) {
    return !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos;
}

// Only text columns get the leading quote, so "-5" in a VARCHAR becomes "'-5". A number column's
// "-5" and a negative TIME such as "-01:00:00" are left as they are.
void escapeFormula(std::string& text, const FieldDesc& f) {
    if (isTextColumn(f) && opensAsFormula(text)) text.insert(0, 1, '\'');
}

// Texts are lowered before the comparison, so "ON" gives true and "Off" or "" give false. Any
// other text, and any value that is not text, goes to toBool.
bool settingLogical(const Value& v) {
    if (v.isText()) {
        // "on", "off" and "false" as well as what toBool reads.
        std::string t = lowerAscii(v.text());
        if (t == "on") return true;
        if (t == "off" || t == "false" || t == "no" || t == "0" || t.empty()) return false;
    }
    return v.toBool();
}

std::string settingText(const Value& v) {
    return v.toText();
}

// Goes through Set, so an unknown name raises "Message not found" here, on assignment.
ExportSetting& ExportSetting::operator=(const Value& v) {
    exp_.Set(name_, v);
    return *this;
}

Value ExportSetting::value() const {
    return exp_.Get(name_);
}

// A linear scan that ignores letter case, so "CSV" and "Xlsx" both match. "csv" gives only Text
// here; the switch to CSV happens in the New that takes a name.
std::optional<int> TBrovanExport::TypeFromName(std::string_view cType) {
    static const std::pair<const char*, int> kNames[] = {
        {"text", Text},  {"txt", Text},  {"csv", Text},  {"excel", Excel},
        {"xlsx", Excel}, {"dbf", Dbf},   {"html", Html}, {"htm", Html},
        {"word", Word},  {"docx", Word}, {"sql", Sql}};
    for (const auto& [name, type] : kNames)
        if (sameName(cType, name)) return type;
    return std::nullopt;
}

std::shared_ptr<TBrovanExport> TBrovanExport::New(int nType, std::shared_ptr<TBrovanQry> oQuery,
                                                  std::string cFileName,
                                                  std::vector<std::string> aColumns,
                                                  std::vector<std::string> aPictures) {
    // The object is built even with an empty file name or an unknown type. An unknown type leaves
    // oExport null, and Start then gets false from the base Export.
    std::shared_ptr<TBrovanExport> exp(new TBrovanExport);
    exp->oQuery = std::move(oQuery);
    exp->cFileName = std::move(cFileName);
    exp->aColumns = std::move(aColumns);
    exp->aPictures = std::move(aPictures);
    // Reported before any writer exists, through the query's server when there is one.
    if (exp->cFileName.empty()) exp->report(kExportNameError, "the export has no file name");
    switch (nType) {
        case Text:
            exp->oExport = TBrovanToText::New(*exp);
            break;
        case Excel:
            exp->oExport = TBrovanToExcel::New(*exp);
            break;
        case Dbf:
            exp->oExport = TBrovanToDbf::New(*exp);
            break;
        case Html:
            exp->oExport = TBrovanToHtml::New(*exp);
            break;
        case Word:
            exp->oExport = TBrovanToWord::New(*exp);
            break;
        case Sql:
            exp->oExport = TBrovanToSql::New(*exp);
            break;
        default:
            break;
    }
    // oMain is a weak_ptr, so the writer does not keep its export alive while the export owns the
    // writer. The header default and the completed file name are copied so that Get on the export
    // returns the writer's values.
    if (exp->oExport) {
        exp->oExport->oMain = exp;
        exp->lAddHeader = exp->oExport->lAddHeader;
        exp->cFileName = exp->oExport->cFileName;  // as the writer completed it
    }
    return exp;
}

// An unknown name returns null without any report.
std::shared_ptr<TBrovanExport> TBrovanExport::New(std::string_view cType,
                                                  std::shared_ptr<TBrovanQry> oQuery,
                                                  std::string cFileName,
                                                  std::vector<std::string> aColumns,
                                                  std::vector<std::string> aPictures) {
    auto type = TypeFromName(cType);
    if (!type) return nullptr;
    auto exp = New(*type, std::move(oQuery), std::move(cFileName), std::move(aColumns),
                   std::move(aPictures));
    // lAddHeader is copied again after UseCsv, so the export's value matches the writer's value
    // after the switch.
    if (auto* text = exp->writer<TBrovanToText>(); text && sameName(cType, "csv")) {
        text->UseCsv();
        exp->lAddHeader = text->lAddHeader;
    }
    return exp;
}

// shared_from_this requires the query to be owned by a shared_ptr already; otherwise it throws
// std::bad_weak_ptr.
std::shared_ptr<TBrovanExport> TBrovanQry::Export(int nType, std::string cFile,
                                                  std::vector<std::string> aColumns,
                                                  std::vector<std::string> aPictures) {
    return TBrovanExport::New(nType, shared_from_this(), std::move(cFile), std::move(aColumns),
                              std::move(aPictures));
}

// oExport, oMain, hFile and nType are not copied, and the writer's own settings stay as they are.
// Only the common settings go across.
void TBrovanExport::takeSettingsFrom(const TBrovanExport& main) {
    oQuery = main.oQuery;
    aColumns = main.aColumns;
    aPictures = main.aPictures;
    cFileName = main.cFileName;
    lAddHeader = main.lAddHeader;
    bOnStart = main.bOnStart;
    bOnEnd = main.bOnEnd;
    bOnRow = main.bOnRow;
}

// The copy happens at each Start, so changes made to the export between New and Start reach the
// writer. The export's lAddHeader overwrites the writer's own.
bool TBrovanExport::Start() {
    if (!oExport) return Export();
    oExport->takeSettingsFrom(*this);
    return oExport->Export();
}

bool TBrovanExport::Export() {
    return false;
}

// The line end is attempted even when the text failed to write, and ok is true only if both writes
// succeeded.
bool TBrovanExport::Write(std::string_view cText, bool lNoLineEnd) {
    bool ok = hFile.Write(cText);
    if (!lNoLineEnd) ok = hFile.Write("\r\n") && ok;
    return ok;
}

// A file that is not open gives false without any report.
bool TBrovanExport::Close() {
    if (!hFile.IsOpen()) return false;
    if (hFile.Commit()) return true;
    report(kExportFileError, hFile.Error());
    return false;
}

// nError lets each writer choose the code that is reported when the file cannot be opened.
bool TBrovanExport::openFile(bool append, int nError) {
    if (cFileName.empty()) {
        report(kExportNameError, "the export has no file name");
        return false;
    }
    if (hFile.Open(cFileName, append)) return true;
    report(nError, hFile.Error());
    return false;
}

// The code is stored in the server's nInternalError, and then CheckError reports it with cExtra as
// the extra text.
void TBrovanExport::report(int nError, const std::string& cExtra) {
    if (oQuery && oQuery->oServer) {
        oQuery->oServer->nInternalError = nError;
        oQuery->oServer->CheckError(std::nullopt, cExtra);
    } else {
        BROVAN_DEFERROR(nullptr, nError, true, cExtra);
    }
}

// Each name is matched, ignoring case, against the first nFCount structure entries, and the first
// match wins. The column keeps the structure's spelling of the name. Pictures pair with columns by
// index, and a missing picture is empty. desc points into q.aStructure, so it stays valid only
// while that vector is not resized or replaced. A name that matches no column clears out and is
// reported with the name as the extra text.
bool TBrovanExport::columns(std::vector<Column>& out) {
    out.clear();
    if (!oQuery) return false;
    TBrovanQry& q = *oQuery;
    std::vector<std::string> names = aColumns;
    if (names.empty())
        for (const FieldDesc& f : q.aStructure) names.push_back(f.name);
    for (size_t i = 0; i < names.size(); ++i) {
        int pos = 0;
        for (int p = 1; p <= q.nFCount && !pos; ++p)
            if (sameName(q.aStructure[p - 1].name, names[i])) pos = p;
        if (!pos) {
            report(kExportNameError, names[i]);
            out.clear();
            return false;
        }
        Column c;
        c.pos = pos;
        c.name = q.aStructure[pos - 1].name;
        c.picture = i < aPictures.size() ? aPictures[i] : std::string();
        c.desc = &q.aStructure[pos - 1];
        out.push_back(std::move(c));
    }
    return true;
}

// Needs a non-null oQuery. Only trailing blanks beyond the raw value's length are cut. With raw
// "Ana" shown as "Ana       ", the result is "Ana". A raw "Ana  " of length 5 keeps its own two
// blanks. If a picture leaves non-blanks past that length, nothing is cut.
std::string TBrovanExport::shownText(const Column& c, Value& scratch, bool lUnpadded) const {
    TBrovanQry& q = *oQuery;
    if (q.FieldIsNull(c.pos)) return {};
    std::string text = CLIP2STR(q.GetRef(c.name, scratch), c.picture);
    if (lUnpadded && (c.desc->kind == 'C' || c.desc->kind == 'T')) {
        // The library's padding, not the value's own blanks.
        size_t keep = q.FieldRaw(c.pos).size();
        if (text.size() > keep && text.find_first_not_of(' ', keep) == std::string::npos)
            text.resize(keep);
    }
    return text;
}

// The name appears in lower case in the message. Assigning and reading raise different codes.
void TBrovanExport::notFound(std::string_view cName, bool lAssign) {
    raiseError({"BASE", lAssign ? kMessageAssignError : kMessageReadError, 2, "Message not found",
                "TBROVANEXPORT: " + lowerAscii(std::string(cName))});
}

// The lookup goes in order: lAddHeader, cFileName and nType first, then getOwn, then the writer's
// getOwn. An empty Value is returned if raiseError comes back.
Value TBrovanExport::Get(std::string_view cName) {
    if (sameName(cName, "lAddHeader")) return lAddHeader;
    if (sameName(cName, "cFileName")) return cFileName;
    if (sameName(cName, "nType")) return nType;
    if (auto v = getOwn(cName)) return *v;
    if (oExport)
        if (auto v = oExport->getOwn(cName)) return *v;
    notFound(cName, false);
    return Value();
}

// nType can be read but is not one of the names handled here. Setting it goes on to setOwn, then
// to the writer, and then to notFound.
bool TBrovanExport::Set(std::string_view cName, const Value& v) {
    if (sameName(cName, "lAddHeader")) {
        lAddHeader = settingLogical(v);
        return true;
    }
    if (sameName(cName, "cFileName")) {
        cFileName = settingText(v);
        return true;
    }
    if (setOwn(cName, v)) return true;
    if (oExport && oExport->setOwn(cName, v)) return true;
    notFound(cName, true);
    return false;
}

// nType is not listed, even though Get answers to it.
std::vector<std::string> TBrovanExport::SettingNames() const {
    std::vector<std::string> names = {"lAddHeader", "cFileName"};
    for (auto& n : ownNames()) names.push_back(n);
    if (oExport)
        for (auto& n : oExport->ownNames()) names.push_back(n);
    return names;
}

}  // namespace brovan
