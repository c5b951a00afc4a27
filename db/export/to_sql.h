#pragma once

#include <memory>
#include <optional>
#include <string>

#include "db/brovan_export.h"
#include "db/export/export.h"

namespace brovan {

// SQL statements that rebuild the query's table: optionally DROP TABLE and its CREATE
// TABLE, then one INSERT per row of the stored result (all rows, whatever the current one).
// Replayed into a server they give back the same rows byte for byte: SQL NULL stays NULL
// and the empty text '', bytes of binary columns go as hexadecimal literals, names are
// quoted, and the script sets the character set it is written in.
class BROVAN_EXPORT TBrovanToSql : public TBrovanExport {
public:
    // A query that does not read one table is reported (9033); the writer then writes nothing.
    static std::shared_ptr<TBrovanToSql> New(TBrovanExport& oMain);
    bool Export() override;

    bool lDropTable = true;

protected:
    std::optional<Value> getOwn(std::string_view cName) const override;
    bool setOwn(std::string_view cName, const Value& v) override;
    std::vector<std::string> ownNames() const override;

private:
    std::optional<std::string> table_;  // as the statement names it
};

}  // namespace brovan
