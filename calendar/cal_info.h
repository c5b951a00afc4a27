#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>

#include "calendar/geometry.h"
#include "core/program_date.h"
#include "toolkit/color.h"
#include "toolkit/gradient.h"

class TMirel;
class TDC;

// A link to the control that outlives it: the control clears it when it goes,
// so an item kept elsewhere never reaches a dead control.
using TMirelLink = std::shared_ptr<TMirel*>;

// One appointment as the calendar holds and draws it. Items are shared
// (TCalInfoRef): the store, the layout indexes and the selection all keep
// them alive for as long as they refer to them.
class TCalInfo : public std::enable_shared_from_this<TCalInfo> {
public:
    TCalInfo() : nID(GetNewId()) {}
    TCalInfo(std::optional<int> nStart, std::optional<int> nEnd = {}, Date dStart = {},
             std::optional<Date> dEnd = {}, std::string cText = {}, std::string cSubject = {},
             int nClrText = 0);

    // 1, 2, ... 10000, then 1 again; one sequence for the whole program.
    static int GetNewId();
    // Restarts the sequence so that the next identifier is nNext (tests).
    static void SetNextId(int nNext);

    // Lays the item out at the given place (see Move for the stored box).
    void BuildDates(double nTop, double nLeft, double nWidth, double nHeight);
    // Lays the item out with that box (as BuildDates gives it, LaidOutBox).
    void Place(const TBox& aBox);
    // Any edge not given keeps its value. The order is top, left, right,
    // bottom (not that of the box): each edge has its own type.
    void Move(std::optional<TTop> nTop, std::optional<TLeft> nLeft,
              std::optional<TRight> nRight = {}, std::optional<TBottom> nBottom = {});
    void Hide() { lVisible = false; }
    // Draws the item (nothing while it is not visible): a notched box in the
    // day and week views, a plain one in the month view.
    void Paint(TDC& hDC);
    int PaintOnMonth(TDC& hDC);
    void PaintOnWeek(TDC& hDC) { PaintOnMonth(hDC); }
    // Makes this item the control's current item (oCalInfo), marked, and
    // asks for a repaint. The calendar's own mouse handling does not use it.
    void LButtonDown(int nRow, int nCol);
    void Show() { lVisible = true; }

    double nTop() const { return aCoords.top; }
    double nLeft() const { return aCoords.left; }
    double nBottom() const { return aCoords.bottom; }
    double nRight() const { return aCoords.right; }

    // The control the item belongs to, or null once the control is gone.
    TMirel* Mirel() const { return oMirel ? *oMirel : nullptr; }

    int nID;
    std::any Cargo;
    TGradient aGradColor{{1, RGB(225, 234, 247), RGB(181, 202, 230)}};
    TBox aCoords;  // empty until laid out
    int nStart = 0;
    int nEnd = 0;
    Date dStart;
    Date dEnd;
    std::string cText;
    std::string cSubject;
    int nIdx = 0;
    bool lSelected = false;
    bool lCreated = false;
    bool lVisible = false;
    bool lRepeat = false;  // an occurrence of a repeating appointment: drawn with a small mark
    int nClrText = 0;
    TMirelLink oMirel;
    int nFlags = 0;  // TOverlapFlag (overlap_layout.h): leader 0, stacked 4, side by side 8
    // No room in its crowded group: drawn and hit only through a "+N" mark.
    bool lFolded = false;
};

using TCalInfoRef = std::shared_ptr<TCalInfo>;
