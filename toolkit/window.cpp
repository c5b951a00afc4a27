/*
 * A plain widget that fills itself with an optional brush, keeps one client widget covering its
 * whole area, and reports every resize to bResized through Resize with size type 0.
 */
#include "toolkit/window.h"

#include <QPainter>
#include <QResizeEvent>

TWindow::TWindow(QWidget* parent) : QWidget(parent) {}

void TWindow::Move(std::optional<int> top, std::optional<int> left, std::optional<int> w,
                   std::optional<int> h) {
    // Each omitted value keeps its current one, so Move(std::nullopt, 10) moves only the left
    // edge.
    setGeometry(left.value_or(x()), top.value_or(y()), w.value_or(width()), h.value_or(height()));
}

void TWindow::SetBrush(TBrushRef brush) {
    brush_ = std::move(brush);
    update();
}

void TWindow::SetClient(QWidget* client) {
    client_ = client;
    if (client_) client_->setGeometry(rect());
}

void TWindow::Resize(int nSizeType, int w, int h) {
    if (bResized) bResized(nSizeType, w, h);
}

void TWindow::paintEvent(QPaintEvent*) {
    if (!brush_) return;
    QPainter p(this);
    p.fillRect(rect(), brush_->qbrush());
}

void TWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (client_ && client_->parentWidget() == this) client_->setGeometry(rect());
    Resize(0, width(), height());
}
