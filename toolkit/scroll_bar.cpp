/*
 * Wraps a vertical QScrollBar that only reports what the user does: each arrow click, page click,
 * drag or release goes to a callback, and the thumb returns to nPos_ unless the owner moves it
 * through SetPos. SetScrollRange and SetPage recompute the Qt range and show or hide the bar,
 * asking the owner to lay out and repaint whenever visibility flips. A filter catches wheel events
 * over the bar and passes them to the owner's MouseWheel instead.
 */
#include "toolkit/scroll_bar.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>

#include "toolkit/control.h"

namespace {
// The wheel over the bar scrolls the window as it does elsewhere, through the
// control's own wheel method, instead of moving the bar by itself.
class WheelToOwner : public QObject {
public:
    WheelToOwner(QScrollBar* bar, TControl* owner) : QObject(bar), owner_(owner) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Once the owner is gone, wheel events get the bar's default handling.
        if (event->type() != QEvent::Wheel || !owner_) return QObject::eventFilter(watched, event);
        auto* wheel = static_cast<QWheelEvent*>(event);
        auto* bar = static_cast<QWidget*>(watched);
        const QPoint p = bar->mapTo(owner_, wheel->position().toPoint());
        int keys = 0;
        if (wheel->buttons() & Qt::LeftButton) keys |= MK_LBUTTON;
        if (wheel->buttons() & Qt::RightButton) keys |= MK_RBUTTON;
        if (wheel->modifiers() & Qt::ShiftModifier) keys |= MK_SHIFT;
        if (wheel->modifiers() & Qt::ControlModifier) keys |= MK_CONTROL;
        // Only the vertical delta is forwarded, yet a purely horizontal turn is still swallowed by
        // the return below.
        if (wheel->angleDelta().y() != 0)
            owner_->MouseWheel(keys, wheel->angleDelta().y(), p.x(), p.y());
        return true;
    }

private:
    QPointer<TControl> owner_;
};
}  // namespace

std::shared_ptr<TScrollBar> TScrollBar::New(TControl& oWnd) {
    // A second call returns the bar already stored in the control.
    if (oWnd.vscroll_) return oWnd.vscroll_;
    std::shared_ptr<TScrollBar> bar(new TScrollBar(oWnd));
    oWnd.vscroll_ = bar;
    oWnd.layoutScrollBar();
    return bar;
}

TScrollBar::TScrollBar(TControl& oWnd) : owner_(&oWnd) {
    bar_ = new QScrollBar(Qt::Vertical, &oWnd);
    bar_->setFocusPolicy(Qt::NoFocus);
    bar_->setRange(0, 0);
    bar_->hide();
    bar_->installEventFilter(new WheelToOwner(bar_, &oWnd));
    // The bar is the connection context, so these lambdas, which capture this, are dropped when
    // the destructor deletes the bar.
    QObject::connect(bar_, &QAbstractSlider::actionTriggered, bar_,
                     [this](int action) { onAction(action); });
    QObject::connect(bar_, &QAbstractSlider::sliderReleased, bar_, [this] {
        if (bPos) bPos(bar_->sliderPosition());
        // The thumb goes back to the owner's position with the bar's signals blocked, so that move
        // is not reported.
        const QSignalBlocker quiet(bar_);
        bar_->setSliderPosition(nPos_);
    });
}

TScrollBar::~TScrollBar() {
    delete bar_.data();
}

bool TScrollBar::lVisible() const {
    return nMax_ > nMin_;
}

void TScrollBar::SetScrollRange(int nMin, int nMax) {
    nMin_ = nMin;
    nMax_ = nMax;
    applyRange();
}

void TScrollBar::SetPage(int nPage) {
    nPage_ = std::max(0, nPage);
    applyRange();
}

void TScrollBar::SetPos(int nPos) {
    // For example, range 0..99 with page 10 gives a top of 90, so SetPos(95) stores 90; with page
    // 0 the top is 99.
    const int top = nPage_ > 0 ? std::max(nMin_, nMax_ - nPage_ + 1) : std::max(nMin_, nMax_);
    nPos_ = std::clamp(nPos, nMin_, top);
    if (bar_) bar_->setValue(nPos_);
}

void TScrollBar::applyRange() {
    const int top = nPage_ > 0 ? std::max(nMin_, nMax_ - nPage_ + 1) : std::max(nMin_, nMax_);
    nPos_ = std::clamp(nPos_, nMin_, top);
    if (!bar_) return;
    bar_->setRange(nMin_, top);
    bar_->setPageStep(std::max(1, nPage_));
    bar_->setSingleStep(1);
    bar_->setValue(nPos_);
    const bool show = lVisible();
    // isHidden equal to show means the current visibility is the opposite of what the range asks
    // for, so the owner relays out only when it changes.
    if (bar_->isHidden() == show) {
        bar_->setVisible(show);
        if (owner_) {
            owner_->layoutScrollBar();
            owner_->update();
        }
    }
}

void TScrollBar::onAction(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            if (bGoUp) bGoUp();
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            if (bGoDown) bGoDown();
            break;
        case QAbstractSlider::SliderPageStepSub:
            if (bPageUp) bPageUp();
            break;
        case QAbstractSlider::SliderPageStepAdd:
            if (bPageDown) bPageDown();
            break;
        case QAbstractSlider::SliderMove:
            // The thumb follows the pointer while dragged; the owner moves the content.
            if (bTrack) bTrack(bar_->sliderPosition());
            return;
        default:
            // Any other action, such as a jump to one end, reports the position the bar reached.
            if (bPos) bPos(bar_->sliderPosition());
            break;
    }
    // The bar moves only as far as the owner says through SetPos.
    if (bar_) bar_->setSliderPosition(nPos_);
}
