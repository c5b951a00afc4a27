#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/brovan_export.h"
#include "db/script_statements.h"
#include "db/server.h"

namespace brovan {

// oServer:ExecuteScript(cFile, bOnMultiQry) on the given server, or on the default one.
BROVAN_EXPORT void _EXECUTESCRIPT(std::shared_ptr<TBrovanSrv> oServer, const std::string& cFile,
                                  TBrovanSrv::MultiQryCallback bOnMultiQry = {});

}  // namespace brovan
