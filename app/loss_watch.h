#pragma once

#include "db/server.h"

// For its lifetime, notes whether the connection reported losing its link to the server
// (2006, 2013): a write sent then may have run although no answer came. The reports still
// go where they went before.
class LossWatch {
public:
    explicit LossWatch(brovan::TBrovanSrv& oServer);
    ~LossWatch();
    LossWatch(const LossWatch&) = delete;
    LossWatch& operator=(const LossWatch&) = delete;

    bool lost() const { return lost_; }

private:
    brovan::TBrovanSrv& server_;
    brovan::TBrovanSrv::ErrorCallback previous_;
    bool lost_ = false;
};
