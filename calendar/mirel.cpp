/*
 * Implements the calendar control and the parts that its views share: the program-wide first
 * weekday, building the control's window, fonts and three views, switching views, slot arithmetic
 * for the day and week grids, and the item store with its selection. The control, made by the
 * public constructor, owns Shared. A view is made with the protected constructor, copies the
 * control's settings through SetDatas, and reaches shared state through oMirel. SetMonthView,
 * SetWeekView and SetDayView all go through SetView, and the item-store calls act on the control's
 * fields whichever object they are called on.
 */
#include "calendar/mirel.h"

#include <algorithm>
#include <cstdio>

#include "calendar/arrows.h"
#include "calendar/mirel_shared.h"
#include "calendar/mirel_window.h"
#include "calendar/views/day_view.h"
#include "calendar/views/month_view.h"
#include "calendar/views/week_view.h"

namespace {
// One value for every control and view; GetFirstDateWeek uses it to find where a week begins.
int firstWeekdayOffset = 0;  // 0 = Sunday .. 6 = Saturday
}

int MIREL_SETFIRSTDATE() {
    return firstWeekdayOffset;
}

int MIREL_SETFIRSTDATE(int nWeekday) {
    const int old = firstWeekdayOffset;
    // Example: 0 or less becomes Sunday (offset 0), and 9 becomes Saturday (offset 6).
    firstWeekdayOffset = std::min(std::max(1, nWeekday), 7) - 1;
    return old;
}

// ---------------------------------------------------------------- lifetime

TMirel::TMirel(QWidget* oWnd, int nClrText_) : shared_(std::make_unique<Shared>()) {
    // The control is its own oMirel; the link made in oSelf is the one every loaded item receives,
    // so that the destructor can clear it.
    oMirel = this;
    dDate = SystemNow().dDay;
    dDateSelected = dDate;
    nClrText = nClrText_;
    shared_->oSelf = std::make_shared<TMirel*>(this);
    Reset();
    // Build needs shared_ and oMirel already set, because oWindow() goes through oMirel->shared_.
    Build(oWnd);
}

TMirel::TMirel(TMirel* oControl) {
    // shared_ stays empty on a view; the destructor relies on that to tell a view from the
    // control.
    oControl->SetDatas(this);
}

// Clearing *oSelf makes Mirel() return null on every item loaded here, including items kept after
// the control is gone.
TMirel::~TMirel() {
    if (!shared_) return;  // a view
    *shared_->oSelf = nullptr;
    // The window may already be gone with its parent; otherwise it goes now.
    shared_->oVScroll.reset();
    // This runs after the item link is cleared and the scroll bar reference is released.
    delete shared_->oWindow.data();
}

void TMirel::Build(QWidget* oWnd) {
    hNextItem = HNEXTITEM();
    hPrevItem = HPREVITEM();
    hNextItemo = HNEXTITEMO();
    hPrevItemo = HPREVITEMO();
    const TFontInfo& gui = DefaultGuiFontInfo();
    oFont = TFont::New(gui.cFace, gui.nWidth, gui.nHeight);
    oFontHeader = TFont::New(gui.cFace, gui.nWidth, gui.nHeight, true);
    oFontTop = TFont::New(gui.cFace, gui.nWidth * 2, gui.nHeight * 2);
    oFontLabel = TFont::New(gui.cFace, gui.nWidth, gui.nHeight, false, 900, 900);

    // The window is given the control, so its events come back to the control, which passes them
    // on to the current view.
    shared_->oWindow = new TMirelWindow(this, oWnd);
    shared_->oWindow->oFont = oFont;
    shared_->oWindow->nClrText = nClrText;
    shared_->oVScroll = shared_->oWindow->VScrollBar();
    // Read only now, once the window exists; before that nHeight() gives 0.
    nVirtualHeight = nHeight();
    // The views are owned by Shared; oMonthView, oWeekView and oDayView are plain pointers into
    // that list, used for direct calls.
    shared_->views.push_back(std::make_unique<TMonthView>(this));
    oMonthView = static_cast<TMonthView*>(shared_->views.back().get());
    shared_->views.push_back(std::make_unique<TWeekView>(this));
    oWeekView = static_cast<TWeekView*>(shared_->views.back().get());
    shared_->views.push_back(std::make_unique<TDayView>(this));
    oDayView = static_cast<TDayView*>(shared_->views.back().get());
    // This must follow the three views, because SetView is handed oMonthView.
    SetMonthView();
    shared_->oWindow->BecomeClient();
    shared_->lastTick = Now();
    // The time line moves each minute; checked more often so it is never late.
    shared_->oWindow->SetTimer(kClockTimer, 10000, [this] { ClockTick(); });
}

// Copies the control's colours, gradients, margins, hours, dates, fonts and arrow images onto a
// view. The store, the selection and the current view are not copied: views reach them through
// oMirel.
void TMirel::SetDatas(TMirel* v) {
    v->oMirel = this;
    v->nClrText = nClrText;
    v->aGradCellNormal = aGradCellNormal;
    v->aGradCellSelected = aGradCellSelected;
    v->aGradHeaderCel = aGradHeaderCel;
    v->aGradHeaderCelDay = aGradHeaderCelDay;
    v->aGradDifMonth = aGradDifMonth;
    v->lLeftLabel = lLeftLabel;
    v->lOverPrev = lOverPrev;
    v->lOverNext = lOverNext;
    v->lSBVisible = lSBVisible;
    v->nColorGrid = nColorGrid;
    v->nColorGrid2 = nColorGrid2;
    v->nColorCellSelected = nColorCellSelected;
    v->nColorGridToday = nColorGridToday;
    v->nDNameHeight = nDNameHeight;
    v->nLeftLabelWidth = nLeftLabelWidth;
    v->nLeftMargin = nLeftMargin;
    v->nRightMargin = nRightMargin;
    v->nBottomMargin = nBottomMargin;
    v->nTopMargin = nTopMargin;
    v->nWeek = nWeek;
    v->dDate = dDate;
    v->lActive = lActive;
    v->nStartHour = nStartHour;
    v->nEndHour = nEndHour;
    v->nVirtualHeight = nVirtualHeight;
    v->oFont = oFont;
    v->oFontHeader = oFontHeader;
    v->oFontTop = oFontTop;
    v->oFontLabel = oFontLabel;
    v->hNextItem = hNextItem;
    v->hPrevItem = hPrevItem;
    v->hNextItemo = hNextItemo;
    v->hPrevItemo = hPrevItemo;
}

bool TMirel::IsKindOf(std::string_view c) const {
    return c == "TMIREL";
}

// Goes through oMirel, so every view returns the control's one window.
TMirelWindow* TMirel::oWindow() const {
    return oMirel->shared_->oWindow.data();
}

int TMirel::nWidth() const {
    const auto* w = oWindow();
    // Zero when there is no window, so the size is empty rather than a null dereference.
    return w ? w->width() : 0;
}

int TMirel::nHeight() const {
    const auto* w = oWindow();
    return w ? w->height() : 0;
}

void TMirel::Refresh() {
    if (auto* w = oWindow()) w->update();
}

void TMirel::SetFocus() {
    if (auto* w = oWindow()) w->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------- view switching

void TMirel::SetView(TMirel* oNew) {
    TMirel* oOld = oView;
    // On the first call from Build there is no old view yet, so only the new one is marked.
    if (oOld) oOld->lActive = false;
    oView = oNew;
    oNew->lActive = true;
    oNew->Entering();
    // Entering runs before Reset empties the store, and bSelectView runs after it, so items the
    // owner loads in bSelectView stay for Entered and the layout.
    Reset();
    if (oNew->bSelectView) oNew->bSelectView(oNew, oOld);
    oNew->Entered();
    oNew->SetScroll();
    Refresh();
}

void TMirel::SetMonthView() {
    SetView(oMonthView);
}

void TMirel::SetWeekView(std::optional<Date> d, std::optional<int> nMinutes) {
    // Without a date, the week is the one holding the month view's selected day.
    const Date day = d.value_or(oMonthView->dDateSelected);
    const int minutes = nMinutes.value_or(oWeekView->nInterval);
    // Seven days from the first weekday on or before that day.
    oWeekView->dStart = GetFirstDateWeek(day);
    oWeekView->dEnd = oWeekView->dStart + 6;
    oWeekView->dDateSelected = day;
    oWeekView->ClearRange();
    // Taken before SetView changes oView: only a fresh entry scrolls to the morning, and a new
    // date within the week view keeps its scroll offset.
    const bool entering = oView != oWeekView;
    SetView(oWeekView);
    // After SetView, so the BuildDates inside SetInterval lays out a view that is already current.
    oWeekView->SetInterval(minutes);
    if (entering) oWeekView->ScrollToMorning();
}

void TMirel::SetDayView(std::optional<Date> d, std::optional<int> nMinutes) {
    const Date day = d.value_or(oMonthView->dDateSelected);
    oDayView->dDateSelected = day;
    oDayView->dStart = day;
    oDayView->dEnd = day;
    oDayView->ClearRange();
    // As in SetWeekView: only entering from another view scrolls to the morning.
    const bool entering = oView != oDayView;
    SetView(oDayView);
    oDayView->SetInterval(nMinutes.value_or(oDayView->nInterval));
    if (entering) oDayView->ScrollToMorning();
}

void TMirel::SetDate(std::optional<Date> d) {
    // Only the control gets here: the views have their own.
    if (oView && oView != this) oView->SetDate(d);
}

Date TMirel::GetFirstDateWeek(std::optional<Date> d) const {
    const Date day = d.value_or(dDateSelected);
    // A day view's week is its day alone, and an empty date comes back unchanged. Example, with
    // weekdays numbered as MIREL_SETFIRSTDATE takes them (Sunday 1) and weeks starting on Monday
    // (offset 1): a Wednesday (4) steps back (4 - 1 - 1 + 7) % 7 = 2 days.
    if (IsKindOf("TDAYVIEW") || day.isEmpty()) return day;
    // The first weekday on or before the day: the week always holds it.
    return day - (day.weekday() - 1 - firstWeekdayOffset + 7) % 7;
}

Date TMirel::GetLastDateWeek() const {
    if (IsKindOf("TDAYVIEW")) return dDateSelected;
    // nDays days from the week's first day, so the last day is nDays - 1 after it.
    return GetFirstDateWeek() + nDays - 1;
}

// --------------------------------------------------------------- time slots

void TMirel::SetInterval(std::optional<int> nMinutes) {
    // With no length given, the slots are hourly.
    int m = nMinutes.value_or(60);
    // aInterval always begins with minute 0; the loop below adds the later slot starts within the
    // hour.
    aInterval = {0};
    // An empty or reversed hour range runs from nStartHour to midnight instead.
    if (nStartHour >= nEndHour) nEndHour = 24;
    int slot = 60;
    // Rounds up to the next allowed length: 25 becomes 30, 7 becomes 10, 0 becomes 5, and anything
    // over 60 stays 60.
    for (int allowed : {5, 10, 15, 20, 30, 60}) {
        if (allowed >= m) {
            slot = allowed;
            break;
        }
    }
    nInterval = slot;
    // The grid holds the end hour itself, so that every appointment the owner
    // loads for the hours (start times up to the end hour) lies inside it, and
    // it never runs past midnight.
    const int lastHour = std::min(nEndHour + 1, 24);
    // Example: hours 8 to 18 with 30-minute slots give lastHour 19 and (19 - 8) * 60 / 30 = 22
    // rows.
    nRowCount = std::max(0, (lastHour - nStartHour) * 60 / nInterval);
    // This follows the new row count, because both the range and the scroll range depend on it.
    ClearRange();
    CheckScroll();
    // For 15 minutes, aInterval becomes {0, 15, 30, 45}.
    for (int k = 1; k < 60 / nInterval; ++k) aInterval.push_back(k * nInterval);
    // This comes last, so the layout uses the new rows and slot starts.
    BuildDates();
}

int TMirel::GetSlotKey(int nTime) const {
    const int h = nTime / 100;
    const int m = nTime - 100 * h;
    // Floors the minutes to the slot holding them. With {0, 15, 30, 45}, 0937 gives 930, and 0952
    // (past every later start) keeps the last slot, 945.
    int slot = aInterval.empty() ? 0 : aInterval.back();
    for (size_t i = 0; i < aInterval.size(); ++i) {
        if (aInterval[i] > m) {
            slot = i > 0 ? aInterval[i - 1] : aInterval[0];
            break;
        }
    }
    return h * 100 + slot;
}

std::string TMirel::GetStrInterval(int nTime) const {
    const int key = GetSlotKey(nTime);
    char buf[16];
    // Four digits, zero-padded: key 930 becomes "0930".
    std::snprintf(buf, sizeof buf, "%02d%02d", key / 100, key % 100);
    return buf;
}

int TMirel::NextInterval(int nTime) const {
    int m = nTime % 100;
    int h = (nTime - m) / 100;
    m += nInterval;
    // Past the hour the minutes restart at 0 and nothing carries over; 2350 plus 15 wraps to 0.
    if (m > 59) {
        m = 0;
        if (++h > 23) h = 0;
    }
    return 100 * h + m;
}

int TMirel::GetTimeFromRow(std::optional<int> nRow) const {
    const int s = nStartHour * 100;
    int m = s % 100;
    int h = (s - m) / 100;
    // Row 1 is the start hour, and each later row adds one slot; rows 1 and below give the start
    // hour itself. Example: start 8, 30-minute slots, row 4 is 90 minutes on, 930.
    const int o = nInterval * (nRow.value_or(nAtRow) - 1);
    if (o > 0) {
        h += o / 60;
        m = o % 60;
    }
    return 100 * h + m;
}

std::string TMirel::ConvertTime(int nTime, bool lAmPm) {
    char buf[32];
    // With lAmPm set, the time is written on a 24-hour clock as H:MM; without it, on a 12-hour
    // clock with am or pm.
    if (lAmPm) {
        const int m = nTime == 0 ? 0 : nTime % 100;
        const int h = nTime == 0 ? 0 : (nTime - m) / 100;
        std::snprintf(buf, sizeof buf, "%2d:%02d", h, m);
        return buf;
    }
    // Midnight, at either end of the day, is 12 am; noon is 12 pm.
    const int h24 = (nTime / 100) % 24;
    const int m = nTime % 100;
    const int h = h24 % 12 == 0 ? 12 : h24 % 12;
    std::snprintf(buf, sizeof buf, "%2d:%02d %s", h, m, h24 >= 12 ? "pm" : "am");
    return buf;
}

// --------------------------------------------------------------- navigation

void TMirel::GoNext() {
    if (TMirel* v = oMirel->oView) v->StepView(1, this);
}

void TMirel::GoPrev() {
    if (TMirel* v = oMirel->oView) v->StepView(-1, this);
}

// --------------------------------------------------------------- item store

void TMirel::Reset() {
    // Empties only the store; the selection and the views' day indexes keep whatever items they
    // still hold.
    oMirel->hCalInfo = {};
}

TCalInfoRef TMirel::LoadDates(int nStart, int nEnd, Date dStart_, Date dEnd_, std::string cText,
                              std::string cSubject, int nIdx) {
    TMirel* c = oMirel;
    auto item = std::make_shared<TCalInfo>();
    item->nStart = nStart;
    item->nEnd = nEnd;
    item->dStart = dStart_;
    item->dEnd = dEnd_;
    item->cText = std::move(cText);
    item->cSubject = std::move(cSubject);
    // The shared link, through which the item sees null once the control is destroyed.
    item->oMirel = c->shared_->oSelf;
    item->nIdx = nIdx;
    // Once the identifiers wrap, an identifier may still be taken: the item
    // then goes after the highest one, so that no loaded item pushes another
    // out and loading stays cheap however many items the store holds.
    auto& store = c->hCalInfo;
    // Example: the store holds 9999 and 10000 and the wrapped sequence hands out 9999 again; the
    // new item then takes 10001.
    if (store.count(item->nID)) item->nID = store.rbegin()->first + 1;
    store[item->nID] = item;
    return item;
}

void TMirel::DelCalInfo(bool lAll) {
    TMirel* c = oMirel;
    if (lAll) {
        // Clears the store and the control's day index only: the selection is kept and no
        // bOnDelete fires.
        c->hCalInfo = {};
        c->hDays = {};
        return;
    }
    const TCalInfoRef sel = c->oCalInfoSelected;
    if (!sel) return;
    // Only the very item that is selected: after a deletion, or after a
    // reload whose identifiers came round again, the key may name another one.
    auto it = c->hCalInfo.find(sel->nID);
    if (it == c->hCalInfo.end() || it->second != sel) return;
    TMirel* v = c->oView;
    // The current view's callback, given the item's nIdx while the item is still in the store.
    if (v->bOnDelete) v->bOnDelete(v, sel->nIdx);
    it = c->hCalInfo.find(sel->nID);  // the callback may have reloaded the store
    if (it != c->hCalInfo.end() && it->second == sel) c->hCalInfo.erase(it);
    // The current view lays out again, even when the callback has already removed or replaced the
    // item.
    v->BuildDates();
}

void TMirel::SelectCalInfo() {
    TMirel* c = oMirel;
    if (c->oCalInfoSelected) c->oCalInfoSelected->lSelected = false;
    // The selection moves to the item found at the last grid hit; when nothing was under the
    // pointer, it ends empty.
    c->oCalInfoSelected = c->oCalInfo;
    if (c->oCalInfoSelected) c->oCalInfoSelected->lSelected = true;
}

void TMirel::UnSelectCalInfo() {
    TMirel* c = oMirel;
    if (!c->oCalInfoSelected) return;
    c->oCalInfoSelected->lSelected = false;
    c->oCalInfoSelected = nullptr;
}
