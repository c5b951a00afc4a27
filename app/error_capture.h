#pragma once

#include <QString>
#include <string>
#include <vector>

#include "db/error.h"

// For its lifetime, the library's error reports come here instead of the
// process-wide handler (which would end the program): the shell tells the
// user and goes on. Each report is still appended to the error log.
class ErrorCapture {
public:
    // An empty cLogFile: ErrorLogPath().
    explicit ErrorCapture(QString cLogFile = {});
    ~ErrorCapture();
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    bool failed() const { return !records_.empty(); }
    // The descriptions of the reports, secrets masked, joined by "; ".
    std::string text() const;

private:
    QString logFile_;
    std::vector<brovan::ErrorRecord> records_;
    brovan::ErrorHandler previous_;
};

// The descriptions of library reports for the user, secrets masked, joined by "; ".
std::string DescribeErrors(const std::vector<brovan::ErrorRecord>& records);
