#pragma once

#include <string>
#include <vector>

namespace brovan {

// A row of a batch that the server refused, and why.
struct BatchRefusal {
    long long nRow = -1;  // counted from 0 in the order given
    int nError = 0;
    std::string cError;
};

// What a batch of bound rows did (TBrovanSrv::ExecuteBatch, InsertBatch). Rows are
// counted from 0 in the order given. The rows before nDone were sent: each is stored unless
// aRefused names it; none from nDone on is stored (but see lUnknown). All or nothing, a
// batch that failed keeps nothing (nDone 0); otherwise it goes on past a refused row.
struct BatchReport {
    long long nRows = 0;        // rows given
    long long nDone = 0;        // rows sent, stored unless refused
    long long nFailedRow = -1;  // the first row refused; -1: none, or not known
    int nError = 0;             // why the batch stopped, or the first refusal (0: every row went)
    bool lInternal = false;     // nError is one of the library's own
    std::string cError;         // its text
    // The connection died while rows were on their way: rows from nDone on may or may not
    // be stored, and none was sent again.
    bool lUnknown = false;
    // Every row the server refused, in order. All or nothing: the row that stopped it.
    std::vector<BatchRefusal> aRefused;
    bool ok() const { return nError == 0; }
};
}  // namespace brovan
