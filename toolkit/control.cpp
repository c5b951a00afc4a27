/*
 * TControl turns Qt widget events into virtual callbacks. It paints through a per-widget TDC with
 * an optional off-screen buffer, maps Qt timers to caller-chosen ids, and owns an optional
 * vertical scroll bar that narrows the client rect. A paint runs EraseBkGnd, then Display, which
 * calls Paint by default, then blits any buffer still open. Mouse callbacks take row then column
 * (y then x) with MK_ flags, while the wheel passes x then y. Subclasses override the hooks; most
 * base versions do nothing.
 */
#include "toolkit/control.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTimerEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "toolkit/scroll_bar.h"

// The width of a vertical scroll bar in the current style, used both for laying out the bar and
// for narrowing the client rect.
int SystemScrollBarWidth() {
    return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

namespace {
// Only left, right and middle buttons plus Shift and Control become flags; any other modifier is
// not reported.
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
    // Tracking makes MouseMove fire even with no button held.
    setMouseTracking(true);
    // Every paint covers the whole window: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // Strong focus lets both clicking and tabbing give the control keyboard focus, which KeyDown
    // needs.
    setFocusPolicy(Qt::StrongFocus);
}

TControl::~TControl() {
    // Releases the control's own reference to its bar here, before the base class destructors run.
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
    // Without a brush nothing is erased and the result is 0. With one, the client rect, which
    // excludes a visible bar, is filled and the result is 1.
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

void TControl::KeyDown(int, int) {}

std::string TControl::ToolTip(int, int) {
    return {};
}

void TControl::SetTimer(int nId, int nMilliseconds, std::function<void()> bAction) {
    // Killing first means a reused id replaces the old Qt timer rather than leaving it running.
    KillTimer(nId);
    // Intervals below 1 ms are raised to 1. Qt returns 0 when it cannot start a timer, and such a
    // timer is not recorded.
    const int qtId = startTimer(std::max(1, nMilliseconds));
    if (qtId != 0) timers_[nId] = {qtId, std::move(bAction)};
}

void TControl::KillTimer(int nId) {
    auto it = timers_.find(nId);
    if (it == timers_.end()) return;
    killTimer(it->second.nQtId);
    timers_.erase(it);
}

bool TControl::lTimer(int nId) const {
    return timers_.count(nId) > 0;
}

void TControl::timerEvent(QTimerEvent* event) {
    // Timers are found by a linear search on the Qt id, since the map is keyed by the caller's id.
    for (auto& [id, timer] : timers_) {
        if (timer.nQtId != event->timerId()) continue;
        // The action may kill or replace its own timer.
        const auto action = timer.bAction;
        if (action) action();
        return;
    }
    // Qt timers this control did not start through SetTimer go to the base.
    TWindow::timerEvent(event);
}

namespace {
// Maps Qt keys to VK codes. Letters become uppercase ASCII (Key_C gives 'C') and digits become
// ASCII digits. Anything else gives 0, meaning not handled.
int virtualKey(const QKeyEvent& e) {
    switch (e.key()) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Delete:
            return VK_DELETE;
        default:
            break;
    }
    if (e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z) return 'A' + (e.key() - Qt::Key_A);
    if (e.key() >= Qt::Key_0 && e.key() <= Qt::Key_9) return '0' + (e.key() - Qt::Key_0);
    return 0;
}
}  // namespace

void TControl::keyPressEvent(QKeyEvent* event) {
    const int key = virtualKey(*event);
    // Unmapped keys go to the base so other handlers can still see them.
    if (key == 0) {
        TWindow::keyPressEvent(event);
        return;
    }
    // Keyboard flags carry only Shift and Control, never buttons.
    KeyDown(key, keyFlags(Qt::NoButton, event->modifiers()));
    event->accept();
}

bool TControl::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return TWindow::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const std::string text = ToolTip(help->pos().y(), help->pos().x());
    // An empty tip hides any shown tooltip. True is still returned so the base does not handle the
    // event.
    if (text.empty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(
            help->globalPos(),
            Qt::convertFromPlainText(QString::fromStdString(text), Qt::WhiteSpaceNormal), this);
    }
    return true;
}

void TControl::paintEvent(QPaintEvent*) {
    // If the window context cannot begin, the paint is skipped entirely.
    if (!windowDc_.Begin(this, GetClientRect())) return;
    EraseBkGnd(windowDc_);
    Display();
    if (inBuffer_) EndBuffer();  // a paint that forgot to end its buffer still shows
    windowDc_.End();
}

void TControl::resizeEvent(QResizeEvent* event) {
    // The bar is placed at the new size before the base handles the resize.
    layoutScrollBar();
    TWindow::resizeEvent(event);
}

void TControl::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    // Qt includes the pressed button in buttons() on a press, so the flags already show it held.
    const int flags = keyFlags(event->buttons(), event->modifiers());
    if (event->button() == Qt::LeftButton) LButtonDown(p.y(), p.x(), flags);
    if (event->button() == Qt::RightButton) RButtonDown(p.y(), p.x(), flags);
    // Accepted even for buttons with no callback, so the event does not reach the parent.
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
    // A right double click becomes a second RButtonDown, keeping right presses paired with their
    // releases.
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
    // A purely horizontal wheel is ignored so it can go on to the parent.
    if (delta == 0) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    // Argument order is keys, delta, x, y, unlike the row-first mouse callbacks.
    MouseWheel(keyFlags(event->buttons(), event->modifiers()), delta, p.x(), p.y());
    event->accept();
}

// --- Painting. ---

TDC& TControl::BeginBuffer() {
    // Beginning a buffer again ends the open one first, so the context is never begun twice.
    if (inBuffer_) bufferDc_.End();
    // At least 1x1 so a collapsed widget still gets a valid image. The image is reused while the
    // size holds, so old pixels remain until painted over.
    const QSize want(std::max(1, width()), std::max(1, height()));
    if (buffer_.size() != want) buffer_ = QImage(want, QImage::Format_RGB32);
    // The buffer spans the whole widget, but its context's client rect leaves out a visible bar.
    bufferDc_.Begin(&buffer_, GetClientRect());
    inBuffer_ = true;
    return bufferDc_;
}

void TControl::EndBuffer() {
    if (!inBuffer_) return;
    bufferDc_.End();
    inBuffer_ = false;
    // The buffer reaches the screen only while the window context is active, that is during
    // paintEvent. Outside it nothing is shown.
    if (windowDc_.isActive()) windowDc_.painter().drawImage(QPoint(0, 0), buffer_);
}

TDC& TControl::hDC() {
    // While a buffer is open, drawing through hDC goes into it, so mixed calls share one target.
    return inBuffer_ ? bufferDc_ : windowDc_;
}

QImage TControl::Snapshot() {
    QImage image(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    // Filled black first, so any area the render leaves unpainted is defined.
    image.fill(Qt::black);
    // DrawChildren includes the scroll bar widget in the snapshot.
    render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TRect TControl::GetClientRect() const {
    // A visible bar is taken off the right side, and the width never drops below 0.
    const int sb = lScrollBarVisible() ? SystemScrollBarWidth() : 0;
    return TRect{0, 0, height(), std::max(0, width() - sb)};
}

// --- Window services. ---

// Qt already sends every mouse event to the window a button went down in until
// the last button is up, which is what capture is used for; an explicit grab
// would only risk holding the pointer after a missed release.
void TControl::SetCapture() {
    // Only a flag is set; no pointer grab is made.
    lCaptured_ = true;
}

void TControl::ReleaseCapture() {
    lCaptured_ = false;
}

std::shared_ptr<TScrollBar> TControl::VScrollBar() {
    // Created on first request; later calls return the same shared bar.
    if (!vscroll_) vscroll_ = TScrollBar::New(*this);
    return vscroll_;
}

bool TControl::lScrollBarVisible() const {
    return vscroll_ && vscroll_->lVisible();
}

void TControl::layoutScrollBar() {
    // Without a bar or its widget there is nothing to place.
    if (!vscroll_ || !vscroll_->widget()) return;
    const int w = SystemScrollBarWidth();
    // Along the right edge at full height, the same geometry the width calculation in
    // GetClientRect assumes.
    vscroll_->widget()->setGeometry(width() - w, 0, w, height());
}
