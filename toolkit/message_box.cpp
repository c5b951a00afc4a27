/*
 * Three Qt message boxes, each owned by the given parent or else by the active window, and each
 * reported to the modal hook before it blocks in exec. MsgChoice maps the clicked button back to
 * its position in the caller's list.
 */
#include "toolkit/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <vector>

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
    // Escape and the close box both map to No, so they give false.
    box.setEscapeButton(QMessageBox::No);
    NotifyModalOpened(&box);
    return box.exec() == QMessageBox::Yes;
}

int MsgChoice(const QString& cText, const QStringList& aButtons, QWidget* parent) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Select an option"), cText,
                    QMessageBox::NoButton, ownerOr(parent));
    std::vector<QPushButton*> buttons;
    for (const QString& text : aButtons)
        buttons.push_back(box.addButton(text, QMessageBox::ActionRole));
    // With an empty list no escape button is set, and the result comes out as -1.
    if (!buttons.empty()) box.setEscapeButton(buttons.back());
    NotifyModalOpened(&box);
    box.exec();
    // A clicked button that is not in the list, including a dismissal without a button, gives the
    // last index; e.g. three entries give 2.
    const auto it = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    return it == buttons.end() ? static_cast<int>(buttons.size()) - 1
                               : static_cast<int>(it - buttons.begin());
}
