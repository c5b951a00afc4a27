#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/band_layout.h"
#include "calendar/cal_info.h"
#include "calendar/clock.h"
#include "calendar/geometry.h"
#include "core/program_date.h"
#include "toolkit/bitmap.h"
#include "toolkit/color.h"
#include "toolkit/font.h"
#include "toolkit/gradient.h"

class QWidget;
class TDC;
class TMirelWindow;
class TDayView;
class TWeekView;
class TMonthView;

// The week's first day for every control and view: MIREL_SETFIRSTDATE(n)
// takes a weekday number (1 = Sunday .. 7 = Saturday, clamped) and returns the
// previous offset 0..6; without an argument it returns the current offset.
int MIREL_SETFIRSTDATE();
int MIREL_SETFIRSTDATE(int nWeekday);

inline TGradient SolidGradient(int nColor) {
    return {{1, nColor, nColor}};
}
// {row, column}, both from 1.
using TCell = std::array<int, 2>;
// {y, x}
using TPoint = std::array<double, 2>;

// What a hit test found (THit::nKind).
enum THitKind : int {
    kHitOutside = 0,
    kHitDayNames = 1,  // the day-name strip: nValue = column
    kHitLabels = 2,    // the label column: nValue = row
    kHitGrid = 3,      // the grid: aRect = the cell, or none when an item is under the pointer
    kHitBand = 4,      // the whole-day band: nValue = column; a bar's item is the current one
};

// Result of a hit test.
struct THit {
    int nKind = kHitOutside;
    int nValue = 0;
    std::optional<TBox> aRect;
};

// A "+N" mark of the day and week views: the appointments of a crowded
// overlap group, or of a day's whole-day band, that have no room of their own.
struct TMoreMark {
    TBox aBox;
    std::vector<TCalInfoRef> aItems;
    bool lBand = false;  // in the whole-day band, which does not scroll
};

// Layout index of the day and week views: day key YYYYMMDD -> slot key HHMM ->
// the slot's items by start time. Keys are numbers; their order is the
// chronological order of the fixed-width texts.
using TSlotMap = std::map<int, std::vector<TCalInfoRef>>;
using TDayMap = std::map<int, TSlotMap>;

// YYYYMMDD as a number; 0 for the empty date.
inline int DayKey(const Date& d) {
    return d ? d.year() * 10000 + int(d.month()) * 100 + int(d.day()) : 0;
}

// An appointment being moved or resized with the mouse in the day or week
// view: where it would go if the button were released now.
struct TItemDrag {
    TCalInfoRef oItem;
    TMirel* oView = nullptr;
    bool lResize = false;            // the bottom edge was taken: only the end changes
    bool lMoving = false;            // the pointer has left the press point
    bool lInside = true;             // the pointer is over the control's window
    bool lCancelled = false;         // Escape: the release does nothing
    int nRowDown = 0, nColDown = 0;  // press point (y, x)
    int nPressRow = 0;               // grid row under the press
    Date dDay;
    int nStart = 0, nEnd = 0;
};

// The calendar control and the base of its three views.
//
// The object made with the public constructor is the control: it owns the one
// window (TMirelWindow, a child of the parent that it fills), the item store,
// the selection, the fonts, the arrow images, the scroll bar and the three
// views. The views (oMonthView, oWeekView, oDayView) are TMirel objects too but
// are no windows: they keep their own dates, hours, slots, layout and scroll
// offset, and reach the shared state through oMirel. Exactly one view is
// current (oView); the control hands it every paint, mouse, wheel and size
// event. Callbacks are set per view and receive the view as TMirel*.
class TMirel {
public:
    // The control, inside oWnd (a toolkit window or any widget; none for a
    // top-level window), with text colour nClrText.
    explicit TMirel(QWidget* oWnd = nullptr, int nClrText = 0);
    virtual ~TMirel();
    TMirel(const TMirel&) = delete;
    TMirel& operator=(const TMirel&) = delete;

    // "TMIREL", "TDAYVIEW", "TWEEKVIEW" or "TMONTHVIEW" (and "TMIREL" for every view).
    virtual bool IsKindOf(std::string_view cClass) const;
    bool IsControl() const { return oMirel == this; }

    // ---- view switching and dates (control)
    void SetView(TMirel* oNew);
    void SetMonthView();
    void SetWeekView(std::optional<Date> dDate = {}, std::optional<int> nInterval = {});
    void SetDayView(std::optional<Date> dDate = {}, std::optional<int> nInterval = {});
    // On the control: the current view's SetDate.
    virtual void SetDate(std::optional<Date> dDate);
    Date GetFirstDateWeek(std::optional<Date> dDate = {}) const;
    Date GetLastDateWeek() const;

    // ---- time slots (view)
    virtual void SetInterval(std::optional<int> nMinutes = {});
    int NextInterval(int nTime) const;
    virtual std::string GetStrInterval(int nTime) const;
    int GetSlotKey(int nTime) const;  // the slot key as a number (930 for "0930")
    int GetTimeFromRow(std::optional<int> nRow = {}) const;
    static std::string ConvertTime(int nTime, bool lAmPm = false);

    // ---- navigation (day or week view)
    // The current day or week view steps by its period; the callbacks that
    // fire are those of the object called.
    void GoNext();
    void GoPrev();

    // ---- item store (control)
    void Reset();
    // Adds one item to the store; the item, for the owner to attach its Cargo.
    TCalInfoRef LoadDates(int nStart, int nEnd, Date dStart, Date dEnd, std::string cText,
                          std::string cSubject, int nIdx);
    void DelCalInfo(bool lAll = false);
    void SelectCalInfo();
    void UnSelectCalInfo();

    // ---- layout (day and week views; the month view has its own)
    virtual void BuildDates();
    void VerifyPos();
    void VerifyPos(const TCalInfoRef& oItem, const TCalInfoRef& oPrev);
    virtual int CheckChildren(const TCalInfoRef& oItem);

    // ---- geometry (view)
    int nWidth() const;  // the control window's size, for every view
    int nHeight() const;
    double GridWidth() const;
    virtual double GridHeight() const;
    double ColumnWidth() const;  // INT(GridWidth / nDays)
    // The cell of grid row nRow, day column nCol (the month view has its own,
    // of another form).
    TBox GetCoorFromPos(int nRow, int nCol) const;
    TPoint GetCoorFromTime(int nTime, Date dDate) const;
    virtual THit HitTest(int nRow, int nCol);
    TCalInfoRef GetInfoFromCoors(double nRow, double nCol, Date dDate) const;

    // ---- scrolling (view)
    virtual void CheckScroll();
    void SetScroll();
    void VScrollSkip(int nDelta);
    void VScrollSetPos(int nPos);
    virtual void MoveCalInfo(double nDelta);

    // ---- painting (view): the whole view, every paint, into the control's
    // off-screen buffer.
    virtual void Paint(TDC& hDC);
    void PaintHorzLinesWithLeftLabels(TDC& hDC);
    void Line(TDC& hDC, int nTop, int nLeft, int nBottom, int nRight, int nColor);
    virtual void PaintCalInfo(TDC& hDC);
    // The two arrows, hover forms while the pointer is over them.
    void PaintArrows(TDC& hDC);
    // Text of the title band, in oFontTop and nClrText.
    void PaintTitle(TDC& hDC, const std::string& cTitle);
    // The whole client area with the window's brush.
    void FillClient(TDC& hDC);

    // ---- events: on the control they go to the current view; the views
    // replace them with their own behaviour.
    virtual void Resize(int nSizeType, int nWidth, int nHeight);
    virtual void LButtonDown(int nRow, int nCol, int nKeyFlags);
    virtual void LButtonUp(int nRow, int nCol, int nKeyFlags);
    virtual void MouseMove(int nRow, int nCol, int nKeyFlags);
    virtual void LDblClick(int nRow, int nCol, int nKeyFlags);
    virtual void RButtonUp(int nRow, int nCol, int nKeyFlags);
    virtual void MouseWheel(int nKeys, int nDelta, int nXPos, int nYPos);
    // The pointer has left the window: no arrow stays lit.
    void MouseLeave();
    void Refresh();  // repaint the control's window later
    void SetFocus();

    // ---- mouse handling shared by the day and week views
    void LButtonDownView(int nRow, int nCol, int nKeyFlags);
    void MouseMoveView(int nRow, int nCol, int nKeyFlags);
    void LButtonUpView(int nRow, int nCol, int nKeyFlags);
    void CheckOverPrev(int nRow, int nCol);
    // While a range drag is in progress: the rows from the anchor to the row
    // under the pointer, in the anchor's column, become the selection.
    void FollowDrag();
    // The grid row at window y, kept inside the grid (1 .. nRowCount).
    int RowAtY(int nRow) const;
    int ClampRow(int nRow) const;
    // Forgets the range selection and its anchor: its rows mean other times
    // after a step, a date change or a new slot length.
    void ClearRange();
    // Whether the range selection lies under a hit: a cell of it, or the
    // day-name cell of a whole selected day.
    bool RangeUnder(const THit& hit) const;
    // Day and week views: spreads overlapping items over their day column.
    void SpreadCalInfo();
    // Day and week views: the loaded appointments of day d that start before
    // the grid's first hour and at or after its end. They are drawn in its
    // first or last row; the day's name tells how many there are.
    std::pair<int, int> OutsideHours(Date d) const;
    // "+2 earlier, +1 later" (only the parts that apply); empty when none.
    std::string OutsideText(Date d) const;

    // ---- the whole-day band and the "+N" marks (day and week views)
    // Top of the band, between the day-name strip and the grid.
    int BandTop() const { return nTopMargin - nBandHeight; }
    // Gives the bars of aBand their boxes for the current size.
    void PlaceBand();
    void PaintBand(TDC& hDC);
    // The whole-day row drawn under (y, x) in the band, or none.
    TCalInfoRef BandItemAt(int nRow, int nCol) const;
    // The "+N" mark under (y, x), or none.
    const TMoreMark* MoreAt(int nRow, int nCol) const;
    void PaintMoreMark(TDC& hDC, const TMoreMark& oMark);
    // Lists a mark's appointments in a menu at (y, x); the one chosen is
    // selected and opened (bOnOpen), as a double click on it would.
    void ListMore(const TMoreMark& oMark, int nRow, int nCol);

    // ---- moving and resizing appointments with the mouse (day and week views)
    // Whether the left button holds an appointment being moved or resized, or
    // a range being selected: the owner should not reload the items meanwhile.
    bool IsDragging() const;
    // Escape: the appointment stays where it was; the release does nothing.
    void CancelDrag();
    // On a view, while an item drag is held: follows the pointer. False while
    // the pointer has not yet left the press point.
    bool DragTo(int nRow, int nCol, bool lScroll = true);
    // The outline of the drag at the place the item would go.
    void PaintDragOutline(TDC& hDC);

    // ---- clock: the current-time line and today's marks
    TNow Now() const;
    // Replaces the machine's clock (tests fix the time); none restores it.
    void SetClock(TClock bNow);
    // Each minute: the time line moves; at midnight today's marks move too.
    void ClockTick();
    // Day and week views: the grid scrolls to 8:00, or to the current time
    // when it would not be in sight.
    void ScrollToMorning();
    // Day and week views: the line at the current time across today's column.
    void PaintNowLine(TDC& hDC);

    // ---- keyboard and tooltips (control)
    void KeyDown(int nKey, int nFlags);
    // The tooltip of the appointment under (y, x): subject, day, times, text.
    std::string ToolTip(int nRow, int nCol);
    static std::string ToolTipText(const TCalInfo& oItem, bool lAmPm);
    // View: the appointment drawn under (y, x), without touching the selection.
    virtual TCalInfoRef ItemAt(int nRow, int nCol) const;
    // Views: opens the selected appointment, or a new one on the selected
    // range (through bOnOpen); false when there is nothing to open.
    bool OpenSelected();

    // The control's window (the only one), for tests and for the owner.
    TMirelWindow* oWindow() const;

    // ---- callbacks, one set per view; an unset callback is skipped.
    std::function<void(TMirel* oNewView, TMirel* oOldView)> bSelectView;
    std::function<void(TMirel* oView, Date dDate)> bOnNext;
    std::function<void(TMirel* oView, Date dDate)> bOnPrev;
    // Day and week views: pointer (nRow, nCol), view, date where the button
    // went down, date under the pointer, start and end clock time.
    // Month view: pointer, view, the picked date twice, and 0, 0.
    std::function<void(int nRow, int nCol, TMirel* oView, Date dFirst, Date dLast, int nStart,
                       int nEnd)>
        bSelected;
    std::function<void(TMirel* oView, int nWeek, Date dDate)> bSelectedWeek;
    std::function<void(TMirel* oView, int nIdx)> bOnDelete;
    std::function<void(int nRow, int nCol, TMirel* oView, Date dFirst, Date dLast, int nStart,
                       int nEnd)>
        bRSelected;

    // Day and week views: an appointment dragged to another day or time, or
    // resized: the view, the item, its new day and times. True when the change
    // was saved; false puts it back where it was. Without it nothing is dragged.
    std::function<bool(TMirel* oView, const TCalInfoRef& oItem, Date dDay, int nStart, int nEnd)>
        bOnMove;
    // Double click, or Enter: the appointment to open, or a new one on the
    // slot or range; arguments as bRSelected. The selection tells which: the
    // control's oCalInfoSelected is the appointment, or is empty for a new one.
    std::function<void(int nRow, int nCol, TMirel* oView, Date dFirst, Date dLast, int nStart,
                       int nEnd)>
        bOnOpen;
    // The Delete key on the selected appointment: true to delete it (through
    // DelCalInfo and bOnDelete). Without it the key does nothing.
    std::function<bool(TMirel* oView, const TCalInfoRef& oItem)> bConfirmDelete;
    // On the control: a drag (of an appointment or a range) has ended.
    std::function<void()> bDragEnded;

    // ---- shared state, held by the control (views reach it through oMirel)
    std::map<int, TCalInfoRef> hCalInfo;  // the item store, by nID
    TCalInfoRef oCalInfo;                 // item under the pointer at the last grid hit
    TCalInfoRef oCalInfoSelected;         // the selected item
    TMirel* oView = nullptr;              // the current view
    TMonthView* oMonthView = nullptr;
    TWeekView* oWeekView = nullptr;
    TDayView* oDayView = nullptr;
    TMirel* oMirel = nullptr;        // the control (itself on the control)
    std::optional<TItemDrag> oDrag;  // on the control: the appointment being dragged
    // On the control: a notice every view shows in its title band, such as
    // that the items are not current; empty for none.
    std::string cNotice;

    // ---- owned by the control and shared with the views
    TFontRef oFont;        // regular
    TFontRef oFontHeader;  // bold
    TFontRef oFontTop;     // double size, for the title
    TFontRef oFontLabel;   // turned to read upwards
    TBitmapRef hNextItem, hPrevItem, hNextItemo, hPrevItemo;

    // ---- fields of every object
    std::vector<int> aInterval;
    Date dStart;
    Date dEnd;
    Date dDate;
    Date dDateSelected;
    TDayMap hDays;
    bool lLeftLabel = true;
    bool lOverNext = false;
    bool lOverPrev = false;
    bool lSBVisible = false;
    bool lActive = false;
    bool lAmPm = false;
    bool lCaptured = false;
    std::vector<std::string> aLabelText;
    TCell aDateSelected{0, 0};
    TGradient aGradCellNormal = SolidGradient(RGB(255, 255, 255));
    TGradient aGradCellSelected = SolidGradient(RGB(230, 237, 247));
    TGradient aGradHeaderCel = SolidGradient(RGB(165, 191, 225));
    TGradient aGradHeaderCelDay{{0.5, RGB(255, 237, 121), RGB(255, 216, 157)},
                                {0.5, RGB(255, 216, 157), RGB(255, 237, 121)}};
    TGradient aGradDifMonth = SolidGradient(RGB(165, 191, 225));
    TCell aTodayPos{0, 0};
    int nAtRow = 0;
    int nAtCol = 0;
    int nClrText = 0;
    int nColorGrid = RGB(141, 174, 217);
    int nColorGrid2 = RGB(230, 237, 247);
    int nColorCellSelected = 0;
    int nColorGridToday = RGB(235, 137, 0);
    int nDNameHeight = 20;
    int nLeftLabelWidth = 20;
    int nBottomMargin = 2;
    int nLeftMargin = 2;
    int nRightMargin = 2;
    int nTopMargin = 60;
    int nWeek = 0;
    int nBtnPushed = 0;
    int nWks = 0;
    int nDays = 1;
    int nVirtualHeight = 0;
    int nVirtualTop = 0;
    int nStartHour = 0;
    int nEndHour = 24;
    int nInterval = 0;

    // ---- fields of the day and week views
    int nRowHeight = 24;
    int nRowCount = 0;
    int nRowDown = 0;
    int nColDown = 0;
    int nLastRow = 0;
    std::vector<TCell> aSelectedRow;
    std::vector<TCell> aRangeBeforePress;  // the range a press replaced (double click)
    std::vector<TBandBar> aBand;           // bars of the whole-day band
    int nBandHeight = 0;                   // the band's height; 0 without bars
    std::vector<TMoreMark> aMore;          // "+N" marks of the band and the grid

protected:
    // What each view adds to the control's handling; the control calls them
    // on the view concerned, so that it need not ask which view that is.
    // Becoming current: before the store is emptied, and after bSelectView.
    virtual void Entering() {}
    virtual void Entered() {}
    // Makes this view the current one again, at its own date (SetMonthView,
    // SetWeekView or SetDayView of the control).
    virtual void MakeCurrent() {}
    // Page Up (-1) and Page Down (+1).
    virtual void PageKey(int nDirection);
    // Enter with no appointment selected: opens what the view has selected.
    virtual bool OpenRange();
    // The arrow keys: the selected slot or day moves.
    virtual void MoveSelection(int nKey);
    // GoNext (+1) and GoPrev (-1) of the day and week views, firing
    // oCaller's bOnNext / bOnPrev.
    virtual void StepView(int /*nDirection*/, TMirel* /*oCaller*/) {}
    // The day has changed at midnight.
    virtual void NewDay() {}

    // A view of oControl: takes the control's settings (SetDatas).
    explicit TMirel(TMirel* oControl);
    void SetDatas(TMirel* oView);

    // Scroll bar of the control's window: range 0..0 hides it.
    void SetScrollBar(int nMin, int nMax, int nPage, int nPos);
    int ScrollPageStep() const;

    // A drag (of an appointment or a range) has ended: the owner may reload.
    void DragEnded();

private:
    void Build(QWidget* oWnd);
    // Top and height of an item's box, kept inside the grid so that every
    // loaded item can be seen and clicked.
    std::pair<double, double> ItemSpan(const TCalInfo& oItem) const;

    struct Shared;
    std::unique_ptr<Shared> shared_;  // on the control only
    // Keys of the views: the selected day or slot, the period, the view.
    void SwitchByKey(char cView);
    void GoToday();
    void ShowRow(int nRow);  // scrolls so that grid row nRow is in sight

    // Running bottom of the current overlap group; none before its second item.
    std::optional<double> nGroupBottom_;
};
