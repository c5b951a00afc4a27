#pragma once

#include <memory>

#include "db/brovan_export.h"
#include "db/export/export.h"

namespace brovan {

// Delimited text: one line per row, each value between qualifiers and followed by the
// field delimiter (the last one dropped). A qualifier inside a value is doubled, as CSV
// readers expect. With the defaults the values keep their column's padding, joined by ";".
// SQL NULL is written empty.
//
// The CSV form (asked for by name, or a file ending in .csv) follows RFC 4180: ",",
// values quoted only when they hold the delimiter, the quote, CR or LF, CR LF between
// records, no padding, a header of the column names, and a UTF-8 byte order mark first so
// that spreadsheet programs decode the text. Texts that a spreadsheet would run as a
// formula get an apostrophe in front (lEscapeFormulas).
class BROVAN_EXPORT TBrovanToText : public TBrovanExport {
public:
    static std::shared_ptr<TBrovanToText> New(TBrovanExport& oMain);
    bool Export() override;
    // Switches to the CSV form and its defaults.
    void UseCsv();

    std::string cRowDelimiter = "\r\n";
    std::string cTextQualifer;  // none
    std::string cFieldDelimiter = ";";
    bool lAppend = false;  // add to the end of an existing file, in place
    bool lCsv = false;
    bool lByteOrderMark = true;    // CSV: not written when appending to a file with text
    bool lEscapeFormulas = false;  // on in the CSV form

protected:
    std::optional<Value> getOwn(std::string_view cName) const override;
    bool setOwn(std::string_view cName, const Value& v) override;
    std::vector<std::string> ownNames() const override;

private:
    void addValue(std::string& line, std::string_view value) const;
};

}  // namespace brovan
