/*
 * Builds a TMirel calendar control inside a white parent window of a given size and drives it with
 * Qt events sent straight to the calendar window, never through the window system. Tests construct
 * a Cal, pick a view with ShowDay or ShowWeek, add items with Load, then click, press keys and
 * take snapshots. The first weekday is a process-wide setting, so it is set before the control is
 * made and put back to 1 when the Cal is destroyed. Pixel turns a snapshot pixel into the form
 * that RGB(...) and the control's colour fields use.
 */
#pragma once

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <memory>

#include "calendar/mirel.h"
#include "calendar/mirel_window.h"
#include "calendar/views/day_view.h"
#include "calendar/views/month_view.h"
#include "calendar/views/week_view.h"
#include "toolkit/window.h"

// A control of a known size inside a parent window, first weekday Monday as
// the program sets it.
struct Cal {
    std::unique_ptr<TWindow> parent;
    std::unique_ptr<TMirel> m;

    explicit Cal(int w = 700, int h = 600, int firstWeekday = 2) {
        MIREL_SETFIRSTDATE(firstWeekday);
        parent = std::make_unique<TWindow>();
        parent->resize(w, h);
        parent->SetBrush(TBrush::New(RGB(255, 255, 255)));
        m = std::make_unique<TMirel>(parent.get());
        parent->show();
        // Lets the show and resize events run, so the control has its size before the first test
        // step.
        QApplication::processEvents();
    }
    ~Cal() {
        // The control goes first, so it never outlives the window it was built in.
        m.reset();
        parent.reset();
        MIREL_SETFIRSTDATE(1);
    }

    TMirelWindow* win() const { return m->oWindow(); }
    TDayView* day() const { return m->oDayView; }
    TWeekView* week() const { return m->oWeekView; }
    TMonthView* month() const { return m->oMonthView; }

    // Day view of d with the program's hours for it.
    void ShowDay(Date d, int start = 2, int end = 19, int minutes = 30) {
        day()->nStartHour = start;
        day()->nEndHour = end;
        day()->SetInterval(minutes);
        m->SetDayView(d, minutes);
        // Scrolled to the top, so y coordinates are counted from the first row of the grid.
        day()->VScrollSetPos(0);  // rows are counted from the grid's top
    }
    void ShowWeek(Date d, int start = 0, int end = 25, int minutes = 30) {
        week()->nStartHour = start;
        week()->nEndHour = end;
        week()->SetInterval(minutes);
        m->SetWeekView(d, minutes);
        week()->VScrollSetPos(0);
    }
    // Loads items and lays them out in the current view.
    void Load(int s, int e, Date d, const std::string& subject = "x", int idx = 0) {
        // The item lies on day d alone, with empty text.
        m->LoadDates(s, e, d, d, "", subject, idx);
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(win(), &e);
    }
    // The calendar's now, fixed; the returned pointer moves it.
    std::shared_ptr<TNow> FixClock(Date d, int nTime) {
        // The clock lambda holds its own share of this pointer, so writing through the returned
        // pointer changes what the calendar reads as now.
        auto now = std::make_shared<TNow>(TNow{d, nTime});
        m->SetClock([now] { return *now; });
        return now;
    }

    QImage Shot() const { return win()->Snapshot(); }

    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButton b = Qt::LeftButton) {
        // A release holds no button, and a move reports no acting button. Move passes the default
        // left button, so every move reports it held, as in a drag.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : b;
        const Qt::MouseButton which = type == QEvent::MouseMove ? Qt::NoButton : b;
        QMouseEvent e(type, QPointF(x, y), win()->mapToGlobal(QPointF(x, y)), which, held,
                      Qt::NoModifier);
        QApplication::sendEvent(win(), &e);
    }
    void Press(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonPress, x, y, b);
    }
    void Release(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
        Mouse(QEvent::MouseButtonRelease, x, y, b);
    }
    void Move(int x, int y) { Mouse(QEvent::MouseMove, x, y); }
    // Moves first, so hover state is at the press point before the press.
    void Click(int x, int y, Qt::MouseButton b = Qt::LeftButton) {
        Move(x, y);
        Press(x, y, b);
        Release(x, y, b);
    }
    // Sends only the double-click event, with no press or release before it.
    void DoubleClick(int x, int y) { Mouse(QEvent::MouseButtonDblClick, x, y); }
    void Wheel(int delta, int x = 300, int y = 300) {
        QWheelEvent e(QPointF(x, y), win()->mapToGlobal(QPointF(x, y)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(win(), &e);
    }
};

inline int Pixel(const QImage& img, int x, int y) {
    // The alpha channel is dropped, so opaque snapshot pixels compare equal to RGB values.
    const QRgb c = img.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}
