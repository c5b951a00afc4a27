/*
 * Keeps a process-wide map from alias to open DBF table, so that a table opened by DBFUSE can be
 * found by its alias later. Aliases are compared without spaces and in upper case, so "my db" and
 * "MYDB" name the same table.
 */
#include "db/dbf/dbf_aliases.h"

#include <cctype>
#include <map>

#include "db/error.h"
#include "db/registry.h"
#include "db/server.h"

namespace brovan {

namespace {

std::map<std::string, std::shared_ptr<DbfTable>>& aliases() {
    static std::map<std::string, std::shared_ptr<DbfTable>> open;
    return open;
}

std::string key(const std::string& alias) {
    std::string k;
    for (char c : alias)
        if (c != ' ') k += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return k;
}

}  // namespace

std::shared_ptr<DbfTable> DBFUSE(const std::string& cFile, const std::string& cAlias,
                                 std::shared_ptr<TBrovanSrv> oServer) {
    // Any table already under this alias is dropped first, even when the new open then fails.
    DBFCLOSE(cAlias);
    std::string reason;
    std::shared_ptr<DbfTable> table;
    int fault = kEmptyAliasError;
    if (!key(cAlias).empty()) {
        table = DbfTable::Open(cFile, reason);
        if (table) {
            aliases()[key(cAlias)] = table;
            return table;
        }
        // An empty alias keeps kEmptyAliasError and opens nothing. A failed open is classed by its
        // reason text. The error goes to the given or default server, or to BROVAN_DEFERROR when
        // there is none.
        fault = reason.ends_with("cannot be read") ? kFileReadError : kDbfDamagedError;
    }
    if (!oServer) oServer = GETSERVERDEFAULT();
    if (oServer) {
        oServer->nInternalError = fault;
        oServer->CheckError(std::nullopt, reason);
    } else {
        BROVAN_DEFERROR(nullptr, fault, true, reason);
    }
    return nullptr;
}

std::shared_ptr<DbfTable> DBFSELECT(const std::string& cAlias) {
    auto it = aliases().find(key(cAlias));
    return it == aliases().end() ? nullptr : it->second;
}

void DBFCLOSE(const std::string& cAlias) {
    aliases().erase(key(cAlias));
}

void DBFCLOSEALL() {
    aliases().clear();
}

}  // namespace brovan
