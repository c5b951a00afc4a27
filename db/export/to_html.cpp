/*
 * Writes the query's rows as one HTML table. New takes the main export's settings, sets the type
 * and the page's head and tail, and checks the file's extension. Export writes cHeader, the
 * table's opening, an optional row of column names, one row per query row from the current row to
 * Eof, then cFooter. Every name and value passes through htmlEscape, and with lEscapeFormulas it
 * first gets the apostrophe prefix, so the prefix itself is written as &#39;.
 */
#include "db/export/to_html.h"

#include "db/binding/field_desc.h"
#include "db/internal/export_writers.h"
#include "db/literals.h"
#include "db/query.h"

namespace brovan {

std::string htmlEscape(std::string_view text) {
    std::string out;
    // The result is never shorter than the input, so this reserve avoids most regrowth; each
    // escaped character adds at most five more bytes.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::shared_ptr<TBrovanToHtml> TBrovanToHtml::New(TBrovanExport& oMain) {
    std::shared_ptr<TBrovanToHtml> w(new TBrovanToHtml);
    w->takeSettingsFrom(oMain);
    w->nType = Html;
    w->lAddHeader = true;
    w->cHeader =
        "<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\"\r\n"
        "content=\"text/html; charset=UTF-8\">\r\n</head>";
    w->cFooter = "</table>\r\n</body>\r\n</html>";
    const std::string& name = w->cFileName;
    size_t dot = name.rfind('.');
    // A name without a dot is compared whole. Report.HTM gives htm and passes; report gives report
    // and is reported.
    std::string ext = lowerAscii(dot == std::string::npos ? name : name.substr(dot + 1));
    // The writer is returned all the same; the report does not stop a later Export.
    if (ext != "htm" && ext != "html") w->report(kHtmlExtensionError, name);
    return w;
}

std::optional<Value> TBrovanToHtml::getOwn(std::string_view n) const {
    if (sameName(n, "cHeader")) return Value(cHeader);
    if (sameName(n, "cFooter")) return Value(cFooter);
    if (sameName(n, "lEscapeFormulas")) return Value(lEscapeFormulas);
    return std::nullopt;
}

bool TBrovanToHtml::setOwn(std::string_view n, const Value& v) {
    if (sameName(n, "cHeader"))
        cHeader = settingText(v);
    else if (sameName(n, "cFooter"))
        cFooter = settingText(v);
    else if (sameName(n, "lEscapeFormulas"))
        lEscapeFormulas = settingLogical(v);
    else
        return false;
    return true;
}

std::vector<std::string> TBrovanToHtml::ownNames() const {
    return {"cHeader", "cFooter", "lEscapeFormulas"};
}

bool TBrovanToHtml::Export() {
    if (!oQuery) return false;
    std::vector<Column> cols;
    // The columns are settled before openFile is called, so a failure there returns before any
    // output is opened.
    if (!columns(cols)) return false;
    if (!openFile()) return false;
    TBrovanQry& q = *oQuery;
    fire(bOnStart);
    Write(cHeader);
    Write("<body bgcolor=\"#FFFFFF\">");
    Write("<table border=\"1\">");
    if (lAddHeader) {
        Write("<tr>");
        for (const Column& c : cols)
            Write("<td>" +
                  htmlEscape((lEscapeFormulas && opensAsFormula(c.name) ? "'" : "") + c.name) +
                  "</td>");
        Write("</tr>");
    }
    long long count = 0;
    Value scratch;
    std::string item, text;
    while (!q.Eof()) {
        // Each row is built whole in item and handed to Write once. The closing tag is written
        // separately, after fireRow.
        item = "<tr>\r\n";
        for (const Column& c : cols) {
            item += "<td>";
            text = shownText(c, scratch, false);
            if (lEscapeFormulas) escapeFormula(text, *c.desc);
            item += htmlEscape(text);
            item += "</td>";
        }
        Write(item);
        fireRow(++count, "</tr>");
        Write("</tr>");
        q.Skip();
    }
    Write(cFooter);
    fire(bOnEnd);
    return Close();
}

}  // namespace brovan
