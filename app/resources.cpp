#include "app/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ResourcePath(const QString& cRelative) {
    if (QDir::isAbsolutePath(cRelative)) return cRelative;
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(cRelative);
    if (QFileInfo::exists(beside)) return beside;
    return QDir::current().filePath(cRelative);
}
