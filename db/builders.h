#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/brovan_export.h"
#include "db/handles.h"
#include "db/value.h"

namespace brovan {

BROVAN_EXPORT std::string BUILDQUERY(const std::vector<std::string>& aColumns = {},
                                     const std::vector<std::string>& aTables = {},
                                     const std::string& cWhere = {}, const std::string& cGroup = {},
                                     const std::string& cHaving = {},
                                     const std::string& cOrder = {}, const std::string& cLimit = {},
                                     bool lWithRollUp = false);

// A column name for a statement: as written (less outer blanks) when it is a plain name,
// otherwise between backquotes, which every SQL mode (ANSI_QUOTES too) reads as a name.
BROVAN_EXPORT std::string sqlName(std::string_view cName);
// A table name, optionally "database.table", each part as sqlName writes it.
BROVAN_EXPORT std::string sqlTableName(std::string_view cTable);

// One row, or with lMulti a list of rows. Texts are escaped unless lNoEscape (for the
// connection when one is given).
BROVAN_EXPORT std::string BUILDINSERT(const std::string& cTable,
                                      const std::vector<std::string>& aColumns,
                                      const ValueArray& aValues, bool lNoEscape = false,
                                      bool lMulti = false, const std::string& cOnDuplicate = {},
                                      const ConnectionHandle& hMysql = {});

// Field definitions of CreateTable: {name, type, length, decimals, not-null, default}.
BROVAN_EXPORT std::optional<int> VERIFYSTRUCTURE(const std::vector<ValueArray>& aStruct);
BROVAN_EXPORT std::string FNOTNULL(const ValueArray& aField, const std::string& cPrimaryKey,
                                   const std::string& cAutoIncrement);

}  // namespace brovan
