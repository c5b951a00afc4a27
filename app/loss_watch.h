#pragma once

#include "db/server.h"

// For its lifetime, notes whether the connection reported losing its link to the server
// (2006, 2013): a write sent then may have run although no answer came. The reports still
// go where they went before.
class LossWatch {
public:
    // lStatements: only a loss reported with the statement it met counts; a connection
    // that could not be made again before the statement went out sent nothing. A COMMIT's
    // loss is reported without its statement: watched with false.
    explicit LossWatch(brovan::TBrovanSrv& oServer, bool lStatements = true);
    ~LossWatch();
    LossWatch(const LossWatch&) = delete;
    LossWatch& operator=(const LossWatch&) = delete;

    bool lost() const { return lost_; }

private:
    brovan::TBrovanSrv& server_;
    brovan::TBrovanSrv::ErrorCallback previous_;
    bool lost_ = false;
};
