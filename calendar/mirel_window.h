#pragma once

#include "toolkit/control.h"

class TMirel;

// The one window of a calendar control: hands every window event to the
// control. The control owns it and deletes it when it goes.
class TMirelWindow : public TControl {
public:
    TMirelWindow(TMirel* oMirel, QWidget* parent);

    // Fills the parent and follows its size from now on.
    void BecomeClient();

    int Paint() override;
    int EraseBkGnd(TDC& hDC) override;
    void LButtonDown(int nRow, int nCol, int nKeyFlags) override;
    void LButtonUp(int nRow, int nCol, int nKeyFlags) override;
    void RButtonUp(int nRow, int nCol, int nKeyFlags) override;
    void LDblClick(int nRow, int nCol, int nKeyFlags) override;
    void MouseMove(int nRow, int nCol, int nKeyFlags) override;
    void MouseWheel(int nKeys, int nDelta, int nXPos, int nYPos) override;
    void Resize(int nSizeType, int nWidth, int nHeight) override;
    void KeyDown(int nKey, int nFlags) override;
    std::string ToolTip(int nRow, int nCol) override;

protected:
    void leaveEvent(QEvent* event) override;

private:
    TMirel* oMirel_;
};
