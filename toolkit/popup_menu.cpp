/*
 * Collects menu texts together with their actions and shows them as a Qt context menu at a point
 * in a window's coordinates.
 */
#include "toolkit/popup_menu.h"

#include <QMenu>
#include <QWidget>

#include "toolkit/modal_hook.h"

void TPopupMenu::Add(const QString& cText, std::function<void()> bAction) {
    texts_.push_back(cText);
    actions_.push_back(std::move(bAction));
}

int TPopupMenu::Activate(int nRow, int nCol, QWidget* oWnd) {
    int chosen = -1;
    {
        QMenu menu(oWnd);
        for (int i = 0; i < static_cast<int>(texts_.size()); ++i) {
            QAction* act = menu.addAction(texts_[i]);
            QObject::connect(act, &QAction::triggered, &menu, [&chosen, i] { chosen = i; });
        }
        // nRow and nCol are pixels in oWnd; without a window they are taken as screen coordinates.
        const QPoint at = oWnd ? oWnd->mapToGlobal(QPoint(nCol, nRow)) : QPoint(nCol, nRow);
        NotifyModalOpened(&menu);
        menu.exec(at);
    }
    // The action runs only after the menu is destroyed; a dismissed menu returns -1 and runs
    // nothing.
    if (chosen >= 0 && actions_[chosen]) actions_[chosen]();
    return chosen;
}
