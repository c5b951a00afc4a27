#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "toolkit/task_panel.h"
#include "toolkit/window.h"

// A column of collapsible task panels on a blue background. Panels keep their
// order; when one collapses or opens, those below it move up or down.
class TExplorerBar : public TWindow {
public:
    static constexpr int kMargin = 12;

    TExplorerBar(QWidget* parent, int nTop, int nLeft, int nWidth, int nHeight);

    TTaskPanel* AddPanel(const QString& cTitle, const QString& cBitmap, int nBodyHeight);
    const std::vector<TTaskPanel*>& aPanels() const { return panels_; }

    // (key flags, signed delta, x, y) when the wheel turns over the bar.
    std::function<void(int nKeys, int nDelta, int nXPos, int nYPos)> bMouseWheel;

protected:
    void Resize(int nSizeType, int nWidth, int nHeight) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void layoutPanels();

    std::vector<TTaskPanel*> panels_;  // children of the bar, owned by it
};
