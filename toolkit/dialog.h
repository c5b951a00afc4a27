#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// A modal dialog with controls placed in pixels from its top left.
// Enter in a one-line field or on a button moves the focus to the next
// control; Escape and the close box end the dialog like any other close.
class TDialog : public QDialog {
public:
    TDialog(QWidget* parent, const QString& cTitle, int nWidth, int nHeight);

    // A label; a width of 0 takes the text's own width.
    QLabel* AddSay(int nTop, int nLeft, const QString& cText, int nWidth, int nHeight);

    // A one-line field. bChanged receives the text whenever the user edits it
    // and when the field loses the focus; it is not called for the start text.
    QLineEdit* AddGet(int nTop, int nLeft, int nWidth, int nHeight, const QString& cStart,
                      int nMaxLength, std::function<void(const QString&)> bChanged);

    // A multi-line field with a vertical scroll bar; same rule for bChanged.
    QPlainTextEdit* AddMemo(int nTop, int nLeft, int nWidth, int nHeight, const QString& cStart,
                            std::function<void(const QString&)> bChanged);

    // A push button that is never the dialog's default button.
    QPushButton* AddButton(int nTop, int nLeft, int nWidth, int nHeight, const QString& cText,
                           std::function<void()> bAction);

    // Shows the dialog centred over its parent and waits until it closes.
    void Activate();
    void End() { done(QDialog::Accepted); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
