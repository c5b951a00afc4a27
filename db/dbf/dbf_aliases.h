#pragma once

#include <memory>
#include <string>

#include "db/brovan_export.h"
#include "db/dbf/dbf_reader.h"

namespace brovan {

class TBrovanSrv;

// The process-wide list of open DBF tables, by alias (case ignored). Like the server
// registry it is not locked.
//
// Opens the file under the alias (an alias in use is closed first), at its first record.
// A file that cannot be read or is damaged is reported (9047, 9048, with the reason) through
// the given server's CheckError, else the default server's, else the error handler; the
// result is then nothing.
BROVAN_EXPORT std::shared_ptr<DbfTable> DBFUSE(const std::string& cFile, const std::string& cAlias,
                                               std::shared_ptr<TBrovanSrv> oServer = {});
// The table open under the alias; nothing when none is.
BROVAN_EXPORT std::shared_ptr<DbfTable> DBFSELECT(const std::string& cAlias);
BROVAN_EXPORT void DBFCLOSE(const std::string& cAlias);
BROVAN_EXPORT void DBFCLOSEALL();

}  // namespace brovan
