// The current time in the calendar: the line across today's column, the
// first scroll of the day and week views, today's marks at midnight.
#include <algorithm>

#include "calendar/mirel.h"
#include "calendar/mirel_shared.h"
#include "toolkit/dc.h"

namespace {
const int kNowColor = RGB(220, 40, 40);
constexpr int kMorning = 800;

int Minutes(int nTime) {
    return nTime / 100 * 60 + nTime % 100;
}
}  // namespace

TNow TMirel::Now() const {
    const auto& clock = oMirel->shared_->bClock;
    return clock ? clock() : SystemNow();
}

void TMirel::SetClock(TClock bNow) {
    oMirel->shared_->bClock = std::move(bNow);
    oMirel->ClockTick();
}

void TMirel::ClockTick() {
    TMirel* c = oMirel;
    const TNow now = Now();
    TNow& last = c->shared_->lastTick;
    if (now == last) return;
    const bool newDay = now.dDay != last.dDay;
    last = now;
    if (newDay)
        for (const auto& v : c->shared_->views) v->NewDay();
    Refresh();
}

void TMirel::ScrollToMorning() {
    if (!lSBVisible || nInterval <= 0) return;
    const int gridStart = nStartHour * 60;
    auto offset = [&](int nTime) { return (Minutes(nTime) - gridStart) * nRowHeight / nInterval; };
    const int page = nHeight() - nTopMargin - nBottomMargin;
    int y = offset(kMorning);
    const TNow now = Now();
    if (GetFirstDateWeek() <= now.dDay && now.dDay <= GetLastDateWeek()) {
        // Today: the current time must be in sight, a third of the way down.
        const int yNow = offset(now.nTime);
        if (yNow < y || yNow > y + page - nRowHeight) y = yNow - page / 3;
    }
    VScrollSetPos(std::clamp(y, 0, std::max(0, nVirtualHeight - nHeight())));
}

void TMirel::PaintNowLine(TDC& hDC) {
    const TNow now = Now();
    const Date first = GetFirstDateWeek();
    if (now.dDay < first || now.dDay > GetLastDateWeek() || nInterval <= 0) return;
    const int m = Minutes(now.nTime) - nStartHour * 60;
    if (m < 0 || m >= nRowCount * nInterval) return;
    const int y = int(GetCoorFromTime(now.nTime, now.dDay)[0]);
    if (y <= nTopMargin || y >= nHeight() - 1) return;
    const TBox cell = GetCoorFromPos(1, (now.dDay - first) + 1);
    // A short stroke in the label column points at the line.
    Line(hDC, y, nLeftMargin + nLeftLabelWidth - 8, y, int(cell.right), kNowColor);
    Line(hDC, y + 1, nLeftMargin + nLeftLabelWidth - 8, y + 1, int(cell.right), kNowColor);
}
