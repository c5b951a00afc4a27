/*
 * A test double of TControl plus helpers that deliver synthetic mouse and wheel events straight to
 * a widget. Probe logs each mouse callback as its name followed by its arguments, counts paints
 * and erases, and fills its client area with nFill. The fill goes through BeginBuffer/EndBuffer or
 * directly through hDC(), as buffered selects. Tests compare log entries as exact strings, so the
 * argument order of each callback shows in them.
 */
#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "toolkit/control.h"

// A control that records its events and paints one colour through the
// off-screen buffer.
class Probe : public TControl {
public:
    std::vector<std::string> log;
    // Blue by default; snapshot tests look for this colour to tell client paint from the scroll
    // bar.
    int nFill = RGB(0, 0, 255);
    int paints = 0;
    int erases = 0;
    bool buffered = true;

    int Paint() override {
        ++paints;
        if (!buffered) {
            hDC().FillRect(GetClientRect(), nFill);
            return 0;
        }
        TDC& dc = BeginBuffer();
        // The buffer context's client rect, which leaves out a visible scroll bar.
        dc.FillRect(dc.GetClientRect(), nFill);
        EndBuffer();
        return 0;
    }
    int EraseBkGnd(TDC& hDC) override {
        ++erases;
        // Chains to the base so the control's brush still fills the background.
        return TControl::EraseBkGnd(hDC);
    }
    void LButtonDown(int r, int c, int f) override { note("LButtonDown", r, c, f); }
    void LButtonUp(int r, int c, int f) override { note("LButtonUp", r, c, f); }
    void RButtonDown(int r, int c, int f) override { note("RButtonDown", r, c, f); }
    void RButtonUp(int r, int c, int f) override { note("RButtonUp", r, c, f); }
    void LDblClick(int r, int c, int f) override { note("LDblClick", r, c, f); }
    void MouseMove(int r, int c, int f) override { note("MouseMove", r, c, f); }
    void MouseWheel(int k, int d, int x, int y) override {
        note("MouseWheel", k, d, x, y);
        // Forwards to the base so any bMouseWheel callback still runs after logging.
        TControl::MouseWheel(k, d, x, y);
    }

private:
    // Appends each argument after a space. note("MouseWheel", 0, -120, 280, 50) logs "MouseWheel 0
    // -120 280 50".
    template <typename... A>
    void note(const char* what, A... args) {
        std::string s = what;
        ((s += " " + std::to_string(args)), ...);
        log.push_back(s);
    }
};

inline void sendMouse(QWidget* w, QEvent::Type type, int x, int y, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // The global position is derived from the widget, so local and global points agree for any
    // handler that reads either.
    QMouseEvent ev(type, QPointF(x, y), w->mapToGlobal(QPointF(x, y)), button, buttons, mods);
    QCoreApplication::sendEvent(w, &ev);
}

inline void sendWheel(QWidget* w, int x, int y, int delta, Qt::KeyboardModifiers mods = {}) {
    // Vertical angle delta only, with no pixel delta, no buttons and no inversion. sendEvent
    // delivers synchronously.
    QWheelEvent ev(QPointF(x, y), w->mapToGlobal(QPointF(x, y)), QPoint(), QPoint(0, delta),
                   Qt::NoButton, mods, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &ev);
}
