#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;

// A context menu built entry by entry. The chosen entry's action runs after
// the menu has closed; closing it without a choice runs nothing.
class TPopupMenu {
public:
    void Add(const QString& cText, std::function<void()> bAction);
    const std::vector<QString>& Entries() const { return texts_; }

    // Opens at (nRow, nCol) in oWnd's client pixels and waits until it closes.
    // Returns the index of the chosen entry, or -1.
    int Activate(int nRow, int nCol, QWidget* oWnd);

private:
    std::vector<QString> texts_;
    std::vector<std::function<void()>> actions_;
};
