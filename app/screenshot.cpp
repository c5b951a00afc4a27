/*
 * Takes pictures of widgets for a headless run. ShootModals installs a hook that grabs each modal
 * after a settle delay and then closes it. ShootWindow checks every 100 ms, up to 50 times,
 * whether the window is exposed, then waits to settle, saves, closes and quits. QPointer makes
 * each delayed step skip a widget destroyed meanwhile.
 */
#include "app/screenshot.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

#include "toolkit/modal_hook.h"

namespace {
constexpr int kSettleMs = 700;  // lets the maximized size and the first paints arrive

void save(QWidget* w, const QString& file) {
    if (!w->grab().save(file)) {
        std::fprintf(stderr, "could not write the screenshot %s\n", qPrintable(file));
    }
}

void waitThenShoot(QPointer<QWidget> w, QString file, int tries) {
    if (!w) return;
    const bool exposed = w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed();
    // Once the tries run out, the picture is taken even if the window was never exposed.
    if (!exposed && tries > 0) {
        QTimer::singleShot(100, [w, file, tries] { waitThenShoot(w, file, tries - 1); });
        return;
    }
    QTimer::singleShot(kSettleMs, [w, file] {
        if (!w) return;
        save(w, file);
        w->close();
        QApplication::quit();
    });
}
}  // namespace

void ShootModals(const QString& cFile) {
    SetModalHook([cFile](QWidget* modal) {
        QPointer<QWidget> m(modal);
        QTimer::singleShot(kSettleMs, [m, cFile] {
            if (!m) return;
            save(m, cFile);
            m->close();
        });
    });
}

void ShootWindow(QWidget* oWindow, const QString& cFile) {
    waitThenShoot(oWindow, cFile, 50);
}
