#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/server.h"

namespace brovan {

// oServer:ExecuteScript(cFile, bOnMultiQry) on the given server, or on the default one.
void _EXECUTESCRIPT(std::shared_ptr<TBrovanSrv> oServer, const std::string& cFile,
                    TBrovanSrv::MultiQryCallback bOnMultiQry = {});

// A script cut into its statements at each ";" outside quoted texts, backquoted names and
// comments. A piece holding nothing but blanks and comments is an empty entry (which
// MultiQuery skips), so the entries keep their places: "a;b;" gives a, b and "".
std::vector<std::string> scriptStatements(std::string_view cScript);

}  // namespace brovan
