#include <list>
#include <unordered_map>

#include "db/binding/statements.h"
#include "db/builders.h"
#include "db/internal/write_arguments.h"
#include "db/query.h"
#include "db/secrets.h"
#include "db/server.h"
#include "db/switches.h"

namespace brovan {

// The prepared statements of one connection by their text, the most recently used first.
struct PreparedCache {
    ConnectionHandle conn;
    std::list<std::pair<std::string, std::shared_ptr<Statement>>> order;
    std::unordered_map<std::string_view, decltype(order)::iterator> byText;

    void drop(const std::string& cSql) {
        auto it = byText.find(cSql);
        if (it == byText.end()) return;
        auto at = it->second;
        byText.erase(it);
        order.erase(at);
    }
};

namespace {

bool blankText(std::string_view s) {
    return s.find_first_not_of(" \t\r\n\f\v;") == std::string_view::npos;
}

// The server no longer knows the statement (deallocated, or its tables changed under it):
// nothing of it ran, and preparing it again is safe.
bool needsPreparing(unsigned n) {
    return n == kUnknownPreparedError || n == kReprepareError;
}

bool connectionLost(unsigned n) {
    return n == kServerGoneError || n == kServerLostError;
}

}  // namespace

std::shared_ptr<Statement> TBrovanSrv::preparedFor(const std::string& cSql) {
    // Statements die with the connection they were prepared on.
    if (!prepared_ || prepared_->conn != hMysql) {
        prepared_.reset();
        prepared_ = std::make_shared<PreparedCache>();
        prepared_->conn = hMysql;
    }
    PreparedCache& c = *prepared_;
    if (auto it = c.byText.find(cSql); it != c.byText.end()) {
        c.order.splice(c.order.begin(), c.order, it->second);
        return it->second->second;
    }
    auto st = std::make_shared<Statement>(hMysql, cSql);
    if (!st->prepared()) return st;  // not kept: the caller reports it
    c.order.emplace_front(cSql, st);
    c.byText.emplace(c.order.front().first, c.order.begin());
    while (c.order.size() > static_cast<size_t>(std::max(1, nPreparedKept))) {
        c.byText.erase(c.order.back().first);
        c.order.pop_back();
    }
    return st;
}

std::shared_ptr<Statement> TBrovanSrv::runPrepared(const std::string& cSql,
                                                   const std::function<int(Statement&)>& bind) {
    bool reconnected = false, reprepared = false;
    int deadlocks = 0;
    const bool inTransaction = inTransaction_;
    for (;;) {
        if (!hMysql) {
            CheckError(std::nullopt, cSql);
            return nullptr;
        }
        std::shared_ptr<Statement> st = preparedFor(cSql);
        if (!st->prepared()) {
            unsigned n = st->errorNo();
            // Preparing runs nothing: on a connection lost meanwhile it is prepared again
            // on a new one, unless a transaction went with the old one.
            if (connectionLost(n) && !inTransaction_ && lReConnect && !connecting_ &&
                !reconnected) {
                reconnected = true;
                prepared_.reset();
                ReConnect();
                if (!connected()) return nullptr;  // ReConnect reported it
                continue;
            }
            if (n == 0) nInternalError = kNoConnectionError;
            CheckError(n ? std::optional<int>(static_cast<int>(n)) : std::nullopt, cSql);
            return nullptr;
        }
        if (int fault = bind(*st); fault != 0) {
            nInternalError = fault;
            CheckError(std::nullopt, cSql);
            return nullptr;
        }
        if (st->execute()) return st;
        unsigned n = st->errorNo();
        if (needsPreparing(n) && !reprepared) {
            reprepared = true;
            prepared_->drop(cSql);
            continue;
        }
        if (rolledBack(n) && !inTransaction && !deferDeadlock_ && deadlocks < nDeadlockRetries) {
            // Rolled back whole outside a transaction: sending it again runs it once.
            deadlockPause(deadlocks++);
            continue;
        }
        if (deferredDeadlock()) return nullptr;
        bool lostTransaction = inTransaction && rolledBack(n);
        // Also a statement whose connection died under it: it may have run, so it is
        // reported and not sent again; CheckError replaces the connection.
        CheckError(static_cast<int>(n), cSql);
        if (lostTransaction) {
            transactionLost_ = true;
            inTransaction_ = false;
        }
        return nullptr;
    }
}

bool TBrovanSrv::Execute(std::string_view cSql, const ValueArray& aParams) {
    lError = false;
    matchedRows_ = -1;
    if (blankText(cSql)) {
        nInternalError = kEmptyStatementError;
        CheckError();
        return false;
    }
    std::string sql(cSql);
    Debug(sql, "EXECUTE", __LINE__);
    bool ok = false;
    if (readyToSend(sql)) {
        lastStatement_ = sql;
        auto st = runPrepared(sql, [&](Statement& s) { return s.bind(aParams); });
        if (st) {
            bool failed = false;
            // Rows it gives (a SELECT run for its effect) are read away: the connection
            // must be free for the next statement.
            st->storeResult(failed);
            ok = !failed;
            if (failed) CheckError(static_cast<int>(st->errorNo()), sql);
            noteExchange();
            matchedRows_ = countRows();
        }
    }
    if (bOnAfterQuery) bOnAfterQuery(*this, maskSecrets(sql).text);
    return ok;
}

std::shared_ptr<TBrovanQry> TBrovanSrv::Query(const std::string& cSql, const ValueArray& aParams) {
    auto q = TBrovanQry::New(std::nullopt, shared_from_this());
    if (!q) return q;
    q->cQuery = cSql;
    q->params_ = aParams;
    q->LoadQuery();
    return q;
}

bool TBrovanSrv::InsertBound(const std::string& cTable, const std::vector<std::string>& aColumns,
                             const ValueArray& aValues) {
    if (!WriteArgumentsFit(*this, cTable, aColumns.size(), aValues.size(), true)) return false;
    std::string sql = "INSERT INTO " + sqlTableName(cTable) + " (";
    std::string marks;
    for (size_t i = 0; i < aColumns.size(); ++i) {
        sql += (i ? "," : "") + sqlName(aColumns[i]);
        marks += i ? ",?" : "?";
    }
    sql += ") VALUES (" + marks + ")";
    return Execute(sql, aValues);
}

void TBrovanQry::loadPrepared(bool lBuildDatas, bool caseSensitive) {
    const ValueArray& values = *params_;
    auto st = oServer->runPrepared(cQuery, [&](Statement& s) { return s.bind(values); });
    if (!st) return;
    if (lBuildDatas) BuildDatas();
    releaseRow();
    hResult.reset();
    bool failed = false;
    ResultHandle res = st->storeResult(failed);
    if (res) {
        oServer->noteExchange();
        storeResult(res, caseSensitive);
        return;
    }
    emptyResult();
    if (failed) CheckError(static_cast<int>(st->errorNo()), cQuery);
}

}  // namespace brovan
