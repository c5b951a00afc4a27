// Errors: the library never throws; a failure is reported, then the operation gives false,
// 0, an empty text or no value. Reports go to the server's callback, when one is set, or to
// the process-wide handler.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/error.h"
#include "db/server.h"
#include "example_server.h"

namespace {

// [category]
// What a caller does about an error follows from its category, not from each number.
const char* advice(int nError, bool lInternal) {
    switch (brovan::errorCategory(nError, lInternal)) {
        case brovan::ErrorCategory::kFateUnknown:
            return "the connection died under it: read back before sending it again";
        case brovan::ErrorCategory::kDeadlock:
            return "rolled back over a conflict: try the whole transaction again";
        case brovan::ErrorCategory::kRowConflict:
            return "someone else changed the row: reload it, then edit again";
        case brovan::ErrorCategory::kServerRefusal:
            return "the server refused it: change the statement or the data";
        default:
            return "see the number";
    }
}
// [category]

}  // namespace

int main() {
    const auto settings = ExampleServer::fromEnv();
    if (!settings) return kNoServer;

    // [handler]
    // Process-wide: every report of a server without a callback, and of the functions
    // that have no server. It returns the handler it replaces; an empty one puts back the
    // default, which writes to standard error.
    std::vector<std::string> logged;
    brovan::ErrorHandler previous = brovan::setErrorHandler([&](const brovan::ErrorRecord& r) {
        // r.subsystem "MYSQL" (the server's number), "TBROVAN" (the library's) or "BASE"
        logged.push_back(brovan::errorRecordText(r));  // "Error MYSQL/1146  Table ..."
    });
    // [handler]

    auto srv = brovan::TBrovanSrv::New(settings->host, settings->user, settings->password,
                                       settings->port, 0, "brovan_man");
    if (srv->lError) return EXIT_FAILURE;

    bool refused = !srv->Execute("SELECT * FROM no_such_table");

    // [callback]
    // Per server: the error number, whether it is one of the library's own (9000 and up)
    // or the server's, and the statement or detail it concerns.
    int lastError = 0;
    srv->bOnError = [&](brovan::TBrovanSrv& s, int nError, bool lInternal,
                        const std::optional<std::string>& cExtra) {
        lastError = nError;
        std::fprintf(stderr, "%s error %d: %s %s\n", lInternal ? "library" : "server", nError,
                     lInternal ? brovan::BRV_GETERROTEXT(nError).c_str() : s.ErrorTxt().c_str(),
                     cExtra.value_or("").c_str());
    };
    bool done = srv->Execute("INSERT INTO no_such_table VALUES (1)");
    // done is false and lastError brovan::kUnknownTableError (1146); srv->lError stays set
    // until the next statement
    // [callback]

    const bool ok = refused && logged.size() == 1 &&
                    logged[0].find("MYSQL/1146") != std::string::npos &&
                    lastError == brovan::kUnknownTableError && !done && srv->lError &&
                    std::string(advice(lastError, false)).starts_with("the server refused");
    srv->bOnError = {};  // it refers to this function's locals
    srv->End();
    brovan::setErrorHandler(std::move(previous));
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
