#pragma once

#include <memory>
#include <string>

#include "db/brovan_export.h"
#include "db/export/export.h"

namespace brovan {

// A spreadsheet (.xlsx) of real cells: numbers as numbers with the column's number format,
// dates and date-times as dates, logicals as booleans, texts as written (long ones
// wrapped), SQL NULL as empty cells. What a cell cannot hold as its type stays a text cell
// with the value's own digits: numbers of more than 15 significant digits, dates before
// 1900. A text longer than a cell holds (32,767 characters) is cut there, shown on a red
// ground and named in aTruncated; the file is written all the same. A bold header
// row with a medium bottom border, column widths from the columns, and with lMakeTotals a
// bold row of SUM formulas under the numeric columns. Memory stays flat in the row count.
class BROVAN_EXPORT TBrovanToExcel : public TBrovanExport {
public:
    static std::shared_ptr<TBrovanToExcel> New(TBrovanExport& oMain);
    bool Export() override;

    bool lOpened = false;  // kept for callers: no running application is attached
    bool lMakeTotals = false;
    std::vector<std::string> aTruncated;  // after Export: "row N, column NAME" of cut texts
    long long nRow = 0;  // after Export: the last row written (from 1) and the column count
    int nCol = 0;
    // The sum function's name and the words for true and false in the user's language (from
    // LC_ALL, LC_MESSAGES or LANG); empty for a language without them. The file itself
    // stores formulas and booleans in the form every spreadsheet program reads.
    std::string cxlSum, cxlTrue, cxlFalse;
    std::string cxyearformat = "yyyy", cxmonthformat = "mm", cxdayformat = "dd";

    // The words of a language ("es", "es_ES.UTF-8", ...): sum, true, false.
    static bool LanguageWords(std::string_view cLanguage, std::string& cSum, std::string& cTrue,
                              std::string& cFalse);
    // The number format of a display picture for a column of that many decimals.
    static std::string NumberFormat(std::string_view cPicture, unsigned nDecimals);
    // The date format of a display picture (the program's MM/DD/YYYY without one).
    std::string DateFormat(std::string_view cPicture) const;

protected:
    std::optional<Value> getOwn(std::string_view cName) const override;
    bool setOwn(std::string_view cName, const Value& v) override;
    std::vector<std::string> ownNames() const override;
};

}  // namespace brovan
