/*
 * Creates queries bound to a server, loads their stored results, moves through the rows and
 * releases them. New picks the server, gives the row buffer its fill, registers the query and
 * loads it when a statement is given. LoadQuery and LoadNextQuery send the statement or step to
 * the next result; takeResult then either stores the result (structure, counts, buffer keys,
 * current row) or empties the query and reports. GetRow clamps a row number to the result, and
 * fetchCurrent copies that row's raw bytes and marks every buffer field pending. releaseRow must
 * run before a result is dropped, so that pending fields are typed while raw_ still views the row.
 */
#include "db/query.h"

#include <algorithm>
#include <limits>

#include "db/binding/mysql_binding.h"
#include "db/error.h"
#include "db/server.h"
#include "db/switches.h"

namespace brovan {

std::shared_ptr<TBrovanQry> TBrovanQry::New(std::optional<std::string> cQuery,
                                            const ServerChoice& xServer) {
    std::shared_ptr<TBrovanSrv> server;
    // The choice is empty for the default server, a server, another query whose server is shared,
    // or a server name; a null query gives no server and so the error below.
    if (std::holds_alternative<std::monostate>(xServer))
        server = GETSERVERDEFAULT();
    else if (auto* s = std::get_if<std::shared_ptr<TBrovanSrv>>(&xServer))
        server = *s;
    else if (auto* q = std::get_if<std::shared_ptr<TBrovanQry>>(&xServer))
        server = *q ? (*q)->oServer : nullptr;
    else
        server = GETSERVERFROMNAME(std::get<std::string>(xServer));
    if (!server) {
        BROVAN_DEFERROR(nullptr, kNoServerError, true);
        return nullptr;
    }
    std::shared_ptr<TBrovanQry> q(new TBrovanQry());
    // The buffer lives inside the query, so the query outlives every use of this.
    q->hRow.setFill([self = q.get()](size_t i) {
        // Slot i of the buffer is column i + 1, typed from the current raw row only when first
        // read.
        return self->fromRaw(static_cast<int>(i) + 1, self->raw_.at(static_cast<unsigned>(i)));
    });
    q->oServer = server;
    q->cQuery = cQuery.value_or(std::string());
    q->nQryId = TBrovanSrv::GetQueryId();
    // Registered under a fresh id; the destructor makes the server forget that id.
    server->AddQuery(q);
    if (cQuery) q->LoadQuery();
    return q;
}

TBrovanQry::~TBrovanQry() {
    if (oServer) oServer->forgetQuery(nQryId);
}

void TBrovanQry::LoadQuery(bool lBuildDatas) {
    bool caseSensitive = B_SETCASESENSITIVE();
    if (bOnLoadQuery) bOnLoadQuery(*this);
    struct Loading {
        bool& flag;
        explicit Loading(bool& f) : flag(f) { flag = true; }
        ~Loading() { flag = false; }
    } loading(loading_);
    if (params_) {
        loadPrepared(lBuildDatas, caseSensitive);
        return;
    }
    // A failed send returns early, so the previous result and position stay as they were.
    if (!oServer->SqlQuery(cQuery)) return;
    if (lBuildDatas) BuildDatas();
    takeResult(caseSensitive, cQuery);
}

void TBrovanQry::LoadNextQuery() {
    int n = oServer->NextResult();
    // -1 ends quietly, a positive value is reported as an error, and 0 takes the next result.
    if (n == -1) return;
    if (n > 0) {
        CheckError();
        return;
    }
    bool caseSensitive = B_SETCASESENSITIVE();
    if (bOnLoadQuery) bOnLoadQuery(*this);
    takeResult(caseSensitive, std::nullopt);
}

void TBrovanQry::takeResult(bool caseSensitive, const std::optional<std::string>& cExtra) {
    releaseRow();
    hResult.reset();
    ResultHandle res = MYSQLSTORERESULT(oServer->hMysql);
    if (res) {
        oServer->noteExchange();
        storeResult(res, caseSensitive);
        return;
    }
    // No rows to keep: none came (a statement without rows), or the transfer failed (a
    // server error at some row, a lost connection, a timeout), which the check reports.
    emptyResult();
    CheckError(std::nullopt, cExtra);
}

void TBrovanQry::storeResult(const ResultHandle& res, bool caseSensitive) {
    hResult = res;
    aStructure = MYSQLRESULTSTRUCTURE(hResult, caseSensitive, B_LOGICALVALUE());
    nRecCount = static_cast<long long>(MYSQLNUMROWS(hResult));
    // The row number survives a reload, at least 1; GetRow clamps it to the new count.
    nRecNo = std::max(1LL, nRecNo);
    nFCount = static_cast<int>(aStructure.size());
    lEof = nRecCount == 0;
    lBof = true;
    std::vector<std::string> keys;
    keys.reserve(aStructure.size());
    nameWords_.clear();
    for (const FieldDesc& f : aStructure) {
        // Buffer keys are the column names behind an underscore, e.g. column "start" becomes
        // "_start".
        keys.push_back("_" + f.name);
        nameWords_.emplace_back(f.name);
    }
    hRow.reset(keys);
    // quickSlot checks this generation to know the buffer's keys are still the columns.
    slotsGeneration_ = hRow.generation();
    oldRow_.reset(std::move(keys));
    oldRowSaved_ = false;
    GetRow();
}

void TBrovanQry::releaseRow() {
    hRow.materialize();
    raw_ = RawRow();
}

void TBrovanQry::dropResult() {
    releaseRow();
    hResult.reset();
}

void TBrovanQry::emptyResult() {
    dropResult();
    aStructure.clear();
    nFCount = 0;
    nRecCount = 0;
    nRecNo = 0;
    lBof = lEof = true;
    hRow.reset({});
    oldRow_.reset({});
    oldRowSaved_ = false;
}

void TBrovanQry::End() {
    oRow.reset();
    if (oServer) oServer->CloseQuery(nQryId);
    dropResult();
}

void TBrovanQry::CheckError(std::optional<int> nError, std::optional<std::string> cExtra) {
    oServer->CheckError(nError, std::move(cExtra));
}

long long TBrovanQry::GetRow(std::optional<long long> row) {
    if (!hResult) {
        oServer->nInternalError = kResultHandleError;
        nRecNo = 0;
        CheckError();
        return 0;
    }
    // With 10 rows: 0 gives Bof on row 1, 12 gives Eof on row 10, 4 gives row 4; an empty result
    // gives both on row 1.
    long long n = row.value_or(nRecNo);
    if (nRecCount == 0) {
        lBof = lEof = true;
        nRecNo = 1;
    } else if (n >= 1 && n <= nRecCount) {
        lBof = lEof = false;
        nRecNo = n;
    } else if (n > nRecCount) {
        lBof = false;
        lEof = true;
        nRecNo = nRecCount;
    } else {
        lBof = true;
        lEof = false;
        nRecNo = 1;
    }
    fetchCurrent();
    return nRecNo;
}

void TBrovanQry::fetchCurrent() {
    // Rows are numbered from 1, the seek from 0: row 1 is offset 0.
    hResult->seek(static_cast<unsigned long long>(nRecNo - 1));
    fetchRawRow(hResult, raw_);
    if (nRecCount > 0 && raw_.row) {
        // Each field is typed when it is first read (see RowBuffer).
        hRow.markPending();
        oldRowSaved_ = false;
    }
}

long long TBrovanQry::Skip(long long nRows) {
    // The next row of a walk: inside the rows, no bound to meet and nothing to tell.
    if (nRows == 1 && hResult && nRecNo >= 1 && nRecNo < nRecCount) {
        ++nRecNo;
        lBof = lEof = false;
        fetchCurrent();
        return 1;
    }
    long long before = nRecNo;
    long long target = 0;
    // Past the range of row numbers is past the first or the last row all the same.
    if (__builtin_add_overflow(nRecNo, nRows, &target))
        target = nRows > 0 ? std::numeric_limits<long long>::max()
                           : std::numeric_limits<long long>::min();
    long long r = GetRow(target);
    // r is 0 only without a result; a zero move fires no callback.
    if (r > 0 && nRows != 0) {
        if (lEof && bEof) bEof(*this);
        if (lBof && bBof) bBof(*this);
    }
    // Returns the rows actually moved: on row 8 of 10, Skip(5) returns 2.
    return nRecNo - before;
}

ValueArray TBrovanQry::aRowOriginal() const {
    ValueArray row(static_cast<size_t>(nFCount));
    if (raw_.row)
        for (int i = 0; i < nFCount; ++i) row[i] = Value(std::string(raw_.at(i)));
    return row;
}

}  // namespace brovan
