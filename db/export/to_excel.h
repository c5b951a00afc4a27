#pragma once

#include <memory>
#include <string>

#include "db/export/export.h"

namespace brovan {

// A spreadsheet (.xlsx) of real cells: numbers as numbers with the column's number format,
// dates as dates, logicals as booleans, texts as written (long ones wrapped). A bold header
// row with a medium bottom border, column widths from the columns, and with lMakeTotals a
// bold row of SUM formulas under the numeric columns. Memory stays flat in the row count.
class TBrovanToExcel : public TBrovanExport {
public:
    static std::shared_ptr<TBrovanToExcel> New(TBrovanExport& oMain);
    bool Export() override;

    bool lOpened = false;  // kept for callers: no running application is attached
    bool lMakeTotals = false;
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
