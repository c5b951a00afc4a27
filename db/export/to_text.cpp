#include "db/export/to_text.h"

#include "db/binding/field_desc.h"
#include "db/literals.h"
#include "db/query.h"

namespace brovan {

std::shared_ptr<TBrovanToText> TBrovanToText::New(TBrovanExport& oMain) {
    std::shared_ptr<TBrovanToText> w(new TBrovanToText);
    w->takeSettingsFrom(oMain);
    w->nType = Text;
    w->lAddHeader = false;
    return w;
}

std::optional<Value> TBrovanToText::getOwn(std::string_view n) const {
    if (sameName(n, "cRowDelimiter")) return Value(cRowDelimiter);
    if (sameName(n, "cTextQualifer") || sameName(n, "cTextQualifier")) return Value(cTextQualifer);
    if (sameName(n, "cFieldDelimiter")) return Value(cFieldDelimiter);
    if (sameName(n, "lAppend")) return Value(lAppend);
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
    else
        return false;
    return true;
}

std::vector<std::string> TBrovanToText::ownNames() const {
    return {"cRowDelimiter", "cTextQualifer", "cFieldDelimiter", "lAppend"};
}

void TBrovanToText::addValue(std::string& line, std::string_view value) const {
    line += cTextQualifer;
    if (cTextQualifer.empty()) {
        line += value;
    } else {
        size_t from = 0;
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
    if (!openFile(lAppend)) return false;
    fire(bOnStart);
    TBrovanQry& q = *oQuery;
    std::string line;
    auto endLine = [&] {
        if (!cols.empty()) line.resize(line.size() - cFieldDelimiter.size());
        line += cRowDelimiter;
    };
    if (lAddHeader) {
        line.clear();
        for (const Column& c : cols) {
            std::string name = c.name;
            // Long texts are never padded: neither is their name.
            if (c.desc->kind != 'M') name.resize(displayLength(*c.desc), ' ');
            addValue(line, name);
        }
        endLine();
        Write(line, true);
    }
    long long count = 0;
    Value scratch;
    while (!q.Eof()) {
        line.clear();
        for (const Column& c : cols) addValue(line, CLIP2STR(q.GetRef(c.name, scratch), c.picture));
        endLine();
        fireRow(++count, line);
        Write(line, true);
        q.Skip();
    }
    fire(bOnEnd);
    return Close();
}

}  // namespace brovan
