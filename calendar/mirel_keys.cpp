// The keyboard and the tooltips of the control.
#include <algorithm>

#include "calendar/mirel.h"
#include "calendar/mirel_window.h"
#include "calendar/views/day_view.h"
#include "calendar/views/month_view.h"
#include "calendar/views/week_view.h"
#include "toolkit/control.h"

namespace {
std::string Trimmed(std::string s) {
    s.erase(s.find_last_not_of(" \t\r\n") + 1);
    s.erase(0, s.find_first_not_of(" \t\r\n"));
    return s;
}
// A tooltip's lines and their length, in characters.
constexpr size_t kTipLines = 12;
constexpr size_t kTipWidth = 80;

// One line of a tooltip: at most kTipWidth characters (UTF-8 is not cut inside one).
std::string Capped(std::string s) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
        if (++chars > kTipWidth) {
            s.resize(i);
            return s + "...";
        }
    }
    return s;
}
}  // namespace

void TMirel::KeyDown(int nKey, int nFlags) {
    TMirel* v = oView;
    if (!v || v == this) return;
    if (nKey == VK_ESCAPE) {
        if (IsDragging()) CancelDrag();
        return;
    }
    // While the button holds something, keys would pull the view from under it.
    if (IsDragging() || (nFlags & MK_CONTROL)) return;
    switch (nKey) {
        case 'D':
        case 'W':
        case 'M':
            SwitchByKey(char(nKey));
            break;
        case VK_PRIOR:
        case VK_NEXT:
            v->PageKey(nKey == VK_PRIOR ? -1 : 1);
            break;
        case VK_HOME:
            GoToday();
            break;
        case VK_RETURN:
            OpenSelected();
            break;
        case VK_DELETE: {
            const TCalInfoRef sel = oCalInfoSelected;
            auto it = sel ? hCalInfo.find(sel->nID) : hCalInfo.end();
            if (it == hCalInfo.end() || it->second != sel) break;
            // The same question as the menu's, asked by the owner; no deletion
            // without it, nor without a view that reports it.
            if (v->bConfirmDelete && v->bOnDelete && v->bConfirmDelete(v, sel)) DelCalInfo();
            break;
        }
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            v->MoveSelection(nKey);
            break;
        default:
            return;
    }
    Refresh();
}

void TMirel::SwitchByKey(char cView) {
    TMirel* v = oView;
    TMirel* target = cView == 'D'   ? static_cast<TMirel*>(oDayView)
                     : cView == 'W' ? static_cast<TMirel*>(oWeekView)
                                    : static_cast<TMirel*>(oMonthView);
    if (v == target) return;
    // Every view moves to the selected day first, as the date picker does.
    v->SetDate(v->dDateSelected);
    target->MakeCurrent();
}

void TMirel::GoToday() {
    TMirel* v = oView;
    v->SetDate(Now().dDay);
    v->MakeCurrent();
}

void TMirel::PageKey(int nDirection) {
    if (nDirection < 0)
        GoPrev();
    else
        GoNext();
}

bool TMirel::OpenSelected() {
    TMirel* c = oMirel;
    TMirel* v = c->oView;
    if (!v || v == c) return false;
    const TCalInfoRef sel = c->oCalInfoSelected;
    auto it = sel ? c->hCalInfo.find(sel->nID) : c->hCalInfo.end();
    // A selection that has left the store (deleted, reloaded) counts as none.
    if (it != c->hCalInfo.end() && it->second == sel) {
        if (!v->bOnOpen) return false;
        const int y = int((sel->nTop() + sel->nBottom()) / 2);
        const int x = int((sel->nLeft() + sel->nRight()) / 2);
        v->bOnOpen(y, x, v, sel->dStart, sel->dEnd, sel->nStart, sel->nEnd);
        return true;
    }
    return v->OpenRange();
}

bool TMirel::OpenRange() {
    if (aSelectedRow.empty() || !bOnOpen) return false;
    const TCell first = aSelectedRow.front();
    const Date d = GetFirstDateWeek() + first[1] - 1;
    const TBox box = GetCoorFromPos(first[0], first[1]);
    bOnOpen(int(box.top) + 1, int(box.left) + 1, this, d, d, GetTimeFromRow(first[0]),
            GetTimeFromRow(aSelectedRow.back()[0] + 1));
    return true;
}

void TMirel::MoveSelection(int nKey) {
    TMirel* c = oMirel;
    // Day and week views: the selected slot, one row or one day at a time.
    const int col = std::clamp(dDateSelected - GetFirstDateWeek() + 1, 1, nDays);
    int row = 0;
    if (!aSelectedRow.empty()) {
        row = nKey == VK_DOWN ? aSelectedRow.back()[0] : aSelectedRow.front()[0];
    } else {
        // No slot yet: the first whole row in sight.
        row = RowAtY(nTopMargin + nRowHeight - 1);
        if (nKey == VK_UP || nKey == VK_DOWN) nKey = 0;
    }
    if (nKey == VK_UP) row = std::max(1, row - 1);
    if (nKey == VK_DOWN) row = std::min(nRowCount, row + 1);
    c->UnSelectCalInfo();
    if (nKey == VK_LEFT || nKey == VK_RIGHT) {
        const Date d = dDateSelected + (nKey == VK_LEFT ? -1 : 1);
        if (this == c->oDayView) {
            nKey == VK_LEFT ? GoPrev() : GoNext();
        } else {
            SetDate(d);
            if (d < dStart || d > dEnd) c->SetWeekView();
        }
        TMirel* v = c->oView;
        v->aSelectedRow = {{row, v == c->oDayView ? 1 : (d - v->GetFirstDateWeek()) + 1}};
        v->ShowRow(row);
        // The owner follows the selected day (a date picker), as after a click.
        if (v != c->oDayView && v->bSelected)
            v->bSelected(0, 0, v, d, d, v->GetTimeFromRow(row), v->GetTimeFromRow(row + 1));
        return;
    }
    aSelectedRow = {{row, col}};
    ShowRow(row);
}

void TMirel::ShowRow(int nRow) {
    if (!lSBVisible) return;
    const int top = (nRow - 1) * nRowHeight;
    const int page = nHeight() - nTopMargin - nBottomMargin;
    if (top < nVirtualTop)
        VScrollSetPos(top);
    else if (top + nRowHeight > nVirtualTop + page)
        VScrollSetPos(std::min(top + nRowHeight - page, std::max(0, nVirtualHeight - nHeight())));
}

std::string TMirel::ToolTip(int nRow, int nCol) {
    TMirel* v = oMirel->oView;
    if (!v || v == oMirel || IsDragging()) return {};
    const TCalInfoRef item = v->ItemAt(nRow, nCol);
    return item ? ToolTipText(*item, oMirel->lAmPm) : std::string();
}

std::string TMirel::ToolTipText(const TCalInfo& oItem, bool lAmPm) {
    // Subject and times come first and always show; the text is cut so that the
    // tip stays on the screen, with "..." where something was left out.
    std::string text = Capped(Trimmed(oItem.cSubject));
    if (!text.empty()) text += "\n";
    text += oItem.dStart.toText() + "  " + Trimmed(ConvertTime(oItem.nStart, lAmPm)) + " - " +
            Trimmed(ConvertTime(oItem.nEnd, lAmPm));
    const std::string body = Trimmed(oItem.cText);
    size_t lines = 0;
    for (size_t at = 0; !body.empty() && at <= body.size();) {
        const size_t end = std::min(body.find('\n', at), body.size());
        if (++lines > kTipLines) {
            text += "\n...";
            break;
        }
        text += "\n" + Capped(body.substr(at, end - at));
        at = end + 1;
    }
    return text;
}
