/*
 * Shows a critical box whose only button, Quit, is both the default and the escape button, so
 * every way of closing it answers the same; the log path is added only when one is given.
 */
#include "toolkit/error_dialog.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "toolkit/modal_hook.h"

void ShowErrorDialog(const QString& cMessage, const QString& cLogFile, QWidget* parent) {
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setIcon(QMessageBox::Critical);
    box.setWindowTitle(QStringLiteral("Error"));
    box.setText(cMessage);
    if (!cLogFile.isEmpty()) {
        box.setInformativeText(QStringLiteral("The error log was written to %1").arg(cLogFile));
    }
    QPushButton* quit = box.addButton(QStringLiteral("Quit"), QMessageBox::AcceptRole);
    box.setDefaultButton(quit);
    box.setEscapeButton(quit);
    NotifyModalOpened(&box);
    box.exec();
}
