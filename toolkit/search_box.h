#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;

// A search field with its list of results, floating over the top right of its
// parent. Typing calls bChanged (after nDelayMs of quiet, so that a fast typist
// asks once); Up and Down move in the list; Enter or a double click calls
// bChosen with the row; Escape hides it.
class TSearchBox : public QFrame {
public:
    explicit TSearchBox(QWidget* parent);

    // Shows it with the field focused and its text selected.
    void Open();
    // The rows of the list (the first current) and a line under them.
    void SetRows(const QStringList& aRows, const QString& cNote = {});
    QString cText() const;
    int nCurrent() const;

    QLineEdit* oEdit() const { return edit_; }
    QListWidget* oList() const { return list_; }
    QLabel* oNote() const { return note_; }

    std::function<void(const QString&)> bChanged;
    std::function<void(int)> bChosen;
    int nDelayMs = 150;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void choose();
    QLineEdit* edit_;
    QListWidget* list_;
    QLabel* note_;
    QTimer* timer_;
};
