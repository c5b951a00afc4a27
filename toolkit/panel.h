#pragma once

#include "toolkit/window.h"

// A plain child window placed by its edges in the parent's client pixels.
class TPanel : public TWindow {
public:
    TPanel(QWidget* parent, int nTop, int nLeft, int nBottom, int nRight);
};
