#pragma once

#include <QImage>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "toolkit/dc.h"
#include "toolkit/font.h"
#include "toolkit/rect.h"
#include "toolkit/window.h"

class QScrollBar;
class TScrollBar;

// Key and button state handed to the mouse methods, combined with |.
constexpr int MK_LBUTTON = 0x1;
constexpr int MK_RBUTTON = 0x2;
constexpr int MK_SHIFT = 0x4;
constexpr int MK_CONTROL = 0x8;
constexpr int MK_MBUTTON = 0x10;

// Wheel movement of one notch.
constexpr int WHEEL_DELTA = 120;

// Keys handed to KeyDown: these, and the letters and digits as their upper-case
// characters ('A' .. 'Z', '0' .. '9').
constexpr int VK_BACK = 0x08;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_PRIOR = 0x21;  // Page Up
constexpr int VK_NEXT = 0x22;   // Page Down
constexpr int VK_END = 0x23;
constexpr int VK_HOME = 0x24;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_DELETE = 0x2E;

// Resize kinds handed to Resize.
constexpr int SIZE_RESTORED = 0;
constexpr int SIZE_MINIMIZED = 1;
constexpr int SIZE_MAXIMIZED = 2;

// Width of the window's own vertical scroll bar (the style's scroll bar extent).
int SystemScrollBarWidth();

// A control: a window whose events arrive as overridable methods. Positions
// are client pixels as (nRow, nCol) = (y, x). Painting goes through a device
// context; BeginBuffer/EndBuffer send it to an off-screen image the size of the
// window that is copied to the window in one step, so nothing flickers and the
// background is never erased separately. The mouse is tracked without a button
// pressed. nWidth/nHeight are the outer size: a shown scroll bar takes its width
// from the client area on the right.
class TControl : public TWindow {
public:
    explicit TControl(QWidget* parent = nullptr);
    ~TControl() override;

    // Regular font of the control's text and its text colour.
    TFontRef oFont;
    int nClrText = 0;

    // Called by the default MouseWheel.
    std::function<void(int nKeys, int nDelta, int nXPos, int nYPos)> bMouseWheel;

    // --- Events. ---
    // One window paint: EraseBkGnd, then Display. Returns Display's result.
    // Display's default runs Paint.
    virtual int Display();
    // Between begin and end of the window's paint; the default does nothing.
    virtual int Paint();
    // Before every paint, on the window's device context. The default fills the
    // client area with oBrush and returns 1; return 0 to leave it alone.
    virtual int EraseBkGnd(TDC& hDC);
    virtual void LButtonDown(int nRow, int nCol, int nKeyFlags);
    virtual void LButtonUp(int nRow, int nCol, int nKeyFlags);
    virtual void RButtonDown(int nRow, int nCol, int nKeyFlags);
    virtual void RButtonUp(int nRow, int nCol, int nKeyFlags);
    virtual void LDblClick(int nRow, int nCol, int nKeyFlags);
    virtual void MouseMove(int nRow, int nCol, int nKeyFlags);
    // nDelta is signed, positive away from the user, WHEEL_DELTA per notch;
    // nXPos/nYPos are client pixels. The default calls bMouseWheel.
    virtual void MouseWheel(int nKeys, int nDelta, int nXPos, int nYPos);
    // After every size change with the window size; the default calls bResized.
    void Resize(int nSizeType, int nWidth, int nHeight) override;
    // A key pressed while the control has the focus (VK_ codes above; nFlags
    // MK_SHIFT, MK_CONTROL). The default does nothing.
    virtual void KeyDown(int nKey, int nFlags);
    // The tooltip for the point (y, x); empty for none. Shown as plain text.
    virtual std::string ToolTip(int nRow, int nCol);

    // --- Timers. ---
    // Calls bAction every nMilliseconds until KillTimer(nId); a timer set again
    // with the same nId is replaced. Timers run in the message loop only.
    void SetTimer(int nId, int nMilliseconds, std::function<void()> bAction);
    void KillTimer(int nId);
    bool lTimer(int nId) const;

    // --- Painting. ---
    // Sends drawing to the off-screen image (reused; reallocated only when the
    // size changes) and returns its device context.
    TDC& BeginBuffer();
    // Ends the off-screen drawing; the image is copied to the window in one step.
    void EndBuffer();
    // The device context of the paint in progress: the off-screen one between
    // BeginBuffer and EndBuffer, else the window's.
    TDC& hDC();
    // The last off-screen image.
    const QImage& Buffer() const { return buffer_; }

    // The window paints itself into an image, scroll bar included; works
    // without a screen.
    QImage Snapshot();

    // Client area in client pixels, {0, 0, height, width less a shown scroll bar}.
    TRect GetClientRect() const;

    // --- Window services. ---
    // Capture: while a button is down Qt already sends every mouse event to
    // this window, even outside it; these keep the state the callers ask about.
    void SetCapture();
    void ReleaseCapture();
    bool lCaptured() const { return lCaptured_; }

    // The window's own vertical scroll bar object, made on first use.
    std::shared_ptr<TScrollBar> VScrollBar();
    // Whether a scroll bar is currently shown.
    bool lScrollBarVisible() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class TScrollBar;
    // Places the scroll bar at the right edge; called when it shows or hides.
    void layoutScrollBar();

    TDC windowDc_;
    TDC bufferDc_;
    QImage buffer_;
    bool inBuffer_ = false;
    bool bufferReady_ = false;
    bool lCaptured_ = false;
    std::shared_ptr<TScrollBar> vscroll_;
    struct Timer {
        int nQtId = 0;
        std::function<void()> bAction;
    };
    std::map<int, Timer> timers_;  // by the caller's id
};
