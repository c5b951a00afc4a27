// The context menu and the appointment dialog of the shell.
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "app/appointment_limits.h"
#include "app/appointment_row.h"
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
    menu.Add(oPanelExplorer->isHidden() ? "Show explorer panel" : "Hide explorer panel",
             [this] { ToggleExplorer(); });
    menu.Activate(nRow, nCol, oMirel->oWindow());
}

void SampleMirel::BuildDialog(TMirel* oView, Date dFrom, Date, int nTimeFrom, int nTimeTo) {
    std::string subject(kSubjectLength, ' ');
    std::optional<std::string> text;  // untouched: saved as no value at all
    const TCalInfoRef item = oMirel->oCalInfoSelected;
    // The row as read: what a save checks is still there, and what tells a change.
    std::optional<AppointmentRow> base;
    if (item) {
        base = rowOf(item);
        if (!base) return;  // told already: gone or unreadable
        subject = base->subject.value_or("");
        text = base->text;
    }

    // A refused or failed save opens the dialog again with what the user typed,
    // so that "OK" can be tried again or "CANCEL" chosen.
    while (appointmentDialog(oView, dFrom, nTimeFrom, nTimeTo, subject, text)) {
        if (const auto tooLong = AppointmentTooLong(subject, text.value_or(""))) {
            MsgInfo(QString::fromStdString(*tooLong), oWnd.get());
            continue;
        }
        if (!item) {
            const ValueMap values{{"start", nTimeFrom},
                                  {"endi", nTimeTo},
                                  {"dstart", dFrom},
                                  {"subject", subject},
                                  // An untouched text box is stored as '' (no value is NULL).
                                  {"texto", text ? Value(*text) : Value::memo("")}};
            WriteResult added;
            const auto failure = runData([&](TBrovanSrv& srv) {
                added = InsertAppointment(srv, values);
                return added.kind != WriteResult::Failed;
            });
            // After a failure too: the view shows what the table holds.
            if (!failure) {
                if (added.row) remember({std::nullopt, added.row, "add"});
                reload(oView);
                return;
            }
            tellWriteFailure(oView, "The appointment could not be saved", *failure);
            continue;
        }
        // Only what the user changed is written, and only over the row as read.
        ValueMap values;
        if (!SameSubject(subject, base->subject)) values["subject"] = subject;
        if (text != base->text) values["texto"] = text ? Value(*text) : Value();
        if (values.empty()) {
            // Nothing changed: nothing to write. A row deleted or changed meanwhile
            // is still shown as it is.
            std::optional<std::string> failure;
            const auto now = readRow(base->idx, failure);
            if (!failure && !now) {
                tellGone(oView);
            } else if (!failure && *now != *base) {
                reload(oView);
            }
            return;
        }
        std::optional<std::string> failure;
        bool retry = false;
        for (;;) {
            std::optional<AppointmentRow> theirs;
            const Checked result = updateChecked(*base, values, theirs, failure, "change");
            if (result == Checked::Gone) {
                tellGone(oView);
                return;
            }
            if (result != Checked::Changed) break;
            const Resolve choice = askConflict(*base, *theirs);
            if (choice == Resolve::KeepMine) {
                base = theirs;
                continue;
            }
            if (choice == Resolve::TakeTheirs) break;
            // Cancel: back to the dialog with what was typed; the next OK checks again.
            retry = true;
            break;
        }
        if (retry) continue;
        if (!failure) {
            reload(oView);
            return;
        }
        tellWriteFailure(oView, "The appointment could not be saved", *failure);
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
