// Copying an open DBF table into a table of the server.
#include <algorithm>

#include "db/builders.h"
#include "db/dbf/dbf_aliases.h"
#include "db/internal/admin_text.h"
#include "db/internal/text_util.h"
#include "db/literals.h"
#include "db/server.h"
#include "db/switches.h"

namespace brovan {

using namespace admin;

// Copies the records of the DBF work area, from its current record to its end, into cTable, with
// nStep rows in each multi-row INSERT. It gives false after reporting a fault, std::nullopt when
// no record is left to copy, and otherwise the result of the last INSERT sent.
std::optional<bool> TBrovanSrv::InsertFromDbf(const std::string& cTable, const std::string& cAlias,
                                              int nStep, const std::vector<std::string>& aFields,
                                              std::function<void()> bOnStep,
                                              const std::string& cOnDuplicate) {
    // Every early exit goes through here: the error number is set and reported through CheckError,
    // with the alias, field name or read failure as extra detail.
    auto fail = [&](int number, std::optional<std::string> extra = std::nullopt) {
        nInternalError = number;
        CheckError(std::nullopt, std::move(extra));
        return std::optional<bool>(false);
    };
    if (text::trimSpaces(cTable).empty()) return fail(kEmptyTableError);
    if (text::trimSpaces(cAlias).empty()) return fail(kEmptyAliasError);
    std::shared_ptr<DbfTable> dbf = DBFSELECT(cAlias);
    if (!dbf) return fail(kDbfAliasError, std::string(text::trimSpaces(cAlias)));
    // A step of zero or less means 500 rows per statement.
    if (nStep < 1) nStep = 500;

    std::vector<std::string> names = aFields;
    // With no field list, every DBF field is copied, so each of them must also be a column of the
    // table.
    if (names.empty())
        for (const DbfField& f : dbf->Fields()) names.push_back(f.name);
    // TableStructure reports its own failure, so an empty answer returns without a second report.
    std::vector<FieldDesc> columns = TableStructure(B_LOWERCASE(cTable));
    if (columns.empty()) return false;  // reported
    std::vector<size_t> positions;
    std::vector<bool> nullable;  // the column takes NULL
    std::string columnText;
    for (const std::string& name : names) {
        auto pos = dbf->FieldPos(name);
        auto column = std::find_if(columns.begin(), columns.end(), [&](const FieldDesc& c) {
            return text::upperLocale(c.name) == text::upperLocale(text::trimSpaces(name));
        });
        if (!pos || column == columns.end())
            return fail(kDbfFieldsError, std::string(text::trimSpaces(name)));
        positions.push_back(*pos);
        nullable.push_back((column->flags & 1) == 0);
        if (!columnText.empty()) columnText += ",";
        // The INSERT names the column with the DBF field's spelling; the match above ignores case,
        // so both spellings reach the same column.
        columnText += sqlName(name);
    }
    // Each field's literal by its kind in the table: a blank number or date is NULL.
    std::vector<char> kinds;
    // Example: a field of type 'F' or 'I' is written as a number, and a type not listed here, such
    // as 'C', is written as text.
    for (size_t pos : positions) {
        switch (dbf->Fields()[pos].type) {
            case 'N':
            case 'F':
            case 'I':
                kinds.push_back('N');
                break;
            case 'D':
            case 'L':
            case 'M':
                kinds.push_back(dbf->Fields()[pos].type);
                break;
            default:
                kinds.push_back('C');
        }
    }
    const std::string head =
        "INSERT INTO " + sqlTableName(cTable) + " ( " + columnText + ") VALUES";
    const std::string tail =
        cOnDuplicate.empty() ? std::string() : " ON DUPLICATE KEY UPDATE " + cOnDuplicate;

    // Stays empty when the loop never runs, which is why an empty copy gives std::nullopt rather
    // than true.
    std::optional<bool> last;
    std::string records;
    int inBatch = 0;
    for (; !dbf->Eof(); dbf->Skip()) {
        std::string record;
        for (size_t i = 0; i < positions.size(); ++i) {
            if (!record.empty()) record += ",";
            // A blank memo is how NULL is written; an empty text has a block of its own.
            if (kinds[i] == 'M' && nullable[i] && dbf->FieldBlank(positions[i])) {
                record += "NULL";
                continue;
            }
            std::string reason;
            auto value = dbf->FieldGet(positions[i], reason);
            // A record that cannot be read stops the copy, and batches already sent stay in the
            // table.
            if (!value) return fail(kDbfDamagedError, reason);
            record += CLIPVALUE2SQL(*value, kinds[i], true, false, hMysql);
        }
        if (inBatch) records += ",";
        records += "(" + record + ")";
        // Example: with nStep 500 and 1200 records, two full batches go out here and the last 200
        // rows go out after the loop. bOnStep runs only before full batches.
        if (++inBatch == nStep) {
            if (bOnStep) bOnStep();
            last = SqlQuery(head + records + tail);
            // A refused batch ends the copy: it is reported, and the result says so.
            if (!*last) return last;
            records.clear();
            inBatch = 0;
        }
    }
    if (inBatch) last = SqlQuery(head + records + tail);
    return last;
}

}  // namespace brovan
