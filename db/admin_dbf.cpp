// Copying an open DBF table into a table of the server.
#include <algorithm>

#include "db/admin_text.h"
#include "db/builders.h"
#include "db/dbf/dbf_aliases.h"
#include "db/literals.h"
#include "db/server.h"

namespace brovan {

using namespace admin;

std::optional<bool> TBrovanSrv::InsertFromDbf(const std::string& cTable, const std::string& cAlias,
                                              int nStep, const std::vector<std::string>& aFields,
                                              std::function<void()> bOnStep,
                                              const std::string& cOnDuplicate) {
    auto fail = [&](int number, std::optional<std::string> extra = std::nullopt) {
        nInternalError = number;
        CheckError(std::nullopt, std::move(extra));
        return std::optional<bool>(false);
    };
    if (trimmed(cTable).empty()) return fail(9008);
    if (trimmed(cAlias).empty()) return fail(9041);
    std::shared_ptr<DbfTable> dbf = DBFSELECT(cAlias);
    if (!dbf) return fail(9049, trimmed(cAlias));
    if (nStep < 1) nStep = 500;

    std::vector<std::string> names = aFields;
    if (names.empty())
        for (const DbfField& f : dbf->Fields()) names.push_back(f.name);
    std::vector<FieldDesc> columns = TableStructure(cTable);
    if (columns.empty()) return false;  // reported
    std::vector<size_t> positions;
    std::string columnText;
    for (const std::string& name : names) {
        auto pos = dbf->FieldPos(name);
        bool inTable = std::any_of(columns.begin(), columns.end(), [&](const FieldDesc& c) {
            return upper(c.name) == upper(trimmed(name));
        });
        if (!pos || !inTable) return fail(9042, trimmed(name));
        positions.push_back(*pos);
        if (!columnText.empty()) columnText += ",";
        columnText += sqlName(name);
    }
    const std::string head =
        "INSERT INTO " + sqlTableName(cTable) + " ( " + columnText + ") VALUES";
    const std::string tail =
        cOnDuplicate.empty() ? std::string() : " ON DUPLICATE KEY UPDATE " + cOnDuplicate;

    std::optional<bool> last;
    std::string records;
    int inBatch = 0;
    for (; !dbf->Eof(); dbf->Skip()) {
        std::string record;
        for (size_t pos : positions) {
            std::string reason;
            auto value = dbf->FieldGet(pos, reason);
            if (!value) return fail(9048, reason);
            if (!record.empty()) record += ",";
            record += CLIPVALUE2SQL(*value, std::nullopt, true, false, hMysql);
        }
        if (inBatch) records += ",";
        records += "(" + record + ")";
        if (++inBatch == nStep) {
            if (bOnStep) bOnStep();
            last = SqlQuery(head + records + tail);
            records.clear();
            inBatch = 0;
        }
    }
    if (inBatch) last = SqlQuery(head + records + tail);
    return last;
}

}  // namespace brovan
