#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "calendar/mirel.h"
#include "calendar/mirel_window.h"
#include "toolkit/bitmap.h"
#include "toolkit/font.h"
#include "toolkit/scroll_bar.h"

// What the control owns once for itself and its views.
struct TMirel::Shared {
    TMirelLink oSelf;                            // handed to every item
    QPointer<TMirelWindow> oWindow;              // cleared when Qt deletes it
    std::vector<std::unique_ptr<TMirel>> views;  // month, week, day
    std::shared_ptr<TScrollBar> oVScroll;        // the window's own bar
    TClock bClock;                               // none: the machine's clock
    TNow lastTick;                               // the moment last shown
    TMirel* oPressView = nullptr;                // the view the last press went to
};

// Timers of the control's window.
constexpr int kClockTimer = 1;
constexpr int kDragScrollTimer = 2;
