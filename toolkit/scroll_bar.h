#pragma once

#include <QPointer>
#include <QScrollBar>
#include <functional>
#include <memory>

class TControl;

// The window's own vertical scroll bar, placed at the right edge of its
// control and counted in the control's outer width. The bar moves only when
// told (SetPos): user actions arrive as callbacks and the owner answers them.
// Range min..max with page p lets the position run from min to max - p + 1;
// the range 0..0 (max <= min) hides the bar.
class TScrollBar {
public:
    // The scroll bar of oWnd; the same object on every call.
    static std::shared_ptr<TScrollBar> New(TControl& oWnd);
    ~TScrollBar();

    void SetScrollRange(int nMin, int nMax);
    // Page size and page step.
    void SetPage(int nPage);
    void SetPos(int nPos);
    int GetPos() const { return nPos_; }
    int nMin() const { return nMin_; }
    int nMax() const { return nMax_; }
    int nPage() const { return nPage_; }
    bool lVisible() const;

    std::function<void()> bGoUp;           // line up arrow
    std::function<void()> bGoDown;         // line down arrow
    std::function<void()> bPageUp;         // click above the thumb
    std::function<void()> bPageDown;       // click below the thumb
    std::function<void(int nPos)> bPos;    // thumb released at nPos
    std::function<void(int nPos)> bTrack;  // thumb dragged to nPos

    // The widget, for tests that drive it.
    QScrollBar* widget() const { return bar_; }

private:
    friend class TControl;
    explicit TScrollBar(TControl& oWnd);
    void applyRange();
    void onAction(int action);

    QPointer<TControl> owner_;
    QPointer<QScrollBar> bar_;
    int nMin_ = 0;
    int nMax_ = 0;
    int nPage_ = 0;
    int nPos_ = 0;
};
