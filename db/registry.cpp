/*
 * Keeps the process's named servers and its default server, each reached only under one mutex, and
 * offers free functions that act on a server given directly, through a query, by name, or through
 * the default. Name lookups use text::sameAscii and take the first entry that matches. Every
 * shared_ptr that may be the last one to a server is released only after the guard that removed it
 * has unlocked, and servers are ended from copies taken out of the lock.
 */
#include "db/registry.h"

#include <algorithm>
#include <mutex>

#include "db/binding/field_desc.h"
#include "db/error.h"
#include "db/internal/text_util.h"
#include "db/literals.h"
#include "db/query.h"
#include "db/server.h"

namespace brovan {

namespace {

struct Entry {
    std::shared_ptr<TBrovanSrv> server;
    std::string name;
};

// Guards the registry and the default server. Never held while a server is called: End
// unregisters, and reports reach handlers that may call back in.
std::mutex& registryLock() {
    // Function-local statics are made on first use, and C++11 makes that initialisation
    // thread-safe, so the registry needs no set-up call.
    static std::mutex m;
    return m;
}

std::vector<Entry>& entries() {
    static std::vector<Entry> list;
    return list;
}

std::shared_ptr<TBrovanSrv>& defaultServer() {
    static std::shared_ptr<TBrovanSrv> s;
    return s;
}

std::vector<Entry>::iterator findEntry(const std::string& name) {
    return std::find_if(entries().begin(), entries().end(),
                        [&](const Entry& e) { return text::sameAscii(e.name, name); });
}

void invalidHost() {
    BROVAN_DEFERROR(nullptr, kServerNameError, true);
}

std::shared_ptr<TBrovanSrv> orDefault(std::shared_ptr<TBrovanSrv> s) {
    return s ? s : GETSERVERDEFAULT();
}

}  // namespace

void registerServer(const std::shared_ptr<TBrovanSrv>& oServer, const std::string& cName) {
    std::lock_guard lock(registryLock());
    // Names already present are not checked, so a second server of the same name stays hidden
    // behind the first until that one is unregistered or renamed.
    entries().push_back({oServer, cName});
}

void unregisterServer(const std::string& cName) {
    std::shared_ptr<TBrovanSrv> leaving;  // let go of after the lock: its end may report
    std::lock_guard lock(registryLock());
    auto it = findEntry(cName);
    if (it == entries().end()) return;
    // leaving is declared before the guard, so it is destroyed after the mutex unlocks and the
    // server's last reference goes with the lock free.
    leaving = std::move(it->server);
    entries().erase(it);
}

bool renameServer(const std::string& cOld, const std::string& cNew) {
    std::lock_guard lock(registryLock());
    auto it = findEntry(cOld);
    if (it == entries().end()) return false;
    // Only the first matching entry is renamed, and the new name may already belong to another
    // entry.
    it->name = cNew;
    return true;
}

std::vector<std::shared_ptr<TBrovanSrv>> registeredServers() {
    std::lock_guard lock(registryLock());
    std::vector<std::shared_ptr<TBrovanSrv>> out;
    // The list is copied so that callers can call the servers without the lock held.
    for (const Entry& e : entries()) out.push_back(e.server);
    return out;
}

void SETSERVERDEFAULT(const std::shared_ptr<TBrovanSrv>& oServer) {
    // The new default is copied before locking; after the swap, previous holds the old default,
    // which is released once the guard has unlocked.
    std::shared_ptr<TBrovanSrv> previous = oServer;
    std::lock_guard lock(registryLock());
    defaultServer().swap(previous);
}

std::shared_ptr<TBrovanSrv> GETSERVERDEFAULT() {
    std::lock_guard lock(registryLock());
    return defaultServer();
}

std::shared_ptr<TBrovanSrv> GETSERVERFROMNAME(const std::optional<std::string>& cName) {
    if (!cName) return nullptr;
    std::lock_guard lock(registryLock());
    auto it = findEntry(*cName);
    return it == entries().end() ? nullptr : it->server;
}

std::optional<std::string> _SELECTHOST(const ServerChoice& xServer) {
    std::shared_ptr<TBrovanSrv> chosen;
    // The choice is resolved without the lock; GETSERVERFROMNAME and SETSERVERDEFAULT each take it
    // on their own.
    if (auto* s = std::get_if<std::shared_ptr<TBrovanSrv>>(&xServer)) {
        chosen = *s;
    } else if (auto* q = std::get_if<std::shared_ptr<TBrovanQry>>(&xServer)) {
        chosen = *q ? (*q)->oServer : nullptr;
    } else if (auto* n = std::get_if<std::string>(&xServer)) {
        chosen = GETSERVERFROMNAME(*n);
    } else {
        // With no server given, the default stays as it is and only its name is returned, with
        // nothing reported when there is no default.
        auto current = GETSERVERDEFAULT();
        if (!current) return std::nullopt;
        return current->cNameHost;
    }
    // A null server, a query without a server, or an unknown name reports kServerNameError and
    // leaves the default unchanged.
    if (!chosen) {
        invalidHost();
        return std::nullopt;
    }
    SETSERVERDEFAULT(chosen);
    return chosen->cNameHost;
}

void _CLOSEHOSTS(const ServerChoice& xServer) {
    if (auto* s = std::get_if<std::shared_ptr<TBrovanSrv>>(&xServer)) {
        if (*s) (*s)->End();
        return;
    }
    if (auto* q = std::get_if<std::shared_ptr<TBrovanQry>>(&xServer)) {
        if (*q && (*q)->oServer) (*q)->oServer->End();
        return;
    }
    auto* n = std::get_if<std::string>(&xServer);
    if (!n) return;
    std::string name = *n;
    // Spaces are removed and case is ignored only for the ALL test, so " all " and "All" both end
    // every server; any other name is looked up as given.
    std::erase(name, ' ');
    if (lowerAscii(name) == "all") {
        // Each registered server is ended from a snapshot taken outside the lock. The list is then
        // emptied under the lock, and because gone is declared before the guard, the old entries
        // are destroyed after it is released.
        for (auto& s : registeredServers()) s->End();
        std::vector<Entry> gone;  // let go of after the lock
        std::lock_guard lock(registryLock());
        gone.swap(entries());
        return;
    }
    if (auto s = GETSERVERFROMNAME(*n))
        s->End();
    else
        invalidHost();
}

void _BEGINTRANSACTION(std::shared_ptr<TBrovanSrv> s) {
    // With no server given and no default, these forwarders do nothing and report nothing.
    if ((s = orDefault(s))) s->BeginTransaction();
}

void _COMMITTRANSACTION(std::shared_ptr<TBrovanSrv> s) {
    if ((s = orDefault(s))) s->CommitTransaction();
}

void _ROLLBACK(std::shared_ptr<TBrovanSrv> s) {
    if ((s = orDefault(s))) s->RollBack();
}

void _INSERTMYSQL(std::shared_ptr<TBrovanSrv> s, const std::string& cTable,
                  const std::vector<std::string>& aColumns, const ValueArray& aValues) {
    if ((s = orDefault(s))) s->Insert(cTable, aColumns, aValues);
}

void _UPDATEMYSQL(std::shared_ptr<TBrovanSrv> s, const std::string& cTable,
                  const std::vector<std::string>& aColumns, const ValueArray& aValues,
                  const std::string& cWhere) {
    if ((s = orDefault(s))) s->Update(cTable, aColumns, aValues, cWhere);
}

std::shared_ptr<TBrovanQry> _SELECTTABLE(std::shared_ptr<TBrovanSrv> s, const ValueArray& aColumns,
                                         const ValueArray& aTables, const std::string& cWhere,
                                         const std::string& cGroup, const std::string& cHaving,
                                         const std::string& cOrder, const std::string& cLimit,
                                         bool lWithRollUp) {
    // Null when no server is given and there is no default.
    if (!(s = orDefault(s))) return nullptr;
    return s->SelectTable(textsOf(CHECKARRAY(aColumns)), textsOf(CHECKARRAY(aTables)), cWhere,
                          cGroup, cHaving, cOrder, cLimit, lWithRollUp);
}

}  // namespace brovan
