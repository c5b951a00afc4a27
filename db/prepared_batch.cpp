#include <algorithm>

#include "db/binding/statements.h"
#include "db/builders.h"
#include "db/error.h"
#include "db/server.h"

namespace brovan {

namespace {

bool lostConnection(int n) {
    return n == kServerGoneError || n == kServerLostError;
}

// A refusal of the row's values (a repeated key, a value that does not fit): the server
// undid the statement alone, and the other rows can go without it.
bool refusesRow(unsigned n, bool rolledBackWhole) {
    return n != 0 && n < 2000 && !rolledBackWhole && n != kUnknownPreparedError &&
           n != kReprepareError;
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
        r.nError = lastReport_.number ? lastReport_.number : kNoConnectionError;
        r.lInternal = lastReport_.number ? lastReport_.internal : true;
        r.cError = lastReport_.text;
        return r;
    };
    if (cSql.find_first_not_of(" \t\r\n\f\v;") == std::string_view::npos) {
        nInternalError = kEmptyStatementError;
        CheckError();
        return fail(-1);
    }
    std::string sql(cSql);
    // Every row the same shape, every value one that binds: refused before anything runs.
    for (size_t i = 0; i < aRows.size(); ++i) {
        bool bad = std::any_of(aRows[i].begin(), aRows[i].end(),
                               [](const Value& v) { return v.isArray() || v.isMap(); });
        if (bad || aRows[i].size() != aRows[0].size()) {
            nInternalError = bad ? kUnbindableValueError : kPlaceholderCountError;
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
    // Not all or nothing: the rows of an exchange the server refused (undone as one
    // statement) go again one at a time, so that every refused row is named and the
    // others are stored. False: the batch stops at row done, with why reported.
    bool bound = false;  // the exchange was prepared and bound: the server refused its run
    auto settle = [&](size_t count) {
        const unsigned first = static_cast<unsigned>(lastReport_.number);
        if (!bound || lastReport_.internal || !refusesRow(first, rolledBack(first))) return false;
        if (count == 1) {
            r.aRefused.push_back(
                {static_cast<long long>(done), lastReport_.number, lastReport_.text});
            ++done;
            return true;
        }
        bool told = false;  // the exchange's report told the first refusal
        for (const size_t end = done + count; done < end; ++done) {
            std::shared_ptr<Statement> one = preparedFor(sql);
            if (!one->prepared() || one->bind(aRows[done]) != 0) {
                CheckError(one->errorNo() ? std::optional<int>(one->errorNo()) : std::nullopt, sql);
                return false;
            }
            if (one->execute()) {
                noteExchange();
                continue;
            }
            const unsigned n = one->errorNo();
            if (!refusesRow(n, rolledBack(n))) {
                // It may have run when the connection died under it: not sent again.
                r.lUnknown = lostConnection(static_cast<int>(n)) && !transactionLost_;
                if (rolledBack(n) && inTransaction_) {
                    transactionLost_ = true;
                    inTransaction_ = false;
                }
                CheckError(static_cast<int>(n), sql);
                return false;
            }
            if (told) CheckError(static_cast<int>(n), sql);
            told = true;
            r.aRefused.push_back({static_cast<long long>(done), static_cast<int>(n), one->error()});
        }
        return true;
    };
    while (done < aRows.size()) {
        size_t count = arrays ? std::min(step, aRows.size() - done) : 1;
        bound = false;
        st = runPrepared(sql, [&](Statement& s) {
            if (count > 1 && !s.takesArrays()) {
                arrays = false;  // one by one from here on
                count = 1;
            }
            const int fault = count > 1 ? s.bindRows(aRows, done, count) : s.bind(aRows[done]);
            bound = fault == 0;
            return fault;
        });
        if (st) {
            done += count;
        } else if (lTransaction || !settle(count)) {
            break;
        }
        if (!own) r.nDone = static_cast<long long>(done);
    }
    if (!lTransaction) {
        r.nDone = static_cast<long long>(done);
        if (done < aRows.size()) {
            // Stopped: why, besides the rows refused before.
            BatchReport out = fail(r.aRefused.empty() ? -1 : r.aRefused.front().nRow);
            out.aRefused = std::move(r.aRefused);
            out.nDone = r.nDone;
            out.lUnknown =
                r.lUnknown || (!out.lInternal && lostConnection(out.nError) && !transactionLost_);
            return out;
        }
        if (!r.aRefused.empty()) {
            r.nFailedRow = r.aRefused.front().nRow;
            r.nError = r.aRefused.front().nError;
            r.cError = r.aRefused.front().cError;
        }
        return r;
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
    if (out.nFailedRow >= 0) out.aRefused.push_back({out.nFailedRow, out.nError, out.cError});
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
        nInternalError = aColumns.empty() ? kEmptyValuesError : kEmptyTableError;
        CheckError();
        BatchReport r;
        r.nRows = static_cast<long long>(aRows.size());
        r.nError = aColumns.empty() ? kEmptyValuesError : kEmptyTableError;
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
