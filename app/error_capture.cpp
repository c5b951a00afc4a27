#include "app/error_capture.h"

#include <algorithm>

#include "app/error_handler.h"
#include "db/secrets.h"

using namespace brovan;

namespace {
std::string trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}
}  // namespace

ErrorCapture::ErrorCapture(QString cLogFile)
    : logFile_(cLogFile.isEmpty() ? ErrorLogPath() : std::move(cLogFile)),
      previous_(setErrorHandler([this](const ErrorRecord& record) {
          records_.push_back(record);
          WriteErrorLog(logFile_, record);
      })) {}

ErrorCapture::~ErrorCapture() {
    setErrorHandler(std::move(previous_));
}

std::string ErrorCapture::text() const {
    return DescribeErrors(records_);
}

std::string DescribeErrors(const std::vector<ErrorRecord>& records) {
    // A binding's argument error ("BASE") follows from the database's own
    // report, when there is one: say what the database said.
    const bool fromDatabase = std::any_of(
        records.begin(), records.end(), [](const ErrorRecord& r) { return r.subsystem != "BASE"; });
    std::string out;
    for (const ErrorRecord& r : records) {
        if (fromDatabase && r.subsystem == "BASE") continue;
        std::string one = trimmed(r.description);
        // 9039 is the library's number for a server object without a connection.
        if (one.empty() && r.subcode == kNoConnectionError)
            one = "no connection to the database server";
        if (one.empty()) one = r.subsystem + " error " + std::to_string(r.subcode);
        if (!out.empty()) out += "; ";
        out += one;
    }
    return scrubSecrets(out, {});
}
