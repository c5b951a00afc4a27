#pragma once

#include <memory>
#include <string>

#include "db/brovan_export.h"
#include "db/export/export.h"

namespace brovan {

// A dBASE table (.dbf, with a .dbt memo file for long texts) with one field per column:
// its lower-case name (cut to the 10 bytes the format holds), kind, width and decimals.
// SQL NULL stays apart from 0, the empty text and false (blank fields, "?" for logicals, an
// empty memo). A .cpg file beside the table names the texts' code page (UTF-8). A text a
// spreadsheet would run as a formula gets an apostrophe in front (lEscapeFormulas), for
// which text fields are one byte wider.
class BROVAN_EXPORT TBrovanToDbf : public TBrovanExport {
public:
    // ".dbf" is added to a file name that does not hold it.
    static std::shared_ptr<TBrovanToDbf> New(TBrovanExport& oMain);
    bool Export() override;

    std::string cDriver = "DBF";  // the only table format written
    std::string cAlias;           // TEMP0100 to TEMP0999
    bool lEscapeFormulas = true;

protected:
    std::optional<Value> getOwn(std::string_view cName) const override;
    bool setOwn(std::string_view cName, const Value& v) override;
    std::vector<std::string> ownNames() const override;
};

}  // namespace brovan
