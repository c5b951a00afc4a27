/*
 * Paints a gradient bar and stacks its task panels from top to bottom with a fixed margin between
 * them. The whole column is laid out again when a panel is added or toggled and when the bar
 * resizes. Wheel turns go to bMouseWheel when it is set and are otherwise left for the parent.
 */
#include "toolkit/explorer_bar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWheelEvent>

TExplorerBar::TExplorerBar(QWidget* parent, int top, int left, int width, int height)
    : TWindow(parent) {
    setGeometry(left, top, width, height);
    show();
}

TTaskPanel* TExplorerBar::AddPanel(const QString& cTitle, const QString& cBitmap, int nBodyHeight) {
    auto* panel = new TTaskPanel(this, cTitle, cBitmap, nBodyHeight);
    // A toggle changes that panel's height, so every panel below it must move.
    panel->bToggled = [this](TTaskPanel*) { layoutPanels(); };
    panels_.push_back(panel);
    layoutPanels();
    panel->show();
    return panel;
}

void TExplorerBar::layoutPanels() {
    int top = kMargin;
    // Panels span the width minus both margins, never below 0; e.g. a 200-pixel bar gives
    // 176-pixel panels, each starting 12 pixels below the bottom of the one above.
    const int w = std::max(0, width() - 2 * kMargin);
    for (TTaskPanel* panel : panels_) {
        panel->setGeometry(kMargin, top, w, panel->nPanelHeight());
        top += panel->nPanelHeight() + kMargin;
    }
}

void TExplorerBar::Resize(int nSizeType, int w, int h) {
    layoutPanels();
    TWindow::Resize(nSizeType, w, h);
}

void TExplorerBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(123, 162, 231));
    g.setColorAt(1, QColor(99, 117, 214));
    p.fillRect(rect(), g);
}

void TExplorerBar::wheelEvent(QWheelEvent* event) {
    if (!bMouseWheel) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    bMouseWheel(static_cast<int>(event->modifiers()), event->angleDelta().y(), at.x(), at.y());
    event->accept();
}
