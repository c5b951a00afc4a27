#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "db/brovan_export.h"
#include "db/export/export.h"

namespace brovan {

// A web page with one table: a header row of the column names, then one row per query
// row. Names and values are escaped for HTML, so a text shows as written; SQL NULL is an
// empty cell. A text a spreadsheet would run as a formula gets an apostrophe in front
// (lEscapeFormulas).
class BROVAN_EXPORT TBrovanToHtml : public TBrovanExport {
public:
    // A file name whose extension is not htm or html is reported (9030).
    static std::shared_ptr<TBrovanToHtml> New(TBrovanExport& oMain);
    bool Export() override;

    std::string cHeader;
    std::string cFooter;
    bool lEscapeFormulas = true;

protected:
    std::optional<Value> getOwn(std::string_view cName) const override;
    bool setOwn(std::string_view cName, const Value& v) override;
    std::vector<std::string> ownNames() const override;
};

// The text with &, <, >, " and ' written as character references.
BROVAN_EXPORT std::string htmlEscape(std::string_view text);

}  // namespace brovan
