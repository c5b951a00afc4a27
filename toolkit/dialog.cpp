/*
 * Builds a fixed-size modal dialog by placing labels, line fields, memos and buttons at pixel
 * positions as children of the dialog, and hands each control back to the caller. Line fields and
 * buttons send their key presses through the dialog's eventFilter. That filter turns Return and
 * Enter into a move to the next control, so neither key triggers a button. Activate centres the
 * dialog, reports it to the modal hook and blocks in exec until the dialog closes.
 */
#include "toolkit/dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "toolkit/modal_hook.h"

TDialog::TDialog(QWidget* parent, const QString& cTitle, int nWidth, int nHeight)
    : QDialog(parent) {
    setWindowTitle(cTitle);
    setFixedSize(nWidth, nHeight);
    setModal(true);
}

QLabel* TDialog::AddSay(int top, int left, const QString& text, int width, int height) {
    auto* label = new QLabel(text, this);
    // A width of 0 or less is measured from the text plus 2 pixels; e.g. text 40 pixels wide gets
    // a width of 42.
    if (width <= 0) width = label->fontMetrics().horizontalAdvance(text) + 2;
    label->setGeometry(left, top, width, height);
    return label;
}

QLineEdit* TDialog::AddGet(int top, int left, int width, int height, const QString& start,
                           int maxLength, std::function<void(const QString&)> bChanged) {
    auto* edit = new QLineEdit(this);
    if (maxLength > 0) edit->setMaxLength(maxLength);
    // setText neither emits textEdited nor marks the field modified, so the start text never
    // reaches bChanged.
    edit->setText(start);
    edit->setGeometry(left, top, width, height);
    edit->installEventFilter(this);
    if (bChanged) {
        connect(edit, &QLineEdit::textEdited, this, [bChanged](const QString& t) { bChanged(t); });
        // On leaving the field, bChanged fires with the whole text only if the field has been
        // edited since its text was last set, so a handler can see the same text twice.
        connect(edit, &QLineEdit::editingFinished, this, [edit, bChanged] {
            if (edit->isModified()) bChanged(edit->text());
        });
    }
    return edit;
}

QPlainTextEdit* TDialog::AddMemo(int top, int left, int width, int height, const QString& start,
                                 std::function<void(const QString&)> bChanged) {
    auto* memo = new QPlainTextEdit(this);
    memo->setPlainText(start);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setTabChangesFocus(true);
    memo->setGeometry(left, top, width, height);
    if (bChanged) {
        // Connected after the start text, so only the user's edits report.
        connect(memo, &QPlainTextEdit::textChanged, this,
                [memo, bChanged] { bChanged(memo->toPlainText()); });
    }
    return memo;
}

QPushButton* TDialog::AddButton(int top, int left, int width, int height, const QString& text,
                                std::function<void()> bAction) {
    auto* button = new QPushButton(text, this);
    // Neither auto-default nor default, so Return never clicks a button by itself.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setGeometry(left, top, width, height);
    button->installEventFilter(this);
    if (bAction) connect(button, &QPushButton::clicked, this, [bAction] { bAction(); });
    return button;
}

void TDialog::Activate() {
    if (QWidget* owner = parentWidget()) {
        // Centres over the frame of the owner's top-level window, not over the parent widget
        // alone.
        const QRect area = owner->window()->frameGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    // Reported before exec; the hook's answer is queued on a zero timer, so it runs inside exec's
    // loop.
    NotifyModalOpened(this);
    exec();
}

bool TDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return and Enter are consumed here and move the focus forward; every other key goes
            // on to the normal handling.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
