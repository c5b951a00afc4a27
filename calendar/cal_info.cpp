/*
 * Gives each calendar item an id from one program-wide counter, keeps its screen box and whether
 * it shows, draws it, and makes a clicked item the selected one. BuildDates and Place set the
 * whole box and mark the item created and visible. Move changes any of the four sides, then
 * recomputes visibility from the current view's top margin and the window height. Painting skips
 * hidden and folded items and restores the brush, pen, font and text color it changed.
 */
#include "calendar/cal_info.h"

#include <algorithm>

#include "calendar/draw.h"
#include "calendar/fit.h"
#include "calendar/mirel.h"
#include "toolkit/dc.h"
#include "toolkit/gradient.h"
#include "toolkit/pen.h"

namespace {
int idCounter = 0;  // one sequence for every item of the program
}

TCalInfo::TCalInfo(std::optional<int> nStart_, std::optional<int> nEnd_, Date dStart_,
                   std::optional<Date> dEnd_, std::string cText_, std::string cSubject_,
                   int nClrText_)
    : nID(GetNewId()),
      nStart(nStart_.value_or(0)),
      nEnd(nEnd_.value_or(nStart)),
      dStart(dStart_),
      dEnd(dEnd_.value_or(dStart_)),
      cText(std::move(cText_)),
      cSubject(std::move(cSubject_)),
      nClrText(nClrText_) {}

int TCalInfo::GetNewId() {
    // Ids run from 1 to 10000, then start again at 1, so an id can repeat after 10000 new items.
    if (++idCounter > 10000) idCounter = 1;
    return idCounter;
}

void TCalInfo::SetNextId(int nNext) {
    // The next GetNewId returns nNext; for nNext = 10001 the counter is at 10000, so the wrap
    // gives 1.
    idCounter = nNext - 1;
}

void TCalInfo::BuildDates(double nTop, double nLeft, double nWidth, double nHeight) {
    Place(LaidOutBox(nTop, nLeft, nWidth, nHeight));
}

void TCalInfo::Place(const TBox& aBox) {
    Move(TTop(aBox.top), TLeft(aBox.left), TRight(aBox.right), TBottom(aBox.bottom));
    lCreated = true;
    lVisible = true;
}

void TCalInfo::Move(std::optional<TTop> nTop, std::optional<TLeft> nLeft,
                    std::optional<TRight> nRight, std::optional<TBottom> nBottom) {
    if (nTop) aCoords.top = nTop->nValue;
    if (nLeft) aCoords.left = nLeft->nValue;
    if (nRight) aCoords.right = nRight->nValue;
    if (nBottom) aCoords.bottom = nBottom->nValue;
    const TMirel* c = Mirel();
    // The current view's: a day or week view with a whole-day band has its grid lower.
    const int topMargin = c ? (c->oView ? c->oView->nTopMargin : c->nTopMargin) : 60;
    const int height = c ? c->nHeight() : 0;
    // Visible while part of the box lies below the top margin and above the window height. With a
    // margin of 60 and a height of 700, a box from 40 to 70 shows and one from 40 to 55 does not.
    // Without Mirel() the margin is 60 and the height 0.
    lVisible = aCoords.bottom > topMargin && aCoords.top < height;
}

void TCalInfo::Paint(TDC& hDC) {
    PaintOnMonth(hDC);
}

int TCalInfo::PaintOnMonth(TDC& hDC) {
    const TMirel* c = Mirel();
    if (!lVisible || lFolded || !c) return 0;
    const int top = int(aCoords.top), left = int(aCoords.left);
    const int bottom = int(aCoords.bottom), right = int(aCoords.right);
    const TBox box{double(top), double(left), double(bottom), double(right)};
    const bool month = c->oView && c->oView->IsKindOf("TMONTHVIEW");
    auto shape = [&] { month ? DRAWBOX(hDC, box) : DRAWSPECIALBOX(hDC, box); };

    const TBrushRef oldBrush = hDC.SelectBrush(GradientBrush(top, left, right, bottom, aGradColor));
    TPenRef oldPen = hDC.SelectPen(CreatePen(PS_NULL, 0, 0));
    hDC.BeginPath();
    shape();
    hDC.EndPath();
    hDC.StrokeAndFillPath();
    // A selected item is outlined 2 px wide in the selection color, any other 1 px wide in the
    // grid color.
    hDC.SelectPen(lSelected ? CreatePen(PS_SOLID, 2, c->nColorCellSelected)
                            : CreatePen(PS_SOLID, 1, c->nColorGrid));
    shape();

    const TFontRef oldFont = hDC.SelectFont(c->oFont);
    const int oldColor = hDC.SetTextColor(nClrText);
    // A narrow box of the month view shows its subject alone (the time is in
    // its tooltip); text that does not fit ends in "...".
    const bool subjectOnly = month && right - left < 110 && !cSubject.empty();
    const std::string text =
        subjectOnly ? cSubject : TMirel::ConvertTime(nStart, c->lAmPm) + "  " + cSubject;
    // The width limit is the box minus the 3 px inset on each side. A 100 px month box with a
    // subject shows the subject alone, cut to fit 94 px.
    hDC.DrawTextTransparent(
        ElideText(text, right - left - 6,
                  [&](const std::string& s) { return hDC.GetTextWidth(s, c->oFont); }),
        TRect{top, left + 3, bottom, right - 3}, DT_SINGLELINE | DT_VCENTER);
    hDC.SetTextColor(oldColor);
    hDC.SelectFont(oldFont);
    // The mark needs 12 px from the right edge and about 9 px of height, so smaller boxes skip it.
    if (lRepeat && right - left >= 24 && bottom - top >= 9) {
        // The repeat mark: a hook that turns back on itself, at the top right.
        const int x = right - 12, y = top + 2;
        hDC.SelectPen(CreatePen(PS_SOLID, 1, nClrText));
        hDC.Polyline({{x, y + 6}, {x, y}, {x + 6, y}, {x + 6, y + 5}});
        hDC.Polyline({{x + 4, y + 3}, {x + 6, y + 5}, {x + 8, y + 3}});
    }
    hDC.SelectBrush(oldBrush);
    hDC.SelectPen(oldPen);
    return 0;
}

void TCalInfo::LButtonDown(int, int) {
    TMirel* c = Mirel();
    // An item not held by a shared pointer gets no self and is ignored.
    const TCalInfoRef self = weak_from_this().lock();
    if (!c || !self) return;
    // With no current selection this item first becomes it, so the next line always has an item to
    // clear. The previous item is then deselected and this one selected.
    if (!c->oCalInfo) c->oCalInfo = self;
    c->oCalInfo->lSelected = false;
    c->oCalInfo = self;
    lSelected = true;
    c->Refresh();
}
