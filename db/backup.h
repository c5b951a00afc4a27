#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/brovan_export.h"
#include "db/server.h"

namespace brovan {

// Backup and Restore of the given server, or of the default one when none is given.
BROVAN_EXPORT void _BACKUPMYSQL(std::shared_ptr<TBrovanSrv> oServer,
                                const std::vector<std::string>& aTables, const std::string& cFile,
                                bool lDrop = false, bool lOverwrite = false, long long nStep = 500,
                                std::optional<std::string> cHeader = {},
                                const std::string& cFooter = {}, bool lCancel = false,
                                TBrovanSrv::BackupCallback bOnBackUp = {});
BROVAN_EXPORT void _RESTOREMYSQL(std::shared_ptr<TBrovanSrv> oServer, const std::string& cFile,
                                 bool lCancel = false, TBrovanSrv::RestoreCallback bOnRestore = {});

}  // namespace brovan
