#pragma once

#include <string>

namespace brovan {

// What a batch of bound rows did (TBrovanSrv::ExecuteBatch, InsertBatch). Rows are
// counted from 0 in the order given; the first nDone rows are stored and none after them.
struct BatchReport {
    long long nRows = 0;        // rows given
    long long nDone = 0;        // rows stored
    long long nFailedRow = -1;  // the row the server refused; -1: none, or not known
    int nError = 0;             // why the batch stopped (0: every row went)
    bool lInternal = false;     // nError is one of the library's own
    std::string cError;         // its text
    // The connection died while rows were on their way: rows from nDone on may or may not
    // be stored, and none was sent again.
    bool lUnknown = false;
    bool ok() const { return nError == 0; }
};

}  // namespace brovan
