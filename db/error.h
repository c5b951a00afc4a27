#pragma once

#include <functional>
#include <optional>
#include <string>

#include "db/brovan_export.h"
#include "db/error_codes.h"

namespace brovan {

class TBrovanSrv;

// What reaches the process-wide error handler.
struct ErrorRecord {
    std::string subsystem;  // "TBROVAN", "MYSQL" or "BASE"
    int subcode = 0;
    int severity = 2;  // error
    std::string description;
    std::string operation;

    // What the error means for the caller (subsystem BASE: a wrong call).
    ErrorCategory category() const {
        if (subsystem == "BASE") return subcode ? ErrorCategory::kUsage : ErrorCategory::kNone;
        return errorCategory(subcode, subsystem == "TBROVAN");
    }
};

using ErrorHandler = std::function<void(const ErrorRecord&)>;

// Replaces the process-wide error handler and returns the one it replaces. An empty
// handler puts back the default, which writes the record to standard error and returns.
BROVAN_EXPORT ErrorHandler setErrorHandler(ErrorHandler handler);
// Hands a record to the current handler.
BROVAN_EXPORT void raiseError(const ErrorRecord& record);
// "Error TBROVAN/9006  Internal Error:Empty Statement " as the error dialog shows it.
BROVAN_EXPORT std::string errorRecordText(const ErrorRecord& record);

// Builds the record of a library error and raises it. oServer may be null for internal
// errors; for a client library number the description is the connection's error text.
BROVAN_EXPORT void BROVAN_DEFERROR(const TBrovanSrv* oServer, int nError, bool lInternal,
                                   const std::optional<std::string>& cExtra = std::nullopt);

// The language of the library's own error texts: "EN" (the default) or "ES", case ignored.
// Returns the previous language; any other text selects English.
BROVAN_EXPORT std::string BRV_SETLANGUAGE(const std::string& cLanguage);
BROVAN_EXPORT std::string BRV_GETLANGUAGE();
// The text of an internal error number in the current language; empty when it has none.
BROVAN_EXPORT std::string BRV_GETERROTEXT(int nCode);

}  // namespace brovan
