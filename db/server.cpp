#include "db/server.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "db/binding/mysql_binding.h"
#include "db/builders.h"
#include "db/error.h"
#include "db/internal/commit_statements.h"
#include "db/internal/text_util.h"
#include "db/query.h"
#include "db/registry.h"
#include "db/secrets.h"

namespace brovan {

std::atomic<int> TBrovanSrv::nServerId = 1;
// As the classic command-line client waits for a server; a real statement of this program
// answers in well under the read limit.
std::atomic<int> TBrovanSrv::nDefaultConnectTimeout = 10;
std::atomic<int> TBrovanSrv::nDefaultReadTimeout = 120;
std::atomic<int> TBrovanSrv::nDefaultWriteTimeout = 60;

namespace {

// Queries are made on several threads' connections at once.
std::atomic<long long> lastQueryId = 0;

bool blankOnly(std::string_view s) {
    return s.find_first_not_of(' ') == std::string_view::npos;
}

// How a statement touches the transaction of its session.
enum class TxWord { None, Begin, Commit, Rollback };

TxWord transactionWord(std::string_view sql) {
    auto word = [&](size_t& at) {
        while (at < sql.size() && std::isspace(static_cast<unsigned char>(sql[at]))) ++at;
        std::string w;
        while (at < sql.size() && std::isalpha(static_cast<unsigned char>(sql[at])))
            w += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[at++])));
        return w;
    };
    size_t at = 0;
    std::string first = word(at);
    std::string second = word(at);
    if (second == "WORK") second = word(at);
    if (first == "BEGIN" || (first == "START" && second == "TRANSACTION")) return TxWord::Begin;
    if (first == "COMMIT") return TxWord::Commit;
    if (first == "ROLLBACK" && second != "TO") return TxWord::Rollback;  // not to a savepoint
    return TxWord::None;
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
    NewOptions o;
    o.cHost = cHost;
    o.cUser = cUser;
    o.cPassword = cPassword;
    o.nPort = nPort;
    o.nFlags = nFlags;
    o.cDBName = cDBName;
    o.bOnError = std::move(bOnError);
    o.cNameHost = cNameHost;
    o.bDecrypt = std::move(bDecrypt);
    return New(o);
}

std::shared_ptr<TBrovanSrv> TBrovanSrv::New(const NewOptions& o) {
    std::shared_ptr<TBrovanSrv> s(new TBrovanSrv());
    s->cHost = o.cHost;
    s->cUser = o.cUser;
    s->cPassword_ = o.cPassword;
    s->nPort = o.nPort > 0 ? o.nPort : 3306;
    s->nFlags = o.nFlags;
    s->bDecrypt = o.bDecrypt ? o.bDecrypt : DecryptCallback([](const std::string& v) { return v; });
    s->bOnError = o.bOnError;
    s->lError = false;
    s->nInternalError = 0;
    s->cDBName = std::string(text::trimSpaces(o.cDBName));
    s->lReConnect = true;
    // The limits hold from the first connection on.
    if (o.nConnectTimeout) s->nConnectTimeout = *o.nConnectTimeout;
    if (o.nReadTimeout) s->nReadTimeout = *o.nReadTimeout;
    if (o.nWriteTimeout) s->nWriteTimeout = *o.nWriteTimeout;
    s->hMysql = s->Connect();
    finishNew(s, o.cNameHost);
    return s;
}

std::shared_ptr<TBrovanSrv> TBrovanSrv::Embedded(const std::string& cDBName,
                                                 const std::vector<std::string>& aServerArgs,
                                                 const std::vector<std::string>& aGroups,
                                                 ErrorCallback bOnError,
                                                 const std::string& cNameHost) {
    std::shared_ptr<TBrovanSrv> s(new TBrovanSrv());
    s->lError = false;
    s->bOnError = std::move(bOnError);
    s->nInternalError = 0;
    s->cDBName = cDBName;
    s->bDecrypt = [](const std::string& v) { return v; };
    // Nothing between it and the server can drop it: there is nothing to reconnect.
    s->lReConnect = false;
    s->embedded_ = true;
    s->embeddedArgs_ = aServerArgs;
    s->embeddedGroups_ = aGroups;
    s->hMysql = s->Connect();
    finishNew(s, cNameHost);
    return s;
}

void TBrovanSrv::finishNew(const std::shared_ptr<TBrovanSrv>& s, const std::string& cNameHost) {
    s->connecting_ = true;  // a first connection that fails is reported, not tried again
    s->CheckError();
    s->connecting_ = false;
    if (s->lError)
        s->End();
    else
        s->noteExchange();
    std::string name = cNameHost;
    if (name.empty()) name = "TEMP" + std::to_string(nServerId++);
    s->cNameHost = name;
    registerServer(s, name);
    SETSERVERDEFAULT(s);
}

TBrovanSrv::~TBrovanSrv() = default;

ConnectionHandle TBrovanSrv::Connect(std::optional<std::string> host,
                                     std::optional<std::string> user,
                                     std::optional<std::string> password, std::optional<int> port,
                                     std::optional<unsigned long> flags,
                                     std::optional<std::string> db) {
    bool next = std::exchange(failingOver_, false);
    forgetTableKeys();  // another session, perhaps on another node
    ConnectionHandle h =
        embedded_
            ? MYSQLEMBEDDED(db.value_or(cDBName), embeddedArgs_, embeddedGroups_)
            : connectList(host.value_or(cHost), user.value_or(cUser), password.value_or(cPassword_),
                          port.value_or(nPort), flags.value_or(nFlags), db.value_or(cDBName), next);
    noHandle_ = h ? NoHandleReason{} : MYSQLNOHANDLEREASON();
    return h;
}

void TBrovanSrv::ReConnect() {
    // A lost connection met while connecting or re-running the queries is reported, not
    // chased.
    if (connecting_) return;
    connecting_ = true;
    try {
        failingOver_ = true;  // the server in use was lost: the next one in the list first
        hMysql = Connect();
        if (!connected()) {
            // Reported also with no open query; the queries keep what they hold until a
            // later connection, and each later statement tries again and reports.
            CheckError();
        } else {
            noteExchange();
            for (auto& q : aQueries()) {
                if (q->loading_) continue;  // it is about to send its statement itself
                q->oServer = shared_from_this();
                q->LoadQuery(false);  // the statement as it was sent, not a rebuild
            }
        }
    } catch (...) {
        connecting_ = false;
        throw;
    }
    connecting_ = false;
}

bool TBrovanSrv::connected() const {
    return hMysql && MYSQLLINKSTATE(hMysql) != LinkState::Closed && MYSQLGETERRNO(hMysql) == 0;
}

bool TBrovanSrv::linkAlive() {
    auto ping = [&] {
        if (MYSQLPING(hMysql) == 0) {
            noteExchange();
            return true;
        }
        return MYSQLGETERRNO(hMysql) ==
               kOutOfSyncError;  // out of sync: alive, the statement will say
    };
    switch (MYSQLLINKSTATE(hMysql)) {
        case LinkState::Closed:
            return false;
        case LinkState::Pending:
            return ping();
        case LinkState::Quiet:
            break;
    }
    if (nPingAfterIdle < 0) return true;
    auto idle = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - lastExchange_);
    return idle.count() < nPingAfterIdle || ping();
}

bool TBrovanSrv::readyToSend(std::string_view cSql) {
    if (!hMysql || connecting_) return true;
    TxWord word = transactionWord(cSql);
    // A BEGIN would commit the transaction object's transaction unseen.
    if (word == TxWord::Begin && scopedTransactionRefused("BEGIN")) return false;
    if (transactionLost_) {
        if (word == TxWord::None || word == TxWord::Commit) {
            // What the caller means to commit, or to add to the transaction, is gone.
            if (word == TxWord::Commit) transactionLost_ = false;
            nInternalError = kTransactionLostError;
            CheckError(std::nullopt, std::string(cSql));
            return false;
        }
        transactionLost_ = false;  // rolled back, or a new one begins
    }
    if (!lReConnect || linkAlive()) return true;
    // Found dead before sending: nothing of this statement reached the server.
    bool lostWork = inTransaction_ && word != TxWord::Rollback;
    inTransaction_ = false;
    ReConnect();
    if (lostWork) {
        // After a refused BEGIN the statements meant for it are refused as well.
        transactionLost_ = word != TxWord::Commit;
        nInternalError = kTransactionLostError;
        CheckError(std::nullopt, std::string(cSql));
        return false;
    }
    return connected();
}

void TBrovanSrv::noteExchange() {
    lastExchange_ = Clock::now();
    inTransaction_ = MYSQLINTRANSACTION(hMysql);
}

void TBrovanSrv::noteLoss() {
    if (inTransaction_) transactionLost_ = true;
    inTransaction_ = false;
}

void TBrovanSrv::End() {
    prepared_.reset();  // its statements keep the connection open
    if (hMysql) {
        CloseAllQuery();
        hMysql.reset();
    }
    unregisterServer(cNameHost);
}

bool TBrovanSrv::SqlQuery(std::string_view cSql) {
    // A failure of an earlier statement is not this one's.
    lError = false;
    matchedRows_ = -1;
    if (blankOnly(cSql)) {
        nInternalError = kEmptyStatementError;
        CheckError();
        return false;
    }
    std::string sql(cSql);
    Debug(sql, "SQLQUERY", __LINE__);
    if (!keepsTableKeys(sql)) forgetTableKeys();
    bool sent = readyToSend(sql);
    int rc = 1;
    if (sent) {
        lastStatement_ = sql;
        bool inTransaction = inTransaction_;
        TxWord word = transactionWord(sql);
        bool reported = false;
        rc = sendRetrying(sql, !inTransaction && word == TxWord::None && !deferDeadlock_, reported);
        if (rc == 0) {
            noteExchange();
            matchedRows_ = countRows();  // of the run that counted, before anything else runs
        } else if (!reported && !deferredDeadlock()) {
            // A deadlock rolled back the caller's whole transaction: what follows must not
            // run in autocommit in its place.
            bool lostTransaction = inTransaction && word == TxWord::None && hMysql &&
                                   rolledBack(MYSQLGETERRNO(hMysql));
            CheckError();  // the connector also fails with -1
            if (lostTransaction) {
                transactionLost_ = true;
                inTransaction_ = false;
            }
            leaveRefusingNode();
        }
    }
    if (bOnAfterQuery) bOnAfterQuery(*this, maskSecrets(sql).text);
    return sent && rc == 0;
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
    if (lTransaction && scopedTransactionRefused("MultiQuery")) return false;
    if (aSql.empty()) {
        nInternalError = kMultiQueryArrayError;
        CheckError();
        return false;
    }
    if (lTransaction) {
        // All or nothing cannot hold a statement that commits by itself: what came before
        // it would stay whatever follows. Refused before anything runs.
        for (const std::string& sql : aSql) {
            if (!commitsByItself(sql)) continue;
            nInternalError = kSelfCommittingError;
            CheckError(std::nullopt, sql);
            return false;
        }
    }
    std::string current;
    bool failed = false;
    lastReport_ = {};
    // A batch that a deadlock rolled back is run again as a whole, a bounded number of times.
    for (int attempt = 0;; ++attempt) {
        current.clear();
        failed = false;
        deferDeadlock_ = lTransaction && attempt < nDeadlockRetries;
        deadlockDeferred_ = false;
        runBatch(aSql, lTransaction, current, failed);
        deferDeadlock_ = false;
        if (!failed || !deadlockDeferred_) break;
        RollBack();
        deadlockPause(attempt);
    }
    if (!failed) return true;
    // The server's own error, which the batch's report names beside the statement.
    std::string cause;
    if (lastReport_.number != 0)
        cause = " [" + std::string(lastReport_.internal ? "TBROVAN/" : "MYSQL/") +
                std::to_string(lastReport_.number) + " " + lastReport_.text + "]";
    if (lTransaction && hMysql) {
        // A rollback that failed leaves the batch's transaction open, or the connection
        // dead unnoticed: a new connection holds neither.
        if (RollBack() != 0 && hMysql && lReConnect && !connecting_ &&
            MYSQLLINKSTATE(hMysql) != LinkState::Closed)
            ReConnect();
        // The batch's transaction ends with the batch: nothing the caller sends next
        // belongs to it.
        inTransaction_ = false;
        transactionLost_ = false;
    }
    nInternalError = kMultiQueryError;
    CheckError(std::nullopt, current + cause);
    return false;
}

void TBrovanSrv::runBatch(const std::vector<std::string>& aSql, bool lTransaction,
                          std::string& current, bool& failed) {
    try {
        ErrorTrap trap;
        if (lTransaction) {
            current = "BEGIN";
            failed = !BeginTransaction();
        }
        int total = static_cast<int>(aSql.size()) - 1;
        for (size_t i = 0; i < aSql.size() && !failed; ++i) {
            if (blankOnly(aSql[i])) continue;
            current = aSql[i];
            failed = !SqlQuery(current);
            // Rows a statement gives (a SELECT in a script) are read away: unread, they
            // would refuse the next statement as out of sync.
            if (!failed && hMysql && MYSQLFIELDCOUNT(hMysql) > 0) MYSQLSTORERESULT(hMysql);
            if (!failed && bOnMultiQry) bOnMultiQry(static_cast<int>(i + 1), total);
        }
        if (!failed && lTransaction) {
            current = "COMMIT";
            failed = !CommitTransaction();
        }
    } catch (const TrappedError&) {
        failed = true;
    } catch (const std::exception&) {
        failed = true;
    }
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
    lError = false;
    Debug("COMMITED", "COMMITTRANSACTION", __LINE__);
    if (!readyToSend("COMMIT")) return false;
    if (MYSQLCOMMIT(hMysql) != 0) {
        if (!deferredDeadlock()) CheckError();
        return false;
    }
    noteExchange();
    return true;
}

int TBrovanSrv::RollBack() {
    lError = false;
    Debug("ROLLBACK", "ROLLBACK", __LINE__);
    if (!readyToSend("ROLLBACK")) return 1;
    int rc = MYSQLROLLBACK(hMysql);
    if (rc == 0) noteExchange();
    return rc;
}

bool TBrovanSrv::SelectDB(const std::string& cName) {
    lError = false;
    std::string name(text::trimSpaces(cName));
    if (name.empty()) {
        nInternalError = kEmptyDatabaseNameError;
        CheckError();
        return false;
    }
    if (!readyToSend("USE " + name)) return false;
    forgetTableKeys();  // unqualified names now name other tables
    if (MYSQLSELECTDB(hMysql, name) != 0) {
        cDBName.clear();
        lError = true;
        CheckError();
        return false;
    }
    cDBName = name;
    lError = false;
    noteExchange();
    return true;
}

long long TBrovanSrv::LastInsertID() {
    auto q = Query("SELECT LAST_INSERT_ID() AS last");
    long long id = q ? q->FieldGet("last").toInt() : 0;
    if (q) q->End();
    return id;
}

bool TBrovanSrv::Ping() {
    lError = false;
    if (MYSQLPING(hMysql) == 0) {
        noteExchange();
        return true;
    }
    if (hMysql && lReConnect && !connecting_ &&
        (MYSQLGETERRNO(hMysql) == kServerGoneError || MYSQLGETERRNO(hMysql) == kServerLostError)) {
        // Nothing was lost by the ping itself; a transaction is, and its next statement
        // says so.
        noteLoss();
        ReConnect();
        return false;
    }
    CheckError();
    return false;
}

std::string TBrovanSrv::GetServerInfo() {
    return hMysql ? MYSERVERINFO(hMysql) : std::string();
}

std::string TBrovanSrv::GetClientInfo() {
    return hMysql ? MYCLIENTINFO() : std::string();
}

void TBrovanSrv::Debug(const std::string& cText, const std::string& cOperation, int nLine) {
    if (bDebug) bDebug(maskSecrets(cText).text, cOperation, nLine);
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

}  // namespace brovan
