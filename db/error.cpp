/*
 * Keeps one process-wide error handler behind a mutex; by default it writes each record's text to
 * standard error. setErrorHandler swaps the handler, and raiseError calls a copy of it.
 * BROVAN_DEFERROR builds a record from an error number and passes it to raiseError.
 */
#include "db/error.h"

#include <iostream>
#include <mutex>

#include "db/secrets.h"
#include "db/server.h"

namespace brovan {

namespace {

void writeToStderr(const ErrorRecord& record) {
    std::cerr << errorRecordText(record) << '\n';
}

ErrorHandler& handler() {
    // Function-local statics, so the handler and its lock exist at first use.
    static ErrorHandler h = writeToStderr;
    return h;
}

std::mutex& handlerLock() {
    static std::mutex m;
    return m;
}

}  // namespace

ErrorHandler setErrorHandler(ErrorHandler h) {
    if (!h) h = writeToStderr;
    std::lock_guard lock(handlerLock());
    // After the swap, h holds the old handler, which is returned.
    handler().swap(h);
    return h;
}

void raiseError(const ErrorRecord& record) {
    // A copy, called outside the lock: a handler may replace itself while it runs, and
    // several threads may report at once.
    ErrorHandler h;
    {
        std::lock_guard lock(handlerLock());
        h = handler();
    }
    h(record);
}

std::string errorRecordText(const ErrorRecord& r) {
    // Subsystem TBROVAN with code 9006 starts "Error TBROVAN/9006  " and then the description; the
    // operation follows after a colon only when it is set.
    std::string text =
        "Error " + r.subsystem + "/" + std::to_string(r.subcode) + "  " + r.description;
    if (!r.operation.empty()) text += ": " + r.operation;
    return text;
}

void BROVAN_DEFERROR(const TBrovanSrv* oServer, int nError, bool lInternal,
                     const std::optional<std::string>& cExtra) {
    ErrorRecord r;
    r.subsystem = lInternal ? "TBROVAN" : "MYSQL";
    r.subcode = nError;
    r.severity = 2;
    if (lInternal)
        r.description = "Internal Error:" + BRV_GETERROTEXT(nError);
    else if (oServer)
        r.description = oServer->ErrorTxt();
    // Extra text goes through maskSecrets, and a space is appended even when there is no extra
    // text. Without a server, a non-internal error gets only that.
    r.description += " " + (cExtra ? maskSecrets(*cExtra).text : std::string());
    raiseError(r);
}

}  // namespace brovan
