#pragma once

#include <memory>

#include "db/brovan_export.h"
#include "db/error_codes.h"

namespace brovan {

class TBrovanSrv;

// A transaction that rolls back when it leaves scope unless it was committed:
//   auto t = srv->Transaction();
//   srv->hInsert(...);
//   if (!t.Commit()) ...;  // reported through the server's error callback
// Made by TBrovanSrv::Transaction, one at a time per connection. It keeps its server alive.
// It follows the server's rules for transactions: a transaction lost with its connection
// refuses every further statement (9046) until the object commits (which then fails) or
// rolls back, and so ends it.
class BROVAN_EXPORT TBrovanTransaction {
public:
    TBrovanTransaction() = default;  // holds no transaction
    ~TBrovanTransaction();           // rolls back what was not committed
    // Takes over the other's transaction, which then holds none; assigning rolls back what this one
    // held.
    TBrovanTransaction(TBrovanTransaction&& other) noexcept;
    TBrovanTransaction& operator=(TBrovanTransaction&& other) noexcept;
    TBrovanTransaction(const TBrovanTransaction&) = delete;
    TBrovanTransaction& operator=(const TBrovanTransaction&) = delete;

    // Whether the object holds an open transaction (began, not yet committed or rolled back).
    bool Active() const { return server_ != nullptr; }
    // Commits and ends the transaction; false after reporting when nothing was committed
    // (the commit failed, the transaction was lost or ended by other means, or there was
    // none). After a failed commit the transaction is over: it is rolled back.
    bool Commit();
    // Rolls back and ends the transaction; false when there was none or the server refused.
    bool RollBack();

private:
    friend class TBrovanSrv;
    explicit TBrovanTransaction(std::shared_ptr<TBrovanSrv> server) : server_(std::move(server)) {}
    void release();  // the server holds no transaction object any more

    std::shared_ptr<TBrovanSrv> server_;
};

}  // namespace brovan
