/*
 * Writes UTF-8 text to the system clipboard, returning false without touching Qt when there is no
 * application object or no clipboard.
 */
#include "toolkit/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

bool SetClipboardText(const std::string& text) {
    if (!QGuiApplication::instance()) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    // The explicit length keeps embedded NUL characters and avoids relying on termination.
    clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    return true;
}
