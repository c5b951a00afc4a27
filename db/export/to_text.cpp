/*
 * Writes the query's rows as delimited text lines. New takes the main export's settings and
 * switches to the CSV form for a file name ending in .csv. Export writes an optional byte order
 * mark and a header line, then one line per row from the current row to Eof. Each value goes
 * through the formula escape and then addValue. addValue ends every value with the field
 * delimiter, and endLine takes the last one off again, so delimiters stand only between values.
 */
#include "db/export/to_text.h"

#include <filesystem>

#include "db/binding/field_desc.h"
#include "db/internal/export_writers.h"
#include "db/literals.h"
#include "db/query.h"

namespace brovan {

std::shared_ptr<TBrovanToText> TBrovanToText::New(TBrovanExport& oMain) {
    std::shared_ptr<TBrovanToText> w(new TBrovanToText);
    w->takeSettingsFrom(oMain);
    w->nType = Text;
    w->lAddHeader = false;
    const std::string& name = w->cFileName;
    // A name shorter than four characters is never taken as CSV.
    if (name.size() >= 4 && sameName(std::string_view(name).substr(name.size() - 4), ".csv"))
        w->UseCsv();
    return w;
}

void TBrovanToText::UseCsv() {
    lCsv = true;
    cFieldDelimiter = ",";
    cTextQualifer = "\"";
    cRowDelimiter = "\r\n";
    lAddHeader = true;
    lEscapeFormulas = true;
}

std::optional<Value> TBrovanToText::getOwn(std::string_view n) const {
    if (sameName(n, "cRowDelimiter")) return Value(cRowDelimiter);
    // Both spellings of the qualifier's name are accepted, but ownNames lists only cTextQualifer.
    if (sameName(n, "cTextQualifer") || sameName(n, "cTextQualifier")) return Value(cTextQualifer);
    if (sameName(n, "cFieldDelimiter")) return Value(cFieldDelimiter);
    if (sameName(n, "lAppend")) return Value(lAppend);
    if (sameName(n, "lCsv")) return Value(lCsv);
    if (sameName(n, "lByteOrderMark")) return Value(lByteOrderMark);
    if (sameName(n, "lEscapeFormulas")) return Value(lEscapeFormulas);
    return std::nullopt;
}

bool TBrovanToText::setOwn(std::string_view n, const Value& v) {
    if (sameName(n, "cRowDelimiter"))
        cRowDelimiter = settingText(v);
    else if (sameName(n, "cTextQualifer") || sameName(n, "cTextQualifier"))
        cTextQualifer = settingText(v);
    else if (sameName(n, "cFieldDelimiter"))
        cFieldDelimiter = settingText(v);
    else if (sameName(n, "lAppend"))
        lAppend = settingLogical(v);
    else if (sameName(n, "lCsv"))
        lCsv = settingLogical(v);
    else if (sameName(n, "lByteOrderMark"))
        lByteOrderMark = settingLogical(v);
    else if (sameName(n, "lEscapeFormulas"))
        lEscapeFormulas = settingLogical(v);
    else
        return false;
    return true;
}

std::vector<std::string> TBrovanToText::ownNames() const {
    return {"cRowDelimiter", "cTextQualifer",  "cFieldDelimiter", "lAppend",
            "lCsv",          "lByteOrderMark", "lEscapeFormulas"};
}

void TBrovanToText::addValue(std::string& line, std::string_view value) const {
    // CSV quotes only the values that need it.
    const bool quote =
        !lCsv || value.find_first_of("\r\n") != std::string_view::npos ||
        (!cFieldDelimiter.empty() && value.find(cFieldDelimiter) != std::string_view::npos) ||
        (!cTextQualifer.empty() && value.find(cTextQualifer) != std::string_view::npos);
    if (!quote) {
        line += value;
        line += cFieldDelimiter;
        return;
    }
    line += cTextQualifer;
    if (cTextQualifer.empty()) {
        line += value;
    } else {
        size_t from = 0;
        // Each qualifier inside the value is copied and then written once more. With the qualifier
        // " the value a"b becomes "a""b", followed by the delimiter.
        for (;;) {
            size_t at = value.find(cTextQualifer, from);
            if (at == std::string_view::npos) break;
            line.append(value, from, at + cTextQualifer.size() - from);
            line += cTextQualifer;
            from = at + cTextQualifer.size();
        }
        line.append(value, from);
    }
    line += cTextQualifer;
    line += cFieldDelimiter;
}

bool TBrovanToText::Export() {
    if (!oQuery) return false;
    std::vector<Column> cols;
    if (!columns(cols)) return false;
    // A byte order mark only at the start of the text.
    std::error_code ec;
    // This is decided before openFile, which may create the file. For a missing file, file_size
    // fails and sets ec, so the mark is written. Only appending to an existing non-empty file goes
    // without it.
    const bool bom = lCsv && lByteOrderMark &&
                     !(lAppend && std::filesystem::file_size(cFileName, ec) > 0 && !ec);
    if (!openFile(lAppend)) return false;
    fire(bOnStart);
    TBrovanQry& q = *oQuery;
    if (bom) Write("\xEF\xBB\xBF", true);
    std::string line;
    auto endLine = [&] {
        // With no columns no delimiter was added, so none is taken off.
        if (!cols.empty()) line.resize(line.size() - cFieldDelimiter.size());
        line += cRowDelimiter;
    };
    if (lAddHeader) {
        for (const Column& c : cols) {
            std::string name = c.name;
            if (lEscapeFormulas && opensAsFormula(name)) name.insert(0, 1, '\'');
            // Padded to the column's width as the values are, never cut; long texts and
            // CSV are not padded.
            if (!lCsv && c.desc->kind != 'M' && name.size() < displayLength(*c.desc))
                name.resize(displayLength(*c.desc), ' ');
            addValue(line, name);
        }
        endLine();
        Write(line, true);
    }
    long long count = 0;
    Value scratch;
    std::string text;
    while (!q.Eof()) {
        line.clear();
        for (const Column& c : cols) {
            text = shownText(c, scratch, lCsv);
            if (lEscapeFormulas) escapeFormula(text, *c.desc);
            addValue(line, text);
        }
        endLine();
        fireRow(++count, line);
        Write(line, true);
        q.Skip();
    }
    fire(bOnEnd);
    return Close();
}

}  // namespace brovan
