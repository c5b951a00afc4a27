/*
 * Builds a .docx package holding one table of the query's rows. Export streams the table's XML to
 * a scratch file row by row, from the current row to Eof. It then zips that file as
 * word/document.xml, together with the fixed content-type and relationship parts, into a temporary
 * file that Commit puts under cFileName. wordRuns turns one value into runs, splitting at line
 * breaks and tabs and escaping the rest through escapeInto. Any failure is reported and returns
 * false before Commit is reached.
 */
#include "db/export/to_word.h"

#include <zip.h>

#include <cstdio>
#include <memory>

#include "db/binding/field_desc.h"
#include "db/internal/export_writers.h"
#include "db/literals.h"
#include "db/query.h"

namespace brovan {

namespace {

const char kContentTypes[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";

const char kRels[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>";

// Opens the document and an automatic-width table with single borders on all sides and between
// cells; Export adds the column grid and the rows.
const char kDocumentHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:body><w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>"
    "<w:top w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"808080\"/>"
    "<w:left w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"808080\"/>"
    "<w:bottom w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"808080\"/>"
    "<w:right w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"808080\"/>"
    "<w:insideH w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"808080\"/>"
    "<w:insideV w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"808080\"/>"
    "</w:tblBorders></w:tblPr>";

// A table must be followed by a paragraph; the page is landscape for wide tables.
const char kDocumentTail[] =
    "</w:tbl><w:p/><w:sectPr><w:pgSz w:w=\"16838\" w:h=\"11906\" w:orient=\"landscape\"/>"
    "<w:pgMar w:top=\"1134\" w:right=\"1134\" w:bottom=\"1134\" w:left=\"1134\" "
    "w:header=\"709\" w:footer=\"709\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>";

void escapeInto(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        // Bytes from 0x80 up pass unchanged, so multi-byte UTF-8 sequences stay whole. Tab, CR and
        // LF never get here, because wordRuns takes them out first.
        unsigned char c = static_cast<unsigned char>(text[i]);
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
            default:
                // XML has no form for other control characters: they show as a mark.
                if (c < 0x20)
                    out += "\xEF\xBF\xBD";
                else
                    out += static_cast<char>(c);
        }
    }
}

}  // namespace

std::string wordRuns(std::string_view text, bool bold) {
    std::string out = bold ? "<w:r><w:rPr><w:b/></w:rPr>" : "<w:r>";
    size_t from = 0;
    for (;;) {
        // Example: a, CR LF, b, tab, c gives the text a, one break for the CR LF pair, the text b,
        // a tab, then the text c. A lone CR or LF also gives one break.
        size_t at = text.find_first_of("\r\n\t", from);
        std::string_view piece =
            text.substr(from, at == std::string_view::npos ? text.npos : at - from);
        // Empty pieces, as between two breaks, write no text element; an empty value gives an
        // empty run.
        if (!piece.empty()) {
            out += "<w:t xml:space=\"preserve\">";
            escapeInto(out, piece);
            out += "</w:t>";
        }
        if (at == std::string_view::npos) break;
        if (text[at] == '\t') {
            out += "<w:tab/>";
        } else {
            out += "<w:br/>";
            if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        }
        from = at + 1;
    }
    return out + "</w:r>";
}

std::shared_ptr<TBrovanToWord> TBrovanToWord::New(TBrovanExport& oMain) {
    std::shared_ptr<TBrovanToWord> w(new TBrovanToWord);
    w->takeSettingsFrom(oMain);
    w->nType = Word;
    w->lAddHeader = true;
    // The main export's header flag is set as well as the writer's own.
    oMain.lAddHeader = true;
    return w;
}

std::optional<Value> TBrovanToWord::getOwn(std::string_view n) const {
    if (sameName(n, "lOpened")) return Value(lOpened);
    // Both names can only be read: setOwn accepts no name.
    if (sameName(n, "nRow")) return Value(nRow);
    return std::nullopt;
}

bool TBrovanToWord::Export() {
    if (!oQuery) return false;
    if (cFileName.empty()) {
        report(kExportNameError, "the export has no file name");
        return false;
    }
    std::vector<Column> cols;
    if (!columns(cols)) return false;
    AtomicFile temp;
    // Two named files are opened on the same target. temp receives the package, while bodyName
    // only lends its path to the scratch text.
    if (!temp.OpenByName(cFileName)) {
        report(kDocumentError, temp.Error());
        return false;
    }
    // The document's text goes to a scratch file (beside a regular target, else in the
    // temporary folder), then into the package.
    AtomicFile bodyName;
    if (!bodyName.OpenByName(cFileName)) {
        report(kDocumentError, bodyName.Error());
        return false;
    }
    struct Close {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Close> bodyFile(std::fopen(bodyName.Path().c_str(), "wb"));
    if (!bodyFile) {
        report(kDocumentError, cFileName + ": cannot write the document's text");
        return false;
    }
    std::FILE* body = bodyFile.get();
    auto put = [body](const std::string& text) { std::fwrite(text.data(), 1, text.size(), body); };
    TBrovanQry& q = *oQuery;
    fire(bOnStart);
    std::string xml = kDocumentHead;
    xml += "<w:tblGrid>";
    for (size_t i = 0; i < cols.size(); ++i) xml += "<w:gridCol/>";
    xml += "</w:tblGrid>";
    // nRow counts the header as a written row, so a header and three query rows leave it at 5.
    nRow = 1;
    if (lAddHeader) {
        xml += "<w:tr><w:trPr><w:tblHeader/></w:trPr>";
        for (const Column& c : cols)
            xml +=
                "<w:tc><w:tcPr><w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"D9D9D9\"/>"
                "</w:tcPr><w:p>" +
                wordRuns(c.name, true) + "</w:p></w:tc>";
        xml += "</w:tr>";
        ++nRow;
    }
    put(xml);
    Value scratch;
    std::string text;
    while (!q.Eof()) {
        xml = "<w:tr>";
        for (const Column& c : cols) {
            text = shownText(c, scratch, true);
            xml += "<w:tc><w:p>";
            xml += wordRuns(text);
            xml += "</w:p></w:tc>";
        }
        xml += "</w:tr>";
        put(xml);
        ++nRow;
        // The row event gets the query's record number, not a count of the rows written.
        fireRow(q.RecNo(), {});
        q.Skip();
    }
    put(kDocumentTail);
    // The text is flushed and checked before zipping, because libzip reads the scratch file only
    // when zip_close writes the archive.
    if (std::fflush(body) != 0 || std::ferror(body)) {
        report(kDocumentError, cFileName + ": cannot write the document's text");
        return false;
    }
    fire(bOnEnd);
    int err = 0;
    zip_t* za = zip_open(temp.Path().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        report(kDocumentError, cFileName + ": " + zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return false;
    }
    // A source that zip_file_add refused still belongs to the caller, so it is freed here. A null
    // source from a failed zip_source_* call counts as failure.
    auto add = [&](const char* name, zip_source_t* src) {
        if (!src) return false;
        if (zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            return false;
        }
        return true;
    };
    bool ok = add("[Content_Types].xml",
                  zip_source_buffer(za, kContentTypes, sizeof kContentTypes - 1, 0)) &&
              add("_rels/.rels", zip_source_buffer(za, kRels, sizeof kRels - 1, 0)) &&
              add("word/document.xml", zip_source_file(za, bodyName.Path().c_str(), 0, -1));
    if (ok && zip_close(za) == 0) {
        if (temp.Commit()) return true;
        report(kDocumentError, temp.Error());
        return false;
    }
    // Reached when a part could not be added or zip_close failed; zip_discard then drops the
    // archive without writing it.
    report(kDocumentError, cFileName + ": " + zip_strerror(za));
    zip_discard(za);
    return false;
}

}  // namespace brovan
