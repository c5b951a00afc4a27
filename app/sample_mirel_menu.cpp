// The context menu and the appointment dialog of the shell.
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "app/appointment_limits.h"
#include "app/appointment_sql.h"
#include "app/sample_mirel.h"
#include "calendar/cal_info.h"
#include "calendar/mirel.h"
#include "calendar/mirel_window.h"
#include "db/server.h"
#include "toolkit/dialog.h"
#include "toolkit/message_box.h"
#include "toolkit/popup_menu.h"

using namespace brovan;

namespace {
// The dialog's layout numbers are the original's dialog units: two pixels each.
constexpr int kUnit = 2;
constexpr int px(int units) {
    return units * kUnit;
}
constexpr int kSubjectLength = 100;
}  // namespace

void SampleMirel::BuildPop(int nRow, int nCol, TMirel* oView, Date dFrom, Date dTo, int nTimeFrom,
                           int nTimeTo) {
    TPopupMenu menu;
    auto dialog = [=, this] { BuildDialog(oView, dFrom, dTo, nTimeFrom, nTimeTo); };
    // No dates: neither a selected range nor the selected appointment lay
    // under the pointer, so there is nothing to create, modify or delete.
    const bool appointment = !dFrom.isEmpty();
    if (appointment && !oMirel->oCalInfoSelected) {
        menu.Add("New appointment", dialog);
    } else if (appointment) {
        menu.Add("Modify appointment", dialog);
        menu.Add("Delete appointment", [this] {
            if (MsgYesNo("Are you sure?", oWnd.get())) oMirel->DelCalInfo();
        });
    }
    menu.Add("Today", [this, oView] {
        oView->SetDate(oMirel->Now().dDay);
        if (oView->IsKindOf("TMONTHVIEW")) {
            oMirel->SetMonthView();
        } else if (oView->IsKindOf("TWEEKVIEW")) {
            oMirel->SetWeekView();
        } else {
            oMirel->SetDayView();
        }
    });
    menu.Activate(nRow, nCol, oMirel->oWindow());
}

void SampleMirel::BuildDialog(TMirel* oView, Date dFrom, Date, int nTimeFrom, int nTimeTo) {
    std::string subject(kSubjectLength, ' ');
    std::optional<std::string> text;  // untouched: saved as no value at all
    const TCalInfoRef item = oMirel->oCalInfoSelected;
    if (item) {
        subject = item->cSubject;
        text = item->cText;
    }

    // A refused or failed save opens the dialog again with what the user typed,
    // so that "OK" can be tried again or "CANCEL" chosen.
    while (appointmentDialog(oView, dFrom, nTimeFrom, nTimeTo, subject, text)) {
        if (const auto tooLong = AppointmentTooLong(subject, text.value_or(""))) {
            MsgInfo(QString::fromStdString(*tooLong), oWnd.get());
            continue;
        }
        const ValueMap values{{"start", nTimeFrom},
                              {"endi", nTimeTo},
                              {"dstart", dFrom},
                              {"subject", subject},
                              // An untouched text box is stored as '' (no value is NULL).
                              {"texto", text ? Value(*text) : Value::memo("")}};
        long long found = -1;
        const auto failure = runWrite([&] {
            if (!item) return oServer->hInsert("citas", values);
            const bool done = oServer->hUpdate("citas", values, KeyCondition(item->nIdx));
            if (done) found = oServer->MatchedRows();
            return done;
        });
        // Deleted meanwhile: there is no row left to modify.
        if (!failure && found == 0) {
            tellGone(oView);
            return;
        }
        // After a failure too: the view shows what the table holds.
        loadRange(oView);
        oView->BuildDates();
        oMirel->Refresh();
        if (!failure) return;
        tellFailure("The appointment could not be saved", *failure);
    }
}

bool SampleMirel::appointmentDialog(TMirel* oView, Date dFrom, int nTimeFrom, int nTimeTo,
                                    std::string& subject, std::optional<std::string>& text) {
    bool saved = false;
    TDialog dlg(oWnd.get(), "Adding Data", 300, 370);
    dlg.AddSay(px(10), px(10), QString::fromStdString("Date: " + dFrom.toText()), 0, px(15));
    const std::string times = "Time Start: [" + TMirel::ConvertTime(nTimeFrom, oView->lAmPm) +
                              "] -- Time End: [" + TMirel::ConvertTime(nTimeTo, oView->lAmPm) + "]";
    dlg.AddSay(px(25), px(10), QString::fromStdString(times), 0, px(15));
    QLabel* subjectLabel = dlg.AddSay(px(40), px(10), "Subject", 0, px(15));
    // The field starts after the whole label, whatever the font.
    const int subjectLeft = std::max(px(30), subjectLabel->geometry().right() + 6);
    const int subjectRight = px(30) + px(100);
    QString shown = QString::fromStdString(subject).trimmed();
    dlg.AddGet(px(40), subjectLeft, subjectRight - subjectLeft, px(10), shown, kSubjectLength,
               [&subject](const QString& s) { subject = s.toStdString(); });
    dlg.AddSay(px(55), px(10), "Text", 0, px(15));
    dlg.AddMemo(px(70), px(10), px(130), px(95), QString::fromStdString(text.value_or("")),
                [&text](const QString& s) { text = s.toStdString(); });
    dlg.AddButton(px(170), px(10), px(30), px(13), "OK", [&] {
        saved = true;
        dlg.End();
    });
    dlg.AddButton(px(170), px(100), px(36), px(13), "CANCEL", [&] { dlg.End(); });
    dlg.Activate();
    return saved;
}
