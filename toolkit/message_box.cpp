#include "toolkit/message_box.h"

#include <QApplication>
#include <QMessageBox>

#include "toolkit/modal_hook.h"

namespace {
QWidget* ownerOr(QWidget* parent) {
    return parent ? parent : QApplication::activeWindow();
}
}  // namespace

void MsgInfo(const QString& cText, QWidget* parent) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), cText, QMessageBox::Ok,
                    ownerOr(parent));
    NotifyModalOpened(&box);
    box.exec();
}

bool MsgYesNo(const QString& cText, QWidget* parent) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Select an option"), cText,
                    QMessageBox::Yes | QMessageBox::No, ownerOr(parent));
    box.setEscapeButton(QMessageBox::No);
    NotifyModalOpened(&box);
    return box.exec() == QMessageBox::Yes;
}
