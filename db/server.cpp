#include "db/server.h"

#include <algorithm>
#include <stdexcept>

#include "db/binding/mysql_binding.h"
#include "db/builders.h"
#include "db/error.h"
#include "db/query.h"
#include "db/registry.h"

int TBrovanSrv::nServerId = 1;

namespace {

long long lastQueryId = 0;

bool blankOnly(std::string_view s) {
    return s.find_first_not_of(' ') == std::string_view::npos;
}

std::string trimmed(std::string_view s) {
    size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

// Raised by MultiQuery's local trap in place of the process-wide handler.
struct TrappedError {};

// Puts the trap in place for its lifetime.
class ErrorTrap {
public:
    ErrorTrap() : previous_(setErrorHandler([](const ErrorRecord&) { throw TrappedError{}; })) {}
    ~ErrorTrap() { setErrorHandler(std::move(previous_)); }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    ErrorHandler previous_;
};

}  // namespace

std::shared_ptr<TBrovanSrv> TBrovanSrv::New(const std::string& cHost, const std::string& cUser,
                                            const std::string& cPassword, int nPort,
                                            unsigned long nFlags, const std::string& cDBName,
                                            ErrorCallback bOnError, const std::string& cNameHost,
                                            DecryptCallback bDecrypt) {
    std::shared_ptr<TBrovanSrv> s(new TBrovanSrv());
    s->cHost = cHost;
    s->cUser = cUser;
    s->cPassword_ = cPassword;
    s->nPort = nPort > 0 ? nPort : 3306;
    s->nFlags = nFlags;
    s->bDecrypt =
        bDecrypt ? std::move(bDecrypt) : DecryptCallback([](const std::string& v) { return v; });
    s->bOnError = std::move(bOnError);
    s->lError = false;
    s->nInternalError = 0;
    s->cDBName = trimmed(cDBName);
    s->lReConnect = true;
    s->hMysql = s->Connect();
    s->CheckError();
    if (s->lError) s->End();
    std::string name = cNameHost;
    if (name.empty()) name = "TEMP" + std::to_string(nServerId++);
    s->cNameHost = name;
    registerServer(s, name);
    SETSERVERDEFAULT(s);
    return s;
}

TBrovanSrv::~TBrovanSrv() = default;

ConnectionHandle TBrovanSrv::Connect(std::optional<std::string> host,
                                     std::optional<std::string> user,
                                     std::optional<std::string> password, std::optional<int> port,
                                     std::optional<unsigned long> flags,
                                     std::optional<std::string> db) {
    return MYSQLCONNECT(host.value_or(cHost), user.value_or(cUser), password.value_or(cPassword_),
                        port.value_or(nPort), flags.value_or(nFlags), db.value_or(cDBName),
                        bDecrypt);
}

void TBrovanSrv::ReConnect() {
    // A lost connection met while re-running the queries is reported, not chased.
    if (reconnecting_) return;
    reconnecting_ = true;
    try {
        hMysql = Connect();
        for (auto& q : aQueries()) {
            q->oServer = shared_from_this();
            q->Refresh();
        }
    } catch (...) {
        reconnecting_ = false;
        throw;
    }
    reconnecting_ = false;
}

void TBrovanSrv::End() {
    if (hMysql) {
        CloseAllQuery();
        hMysql.reset();
    }
    unregisterServer(cNameHost);
}

bool TBrovanSrv::SqlQuery(std::string_view cSql) {
    if (blankOnly(cSql)) {
        nInternalError = 9006;
        CheckError();
        return false;
    }
    std::string sql(cSql);
    Debug(sql, "SQLQUERY", __LINE__);
    int rc = MYSQLQUERY(hMysql, sql);
    if (rc != 0) CheckError();  // the connector also fails with -1
    if (bOnAfterQuery) bOnAfterQuery(*this, sql);
    return rc == 0;
}

std::shared_ptr<TBrovanQry> TBrovanSrv::Query(const std::string& cSql) {
    return TBrovanQry::New(cSql, shared_from_this());
}

std::shared_ptr<TBrovanQry> TBrovanSrv::SelectTable(
    const std::vector<std::string>& aColumns, const std::vector<std::string>& aTables,
    const std::string& cWhere, const std::string& cGroup, const std::string& cHaving,
    const std::string& cOrder, const std::string& cLimit, bool lWithRollUp) {
    return Query(
        BUILDQUERY(aColumns, aTables, cWhere, cGroup, cHaving, cOrder, cLimit, lWithRollUp));
}

bool TBrovanSrv::MultiQuery(const std::vector<std::string>& aSql, bool lTransaction,
                            MultiQryCallback callback) {
    if (callback) bOnMultiQry = std::move(callback);
    if (aSql.empty()) {
        nInternalError = 9024;
        CheckError();
        return false;
    }
    std::string current;
    try {
        ErrorTrap trap;
        if (lTransaction) BeginTransaction();
        int total = static_cast<int>(aSql.size()) - 1;
        for (size_t i = 0; i < aSql.size(); ++i) {
            current = aSql[i];
            if (current.empty()) continue;
            SqlQuery(current);
            if (bOnMultiQry) bOnMultiQry(static_cast<int>(i + 1), total);
        }
        if (lTransaction) CommitTransaction();
        return true;
    } catch (const TrappedError&) {
    } catch (const std::exception&) {
    }
    MYSQLROLLBACK(hMysql);
    RollBack();
    nInternalError = 9025;
    CheckError(std::nullopt, current);
    return false;
}

int TBrovanSrv::NextResult() {
    return MYSQL_NEXT_RESULT(hMysql);
}

bool TBrovanSrv::SetMultiStatement(int nOn) {
    return _SETMULTISTATEMENT(hMysql, nOn);
}

bool TBrovanSrv::BeginTransaction() {
    return SqlQuery("BEGIN");
}

bool TBrovanSrv::CommitTransaction() {
    Debug("COMMITED", "COMMITTRANSACTION", __LINE__);
    return MYSQLCOMMIT(hMysql) == 0;
}

int TBrovanSrv::RollBack() {
    Debug("ROLLBACK", "ROLLBACK", __LINE__);
    return MYSQLROLLBACK(hMysql);
}

bool TBrovanSrv::SelectDB(const std::string& cName) {
    lError = false;
    std::string name = trimmed(cName);
    if (name.empty()) {
        nInternalError = 9000;
        CheckError();
        return false;
    }
    if (MYSQLSELECTDB(hMysql, name) != 0) {
        cDBName.clear();
        lError = true;
        CheckError();
        return false;
    }
    cDBName = name;
    lError = false;
    return true;
}

long long TBrovanSrv::LastInsertID() {
    auto q = Query("SELECT LAST_INSERT_ID() AS last");
    long long id = q ? q->FieldGet("last").toInt() : 0;
    if (q) q->End();
    return id;
}

bool TBrovanSrv::Ping() {
    if (MYSQLPING(hMysql) != 0) {
        CheckError();
        return false;
    }
    return true;
}

std::string TBrovanSrv::GetServerInfo() {
    return hMysql ? MYSERVERINFO(hMysql) : std::string();
}

std::string TBrovanSrv::GetClientInfo() {
    return hMysql ? MYCLIENTINFO() : std::string();
}

void TBrovanSrv::Debug(const std::string& cText, const std::string& cOperation, int nLine) {
    if (bDebug) bDebug(cText, cOperation, nLine);
}

long long TBrovanSrv::GetQueryId() {
    return ++lastQueryId;
}

void TBrovanSrv::AddQuery(const std::shared_ptr<TBrovanQry>& oQry) {
    queries_.emplace_back(oQry->nQryId, oQry);
}

void TBrovanSrv::CloseQuery(long long nQryId) {
    auto it = std::find_if(queries_.begin(), queries_.end(),
                           [&](const auto& e) { return e.first == nQryId; });
    if (it == queries_.end()) return;
    if (auto q = it->second.lock()) q->dropResult();
    queries_.erase(it);
}

void TBrovanSrv::CloseAllQuery() {
    for (auto& q : aQueries()) q->End();
    queries_.clear();
}

std::vector<std::shared_ptr<TBrovanQry>> TBrovanSrv::aQueries() const {
    std::vector<std::shared_ptr<TBrovanQry>> open;
    for (const auto& e : queries_)
        if (auto q = e.second.lock()) open.push_back(std::move(q));
    return open;
}

void TBrovanSrv::forgetQuery(long long nQryId) {
    std::erase_if(queries_, [&](const auto& e) { return e.first == nQryId; });
}

void TBrovanSrv::SetNameServer(const std::string& cName) {
    if (renameServer(cNameHost, cName)) cNameHost = cName;
}
