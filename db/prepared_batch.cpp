#include <algorithm>

#include "db/binding/statements.h"
#include "db/builders.h"
#include "db/error.h"
#include "db/server.h"

namespace brovan {

namespace {

bool lostConnection(int n) {
    return n == 2006 || n == 2013;
}

}  // namespace

BatchReport TBrovanSrv::ExecuteBatch(std::string_view cSql, const std::vector<ValueArray>& aRows,
                                     int nStep, bool lTransaction) {
    BatchReport r;
    r.nRows = static_cast<long long>(aRows.size());
    lError = false;
    lastReport_ = {};
    auto fail = [&](long long row) {
        r.nFailedRow = row;
        r.nError = lastReport_.number ? lastReport_.number : 9039;
        r.lInternal = lastReport_.number ? lastReport_.internal : true;
        r.cError = lastReport_.text;
        return r;
    };
    if (cSql.find_first_not_of(" \t\r\n\f\v;") == std::string_view::npos) {
        nInternalError = 9006;
        CheckError();
        return fail(-1);
    }
    std::string sql(cSql);
    // Every row the same shape, every value one that binds: refused before anything runs.
    for (size_t i = 0; i < aRows.size(); ++i) {
        bool bad = std::any_of(aRows[i].begin(), aRows[i].end(),
                               [](const Value& v) { return v.isArray() || v.isMap(); });
        if (bad || aRows[i].size() != aRows[0].size()) {
            nInternalError = bad ? 9080 : 9081;
            CheckError(std::nullopt, sql);
            return fail(static_cast<long long>(i));
        }
    }
    if (aRows.empty()) return r;
    // Inside the caller's transaction the batch is part of it; otherwise it has its own.
    const bool own = lTransaction && !inTransaction_;
    if (own && !BeginTransaction()) return fail(-1);
    const size_t step = static_cast<size_t>(std::max(1, nStep));
    bool arrays = true;
    size_t done = 0;
    std::shared_ptr<Statement> st;
    while (done < aRows.size()) {
        size_t count = arrays ? std::min(step, aRows.size() - done) : 1;
        st = runPrepared(sql, [&](Statement& s) {
            if (count > 1 && !s.takesArrays()) {
                arrays = false;  // one by one from here on
                count = 1;
            }
            return count > 1 ? s.bindRows(aRows, done, count) : s.bind(aRows[done]);
        });
        if (!st) break;
        done += count;
        if (!own) r.nDone = static_cast<long long>(done);
    }
    if (done == aRows.size()) {
        if (own && !CommitTransaction()) {
            // Refused or lost at the very end: with the transaction, nothing stayed.
            inTransaction_ = false;
            transactionLost_ = false;
            return fail(-1);
        }
        if (own) r.nDone = r.nRows;
        return r;
    }
    // The exchange that failed was rolled back as one statement. Which of its rows the
    // server refused is found by sending them one at a time in a transaction that is
    // rolled back: nothing of them stays.
    size_t count = arrays ? std::min(step, aRows.size() - done) : 1;
    BatchReport out = fail(count == 1 ? static_cast<long long>(done) : -1);
    out.nDone = r.nDone;
    bool lost = !out.lInternal && lostConnection(out.nError);
    if (lost && !own && !transactionLost_) out.lUnknown = true;
    if (!lost && !out.lInternal && count > 1) {
        std::shared_ptr<Statement> probe = preparedFor(sql);
        bool opened = !inTransaction_ && SqlQuery("BEGIN");
        bool saved = !opened && SqlQuery("SAVEPOINT brovan_batch");
        if (probe->prepared() && (opened || saved)) {
            for (size_t k = done; k < done + count; ++k) {
                if (probe->bind(aRows[k]) != 0) break;
                if (!probe->execute()) {
                    if (!lostConnection(static_cast<int>(probe->errorNo())))
                        out.nFailedRow = static_cast<long long>(k);
                    break;
                }
            }
            if (opened)
                RollBack();
            else
                SqlQuery("ROLLBACK TO SAVEPOINT brovan_batch");
        }
    }
    if (own && hMysql) {
        // The batch's transaction ends with the batch: nothing it wrote stays.
        if (!lost) RollBack();
        inTransaction_ = false;
        transactionLost_ = false;
        out.nDone = 0;
    }
    return out;
}

BatchReport TBrovanSrv::InsertBatch(const std::string& cTable,
                                    const std::vector<std::string>& aColumns,
                                    const std::vector<ValueArray>& aRows, int nStep,
                                    bool lTransaction) {
    if (aColumns.empty() || cTable.find_first_not_of(" \t") == std::string::npos) {
        nInternalError = aColumns.empty() ? 9007 : 9008;
        CheckError();
        BatchReport r;
        r.nRows = static_cast<long long>(aRows.size());
        r.nError = aColumns.empty() ? 9007 : 9008;
        r.lInternal = true;
        r.cError = BRV_GETERROTEXT(r.nError);
        return r;
    }
    std::string sql = "INSERT INTO " + sqlTableName(cTable) + " (";
    std::string marks;
    for (size_t i = 0; i < aColumns.size(); ++i) {
        sql += (i ? "," : "") + sqlName(aColumns[i]);
        marks += i ? ",?" : "?";
    }
    return ExecuteBatch(sql + ") VALUES (" + marks + ")", aRows, nStep, lTransaction);
}

}  // namespace brovan
