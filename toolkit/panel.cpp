/*
 * Creates a shown child window from its edges, with a width of right minus left and a height of
 * bottom minus top.
 */
#include "toolkit/panel.h"

TPanel::TPanel(QWidget* parent, int top, int left, int bottom, int right) : TWindow(parent) {
    setGeometry(left, top, right - left, bottom - top);
    show();
}
