// Host lists, cluster nodes and deadlock retries of TBrovanSrv.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "db/binding/mysql_binding.h"
#include "db/host_list.h"
#include "db/server.h"

namespace brovan {

namespace {

// What a cluster node says of itself; a plain server has no such values and gives no rows
// (a query that cannot fail, so that a plain server's connection carries no error).
constexpr std::string_view kNodeProbe =
    "SELECT UPPER(VARIABLE_NAME), UPPER(VARIABLE_VALUE) FROM information_schema.GLOBAL_VARIABLES"
    " WHERE VARIABLE_NAME = 'WSREP_ON' UNION ALL"
    " SELECT UPPER(VARIABLE_NAME), UPPER(VARIABLE_VALUE) FROM information_schema.GLOBAL_STATUS"
    " WHERE VARIABLE_NAME IN ('WSREP_READY', 'WSREP_CLUSTER_SIZE')";

// Reads (1), updates and deletes (2) wait for the writes the cluster committed before
// them. An insert needs no wait: a conflict with a row it has not seen yet fails its
// certification and is retried as a deadlock.
constexpr std::string_view kCausalReads = "SET SESSION wsrep_sync_wait = 3";

}  // namespace

bool TBrovanSrv::rolledBack(unsigned nError) {
    return nError == kDeadlockError || nError == kLockWaitTimeoutError ||
           nError == kCommitRefusedError;
}

std::string TBrovanSrv::CurrentHost() const {
    return hMysql ? hostInUse_ : std::string();
}

ConnectionHandle TBrovanSrv::connectList(const std::string& cHosts, const std::string& cUser,
                                         const std::string& cPassword, int nPort,
                                         unsigned long nFlags, const std::string& cDBName,
                                         bool lNext) {
    auto decode = [&](const std::string& s) { return bDecrypt ? bDecrypt(s) : s; };
    std::string database = decode(cDBName);
    std::string password = decode(cPassword);
    std::string user = decode(cUser);
    std::string hosts = decode(cHosts);
    // A text that is no list is handed over whole: the client library says what is wrong.
    std::vector<HostEntry> entries =
        PARSEHOSTLIST(hosts, nPort).value_or(std::vector<HostEntry>{{hosts, nPort}});
    ConnectTimeouts limits{nConnectTimeout, nReadTimeout, nWriteTimeout};
    auto shorter = [](int limit, int bound) { return limit > 0 ? std::min(limit, bound) : bound; };
    if (entries.size() > 1 && nHostConnectTimeout > 0)
        limits.connect = shorter(limits.connect, nHostConnectTimeout);
    hostCount_ = entries.size();
    interactiveRead_ =
        entries.size() > 1 && nHostReadTimeout > 0 ? shorter(nReadTimeout, nHostReadTimeout) : 0;
    if (interactiveRead_ > 0 && longStatements_ == 0) limits.read = interactiveRead_;
    if (hostAt_ >= entries.size()) hostAt_ = 0;
    size_t first = lNext ? (hostAt_ + 1) % entries.size() : hostAt_;

    ConnectionHandle failed;    // the last attempt that failed, whose error is reported
    ConnectionHandle notReady;  // a node that answered but takes no statements
    size_t notReadyAt = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t at = (first + i) % entries.size();
        const HostEntry& e = entries[at];
        ConnectionHandle h =
            MYSQLCONNECT(e.host, user, password, e.port, nFlags, database, {}, limits);
        if (!h) return h;  // no connection object: reported as such
        NodeState state = MYSQLGETERRNO(h) == 0 ? prepareSession(h) : NodeState::Failed;
        if (state == NodeState::Failed) {
            failed = h;
            continue;
        }
        if (state == NodeState::NotReady) {
            if (!notReady) {
                notReady = h;
                notReadyAt = at;
            }
            continue;
        }
        hostAt_ = at;
        hostInUse_ = e.host + ":" + std::to_string(e.port);
        lCluster = state == NodeState::Ready;
        return h;
    }
    if (notReady) {
        // Better a node that answers with its reason than none.
        hostAt_ = notReadyAt;
        hostInUse_ = entries[notReadyAt].host + ":" + std::to_string(entries[notReadyAt].port);
        lCluster = true;
        return notReady;
    }
    lCluster = false;
    hostInUse_.clear();
    return failed;
}

TBrovanSrv::NodeState TBrovanSrv::prepareSession(const ConnectionHandle& h) {
    if (MYSQLQUERY(h, kNodeProbe) != 0) return NodeState::Failed;
    ResultHandle res = MYSQLSTORERESULT(h);
    if (!res) return NodeState::Failed;
    bool wsrepOn = false, ready = false;
    long long size = 0;
    for (RawRow row = fetchRawRow(res); row.row && row.count == 2; fetchRawRow(res, row)) {
        std::string_view name = row.at(0), value = row.at(1);
        if (name == "WSREP_ON") wsrepOn = value == "ON" || value == "1";
        if (name == "WSREP_READY") ready = value == "ON" || value == "1";
        if (name == "WSREP_CLUSTER_SIZE") size = std::atoll(std::string(value).c_str());
    }
    if (!wsrepOn || size == 0) return NodeState::Plain;
    if (!ready) return NodeState::NotReady;
    return MYSQLQUERY(h, kCausalReads) == 0 ? NodeState::Ready : NodeState::Failed;
}

int TBrovanSrv::sendRetrying(const std::string& cSql, bool lRetry, bool& lReported) {
    lReported = false;
    const bool movable = !inTransaction_;
    int rc = MYSQLQUERY(hMysql, cSql);
    for (int attempt = 0, moves = 0; rc != 0 && hMysql;) {
        unsigned n = MYSQLGETERRNO(hMysql);
        if (rolledBack(n) && lRetry && attempt < nDeadlockRetries) {
            // Rolled back whole: nothing of it stayed, so sending it again runs it once.
            deadlockPause(attempt++);
        } else if (n == kNodeNotReadyError && movable && ++moves < static_cast<int>(hostCount_) &&
                   lReConnect && !connecting_) {
            // Refused before it ran: it goes to the next node that is ready.
            failingOver_ = true;
            ReConnect();
            if (!connected()) {
                lReported = true;  // no node answers: ReConnect said so
                return rc;
            }
        } else {
            break;
        }
        Debug(cSql, "SQLQUERY", __LINE__);
        rc = MYSQLQUERY(hMysql, cSql);
    }
    return rc;
}

void TBrovanSrv::leaveRefusingNode() {
    if (!hMysql || MYSQLGETERRNO(hMysql) != kNodeNotReadyError || hostCount_ < 2 || !lReConnect ||
        connecting_)
        return;
    // The transaction cannot end on a node that left the cluster.
    if (inTransaction_) transactionLost_ = true;
    inTransaction_ = false;
    failingOver_ = true;
    ReConnect();
}

bool TBrovanSrv::deferredDeadlock() {
    if (!deferDeadlock_ || !hMysql || !rolledBack(MYSQLGETERRNO(hMysql))) return false;
    deadlockDeferred_ = true;
    return true;
}

void TBrovanSrv::applyReadLimit() {
    if (!hMysql || interactiveRead_ <= 0) return;
    MYSQLSETREADTIMEOUT(hMysql, longStatements_ > 0 ? nReadTimeout : interactiveRead_);
}

TBrovanSrv::LongStatements::LongStatements(TBrovanSrv& oServer) : server_(oServer) {
    if (server_.longStatements_++ == 0) server_.applyReadLimit();
}

TBrovanSrv::LongStatements::~LongStatements() {
    if (--server_.longStatements_ == 0) server_.applyReadLimit();
}

void TBrovanSrv::deadlockPause(int nAttempt) {
    // Growing, with some spread, so that two writers that met do not meet again in step.
    thread_local std::minstd_rand spread(std::random_device{}());
    int ms = (10 << std::min(nAttempt, 6)) + static_cast<int>(spread() % 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace brovan
