#include "toolkit/frame_window.h"

#include <QApplication>
#include <QScreen>

namespace {
// Size types as the resize callback reports them.
constexpr int kSizeRestored = 0;
constexpr int kSizeMaximized = 2;
}  // namespace

TFrameWindow::TFrameWindow(const QString& cTitle) : TWindow(nullptr) {
    setWindowTitle(cTitle);
    resize(800, 600);
}

void TFrameWindow::Activate(Show how) {
    if (how == Show::Maximized) {
        // Without a window manager (a virtual X server) the maximize request
        // alone leaves the default size, so take the screen's work area first.
        if (QScreen* s = screen()) setGeometry(s->availableGeometry());
        showMaximized();
    } else {
        show();
    }
    if (bResized) bResized(kSizeRestored, std::nullopt, std::nullopt);
}

int TFrameWindow::Run() {
    return QApplication::exec();
}

void TFrameWindow::Resize(int, int w, int h) {
    TWindow::Resize(isMaximized() ? kSizeMaximized : kSizeRestored, w, h);
}
