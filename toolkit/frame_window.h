#pragma once

#include <QString>

#include "toolkit/window.h"

// The main window: a top-level frame whose client area holds the program's
// panels directly (no child documents are ever opened in it).
class TFrameWindow : public TWindow {
public:
    enum class Show { Normal, Maximized };

    explicit TFrameWindow(const QString& cTitle = QString());

    // Shows the frame; the shown size reaches bResized, then bResized is
    // called once more without sizes.
    void Activate(Show how);

    // Runs the message loop until the frame (the last window) is closed.
    int Run();

protected:
    void Resize(int nSizeType, int nWidth, int nHeight) override;
};
