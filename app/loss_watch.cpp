/*
 * Wraps the connection's error callback for a LossWatch's lifetime: a report of unknown fate sets
 * the flag, and every report still goes on to the callback it replaced.
 */
#include "app/loss_watch.h"

#include "db/error.h"
#include "db/error_codes.h"

using namespace brovan;

LossWatch::LossWatch(TBrovanSrv& oServer, bool lStatements)
    : server_(oServer), previous_(oServer.bOnError) {
    server_.bOnError = [this, lStatements](TBrovanSrv& s, int nError, bool lInternal,
                                           const std::optional<std::string>& cExtra) {
        // With lStatements, a loss reported without its statement does not count.
        if (errorCategory(nError, lInternal) == ErrorCategory::kFateUnknown &&
            (!lStatements || (cExtra && !cExtra->empty())))
            lost_ = true;
        // An empty callback stands for the process-wide handler.
        if (previous_)
            previous_(s, nError, lInternal, cExtra);
        else
            BROVAN_DEFERROR(&s, nError, lInternal, cExtra);
    };
}

LossWatch::~LossWatch() {
    server_.bOnError = std::move(previous_);
}
