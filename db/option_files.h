#pragma once

#include <optional>
#include <string>

#include "db/brovan_export.h"

namespace brovan {

// What the client library's option files give for a connection: the groups [client],
// [client-server], [client-mariadb] and cGroup, of the file cFile alone, or of the usual
// files (the system's, then ~/.my.cnf) when cFile is empty. A setting the files do not give
// is absent. The files are read by the client library itself, as its own clients read them;
// nothing is sent (a file that names a TCP protocol makes one attempt to reach its host,
// which is closed at once). Always empty in the library over the embedded server.
struct OptionFileSettings {
    std::optional<std::string> host, user, password, socket, database;
    std::optional<int> port;
};
BROVAN_EXPORT OptionFileSettings MYSQLOPTIONFILES(const std::string& cFile,
                                                  const std::string& cGroup);

}  // namespace brovan
