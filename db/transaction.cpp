#include "db/transaction.h"

#include <utility>

#include "db/error.h"
#include "db/server.h"

namespace brovan {

TBrovanTransaction TBrovanSrv::Transaction() {
    lError = false;
    // A BEGIN inside an open transaction would commit it unseen.
    if (scopedTransaction_ || (hMysql && inTransaction_)) {
        nInternalError = kTransactionOpenError;
        CheckError(std::nullopt, std::string("Transaction"));
        return {};
    }
    if (!SqlQuery("BEGIN")) return {};
    scopedTransaction_ = true;
    return TBrovanTransaction(shared_from_this());
}

bool TBrovanSrv::scopedTransactionRefused(const char* operation) {
    if (!scopedTransaction_) return false;
    lError = false;
    nInternalError = kTransactionOpenError;
    CheckError(std::nullopt, std::string(operation));
    return true;
}

TBrovanTransaction::~TBrovanTransaction() {
    if (Active()) RollBack();
}

TBrovanTransaction::TBrovanTransaction(TBrovanTransaction&& other) noexcept
    : server_(std::exchange(other.server_, nullptr)) {}

TBrovanTransaction& TBrovanTransaction::operator=(TBrovanTransaction&& other) noexcept {
    if (this != &other) {
        if (Active()) RollBack();
        server_ = std::exchange(other.server_, nullptr);
    }
    return *this;
}

void TBrovanTransaction::release() {
    server_->scopedTransaction_ = false;
    server_.reset();
}

bool TBrovanTransaction::Commit() {
    if (!Active()) {
        BROVAN_DEFERROR(nullptr, kTransactionEndedError, true, std::string("Commit"));
        return false;
    }
    TBrovanSrv& s = *server_;
    // Ended by other means: the statements since ran each on its own, which no commit
    // of this object may claim. A lost transaction is left to CommitTransaction to report.
    if (s.hMysql && !s.inTransaction_ && !s.transactionLost_) {
        release();
        s.lError = false;
        s.nInternalError = kTransactionEndedElsewhere;
        s.CheckError(std::nullopt, std::string("Commit"));
        return false;
    }
    bool ok = s.CommitTransaction();
    // Whatever became of it, the transaction is over: a commit that failed leaves nothing
    // open, nor a loss that would refuse the statements after it.
    if (!ok && s.hMysql && (s.inTransaction_ || s.transactionLost_)) s.RollBack();
    release();
    return ok;
}

bool TBrovanTransaction::RollBack() {
    if (!Active()) {
        BROVAN_DEFERROR(nullptr, kTransactionEndedError, true, std::string("RollBack"));
        return false;
    }
    TBrovanSrv& s = *server_;
    bool ok = !s.hMysql || s.RollBack() == 0;
    release();
    return ok;
}

}  // namespace brovan
