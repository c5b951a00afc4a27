/*
 * Locates the error log, appends one entry per error record to it, and installs the process-wide
 * handler that logs a record, prints it to stderr, shows it in a dialog, then calls bEnd or ends
 * the process. Every text written or shown passes through scrubSecrets first.
 */
#include "app/error_handler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

#include "db/secrets.h"
#include "toolkit/error_dialog.h"

using namespace brovan;

QString ErrorLogPath() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored like an unset one.
    if (state.isEmpty() || !QDir::isAbsolutePath(state)) {
        state = QDir::home().filePath(".local/state");
    }
    return QDir(state).filePath("mirel-calendar/error.log");
}

std::string ErrorDialogText(const ErrorRecord& record) {
    return scrubSecrets(errorRecordText(record), {});
}

bool WriteErrorLog(const QString& cFile, const ErrorRecord& record) {
    // A log folder that cannot be created returns false before any open.
    if (!QDir().mkpath(QFileInfo(cFile).absolutePath())) return false;
    QFile log(cFile);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return false;
    const auto line = [&](const char* name, const std::string& value) {
        log.write(name);
        log.write(scrubSecrets(value, {}).c_str());
        log.write("\n");
    };
    line("Date: ", QDateTime::currentDateTime().toString(Qt::ISODate).toStdString());
    line("Error: ", errorRecordText(record));
    line("Subsystem: ", record.subsystem);
    line("Subcode: ", std::to_string(record.subcode));
    line("Severity: ", std::to_string(record.severity));
    line("Description: ", record.description);
    if (!record.operation.empty()) line("Operation: ", record.operation);
    // A blank line separates one entry from the next.
    log.write("\n");
    return log.flush();
}

ErrorHandler InstallErrorHandler(ErrorHandlerSetup setup) {
    return setErrorHandler([setup](const ErrorRecord& record) {
        const QString file = setup.cLogFile.isEmpty() ? ErrorLogPath() : setup.cLogFile;
        const bool logged = WriteErrorLog(file, record);
        const std::string text = ErrorDialogText(record);
        std::fprintf(stderr, "mirel-calendar: %s\n", text.c_str());
        // The dialog names the log file only when the entry was written.
        ShowErrorDialog(QString::fromStdString(text), logged ? file : QString());
        if (setup.bEnd) {
            setup.bEnd();
            return;
        }
        // Without bEnd, stdio buffers are flushed by hand because _Exit runs no destructors or
        // atexit handlers.
        std::fflush(nullptr);
        std::_Exit(EXIT_FAILURE);
    });
}
