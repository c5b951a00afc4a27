/*
 * Turns a relative resource path into a full one by trying, in order, beside the executable, the
 * installed data folder, and the working folder. An absolute path is returned as it is.
 */
#include "app/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef MIREL_DATA_FROM_BIN
#define MIREL_DATA_FROM_BIN "../share/mirel-calendar"
#endif

QString ResourcePathFrom(const QString& exeDir, const QString& dataFromExe,
                         const QString& cRelative) {
    if (QDir::isAbsolutePath(cRelative)) return cRelative;
    const QDir exe(exeDir);
    const QString beside = exe.filePath(cRelative);
    if (QFileInfo::exists(beside)) return beside;
    // With exeDir /usr/bin and the default data folder, bitmaps/a.bmp becomes
    // /usr/share/mirel-calendar/bitmaps/a.bmp once cleanPath removes the "..".
    const QString installed = QDir::cleanPath(exe.filePath(dataFromExe + '/' + cRelative));
    if (QFileInfo::exists(installed)) return installed;
    // Returned without checking that it exists.
    return QDir::current().filePath(cRelative);
}

QString ResourcePath(const QString& cRelative) {
    return ResourcePathFrom(QCoreApplication::applicationDirPath(),
                            QStringLiteral(MIREL_DATA_FROM_BIN), cRelative);
}
