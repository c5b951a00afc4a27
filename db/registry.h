#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "db/brovan_export.h"
#include "db/value.h"

namespace brovan {

class TBrovanSrv;
class TBrovanQry;

// The process-wide server registry (names compared without regard to case) and the
// default server.
BROVAN_EXPORT void registerServer(const std::shared_ptr<TBrovanSrv>& oServer,
                                  const std::string& cName);
BROVAN_EXPORT void unregisterServer(const std::string& cName);
BROVAN_EXPORT bool renameServer(const std::string& cOld, const std::string& cNew);
BROVAN_EXPORT std::vector<std::shared_ptr<TBrovanSrv>> registeredServers();

BROVAN_EXPORT void SETSERVERDEFAULT(const std::shared_ptr<TBrovanSrv>& oServer);
BROVAN_EXPORT std::shared_ptr<TBrovanSrv> GETSERVERDEFAULT();
BROVAN_EXPORT std::shared_ptr<TBrovanSrv> GETSERVERFROMNAME(
    const std::optional<std::string>& cName);

using ServerChoice = std::variant<std::monostate, std::shared_ptr<TBrovanSrv>,
                                  std::shared_ptr<TBrovanQry>, std::string>;
// Makes the server (or the query's server, or the server of that name) the default; the
// name of the default server, or nothing after reporting 9036.
BROVAN_EXPORT std::optional<std::string> _SELECTHOST(const ServerChoice& xServer);
// Ends the server, the server of that name, or every server for "ALL".
BROVAN_EXPORT void _CLOSEHOSTS(const ServerChoice& xServer);

// Forwarders to the given server, or to the default one when none is given.
BROVAN_EXPORT void _BEGINTRANSACTION(std::shared_ptr<TBrovanSrv> oServer = {});
BROVAN_EXPORT void _COMMITTRANSACTION(std::shared_ptr<TBrovanSrv> oServer = {});
BROVAN_EXPORT void _ROLLBACK(std::shared_ptr<TBrovanSrv> oServer = {});
BROVAN_EXPORT void _INSERTMYSQL(std::shared_ptr<TBrovanSrv> oServer, const std::string& cTable,
                                const std::vector<std::string>& aColumns,
                                const ValueArray& aValues);
BROVAN_EXPORT void _UPDATEMYSQL(std::shared_ptr<TBrovanSrv> oServer, const std::string& cTable,
                                const std::vector<std::string>& aColumns, const ValueArray& aValues,
                                const std::string& cWhere = {});
BROVAN_EXPORT std::shared_ptr<TBrovanQry> _SELECTTABLE(
    std::shared_ptr<TBrovanSrv> oServer, const ValueArray& aColumns, const ValueArray& aTables,
    const std::string& cWhere = {}, const std::string& cGroup = {}, const std::string& cHaving = {},
    const std::string& cOrder = {}, const std::string& cLimit = {}, bool lWithRollUp = false);

}  // namespace brovan
