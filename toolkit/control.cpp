#include "toolkit/control.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "toolkit/scroll_bar.h"

int SystemScrollBarWidth() {
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

namespace {
int keyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    int n = 0;
    if (buttons & Qt::LeftButton) n |= MK_LBUTTON;
    if (buttons & Qt::RightButton) n |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) n |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) n |= MK_SHIFT;
    if (mods & Qt::ControlModifier) n |= MK_CONTROL;
    return n;
}
}  // namespace

TControl::TControl(QWidget* parent) : TWindow(parent), oFont(TFont::Default()) {
    setMouseTracking(true);
    // Every paint covers the whole window: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
}

TControl::~TControl() {
    vscroll_.reset();
}

// --- Events. ---

int TControl::Display() {
    return Paint();
}

int TControl::Paint() {
    return 0;
}

int TControl::EraseBkGnd(TDC& hDC) {
    if (!oBrush()) return 0;
    hDC.FillRect(GetClientRect(), *oBrush());
    return 1;
}

void TControl::LButtonDown(int, int, int) {}
void TControl::LButtonUp(int, int, int) {}
void TControl::RButtonDown(int, int, int) {}
void TControl::RButtonUp(int, int, int) {}
void TControl::LDblClick(int, int, int) {}
void TControl::MouseMove(int, int, int) {}

void TControl::MouseWheel(int nKeys, int nDelta, int nXPos, int nYPos) {
    if (bMouseWheel) bMouseWheel(nKeys, nDelta, nXPos, nYPos);
}

void TControl::Resize(int nSizeType, int w, int h) {
    TWindow::Resize(nSizeType, w, h);
}

void TControl::paintEvent(QPaintEvent*) {
    if (!windowDc_.Begin(this, GetClientRect())) return;
    EraseBkGnd(windowDc_);
    Display();
    if (inBuffer_) EndBuffer();  // a paint that forgot to end its buffer still shows
    windowDc_.End();
}

void TControl::resizeEvent(QResizeEvent* event) {
    layoutScrollBar();
    TWindow::resizeEvent(event);
}

void TControl::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const int flags = keyFlags(event->buttons(), event->modifiers());
    if (event->button() == Qt::LeftButton) LButtonDown(p.y(), p.x(), flags);
    if (event->button() == Qt::RightButton) RButtonDown(p.y(), p.x(), flags);
    event->accept();
}

void TControl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const int flags = keyFlags(event->buttons(), event->modifiers());
    if (event->button() == Qt::LeftButton) LButtonUp(p.y(), p.x(), flags);
    if (event->button() == Qt::RightButton) RButtonUp(p.y(), p.x(), flags);
    event->accept();
}

void TControl::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const int flags = keyFlags(event->buttons(), event->modifiers());
    // The second press of a double click arrives as the double click itself.
    if (event->button() == Qt::LeftButton) LDblClick(p.y(), p.x(), flags);
    if (event->button() == Qt::RightButton) RButtonDown(p.y(), p.x(), flags);
    event->accept();
}

void TControl::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    MouseMove(p.y(), p.x(), keyFlags(event->buttons(), event->modifiers()));
    event->accept();
}

void TControl::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    MouseWheel(keyFlags(event->buttons(), event->modifiers()), delta, p.x(), p.y());
    event->accept();
}

// --- Painting. ---

TDC& TControl::BeginBuffer() {
    if (inBuffer_) bufferDc_.End();
    const QSize want(std::max(1, width()), std::max(1, height()));
    if (buffer_.size() != want) buffer_ = QImage(want, QImage::Format_RGB32);
    bufferDc_.Begin(&buffer_, GetClientRect());
    inBuffer_ = true;
    return bufferDc_;
}

void TControl::EndBuffer() {
    if (!inBuffer_) return;
    bufferDc_.End();
    inBuffer_ = false;
    if (windowDc_.isActive()) windowDc_.painter().drawImage(QPoint(0, 0), buffer_);
}

TDC& TControl::hDC() {
    return inBuffer_ ? bufferDc_ : windowDc_;
}

QImage TControl::Snapshot() {
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    image.fill(Qt::black);
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TRect TControl::GetClientRect() const {
    const int sb = lScrollBarVisible() ? SystemScrollBarWidth() : 0;
    return TRect{0, 0, height(), std::max(0, width() - sb)};
}

// --- Window services. ---

// Qt already sends every mouse event to the window a button went down in until
// the last button is up, which is what capture is used for; an explicit grab
// would only risk holding the pointer after a missed release.
void TControl::SetCapture() {
    lCaptured_ = true;
}

void TControl::ReleaseCapture() {
    lCaptured_ = false;
}

std::shared_ptr<TScrollBar> TControl::VScrollBar() {
    if (!vscroll_) vscroll_ = TScrollBar::New(*this);
    return vscroll_;
}

bool TControl::lScrollBarVisible() const {
    return vscroll_ && vscroll_->lVisible();
}

void TControl::layoutScrollBar() {
    if (!vscroll_ || !vscroll_->widget()) return;
    const int w = SystemScrollBarWidth();
    vscroll_->widget()->setGeometry(width() - w, 0, w, height());
}
