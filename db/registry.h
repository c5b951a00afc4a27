#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "db/value.h"

namespace brovan {

class TBrovanSrv;
class TBrovanQry;

// The process-wide server registry (names compared without regard to case) and the
// default server.
void registerServer(const std::shared_ptr<TBrovanSrv>& oServer, const std::string& cName);
void unregisterServer(const std::string& cName);
bool renameServer(const std::string& cOld, const std::string& cNew);
std::vector<std::shared_ptr<TBrovanSrv>> registeredServers();

void SETSERVERDEFAULT(const std::shared_ptr<TBrovanSrv>& oServer);
std::shared_ptr<TBrovanSrv> GETSERVERDEFAULT();
std::shared_ptr<TBrovanSrv> GETSERVERFROMNAME(const std::optional<std::string>& cName);

using ServerChoice = std::variant<std::monostate, std::shared_ptr<TBrovanSrv>,
                                  std::shared_ptr<TBrovanQry>, std::string>;
// Makes the server (or the query's server, or the server of that name) the default; the
// name of the default server, or nothing after reporting 9036.
std::optional<std::string> _SELECTHOST(const ServerChoice& xServer);
// Ends the server, the server of that name, or every server for "ALL".
void _CLOSEHOSTS(const ServerChoice& xServer);

// Forwarders to the given server, or to the default one when none is given.
void _BEGINTRANSACTION(std::shared_ptr<TBrovanSrv> oServer = {});
void _COMMITTRANSACTION(std::shared_ptr<TBrovanSrv> oServer = {});
void _ROLLBACK(std::shared_ptr<TBrovanSrv> oServer = {});
void _INSERTMYSQL(std::shared_ptr<TBrovanSrv> oServer, const std::string& cTable,
                  const std::vector<std::string>& aColumns, const ValueArray& aValues);
void _UPDATEMYSQL(std::shared_ptr<TBrovanSrv> oServer, const std::string& cTable,
                  const std::vector<std::string>& aColumns, const ValueArray& aValues,
                  const std::string& cWhere = {});
std::shared_ptr<TBrovanQry> _SELECTTABLE(
    std::shared_ptr<TBrovanSrv> oServer, const ValueArray& aColumns, const ValueArray& aTables,
    const std::string& cWhere = {}, const std::string& cGroup = {}, const std::string& cHaving = {},
    const std::string& cOrder = {}, const std::string& cLimit = {}, bool lWithRollUp = false);

}  // namespace brovan
