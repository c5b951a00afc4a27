#pragma once

#include <QString>
#include <functional>
#include <string>

#include "db/error.h"

// The program's global error handler: every database error that nobody else
// answers ends here. It writes the record to the error log, shows it in a
// dialog that offers only to quit, and ends the program.
struct ErrorHandlerSetup {
    QString cLogFile;            // empty: ErrorLogPath()
    std::function<void()> bEnd;  // empty: end the process at once
};

// $XDG_STATE_HOME/mirel-calendar/error.log, by default
// ~/.local/state/mirel-calendar/error.log.
QString ErrorLogPath();

// "Error MYSQL/1045  Access denied ..." with any password in a statement masked
// (scrubSecrets). The server never echoes the password itself.
std::string ErrorDialogText(const brovan::ErrorRecord& record);

// Appends one entry for the record to the log, creating its folder, with
// secrets masked as in the dialog; false when the file cannot be written.
bool WriteErrorLog(const QString& cFile, const brovan::ErrorRecord& record);

// Installs the handler for the whole process; returns the one it replaces.
brovan::ErrorHandler InstallErrorHandler(ErrorHandlerSetup setup);
