// The context menu and the appointment dialog of the shell.
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

#include "app/appointment_dialog.h"
#include "app/appointment_limits.h"
#include "app/appointment_row.h"
#include "app/appointment_sql.h"
#include "app/sample_mirel.h"
#include "app/series_rule.h"
#include "app/series_store.h"
#include "calendar/cal_info.h"
#include "calendar/mirel.h"
#include "calendar/mirel_window.h"
#include "db/server.h"
#include "toolkit/dialog.h"
#include "toolkit/message_box.h"
#include "toolkit/popup_menu.h"

using namespace brovan;

namespace {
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
    AppointmentForm form;
    form.dDay = dFrom;
    form.nStart = nTimeFrom;
    form.nEnd = nTimeTo;
    form.cSubject = std::string(kSubjectLength, ' ');
    form.repeat =
        lSeriesTables ? AppointmentForm::Repeat::Offered : AppointmentForm::Repeat::Hidden;
    const TCalInfoRef item = oMirel->oCalInfoSelected;
    // The row as read: what a save checks is still there, and what tells a change.
    std::optional<AppointmentRow> base;
    std::optional<Series> series;
    bool wholeSeries = false;
    if (item) {
        base = rowOf(item);
        if (!base) return;  // told already: gone or unreadable
        form.dDay = base->day.isEmpty() ? dFrom : base->day;
        form.nStart = static_cast<int>(base->start.value_or(nTimeFrom));
        form.nEnd = static_cast<int>(base->endi.value_or(nTimeTo));
        form.cSubject = base->subject.value_or("");
        form.cText = base->text;
        std::optional<std::string> failure;
        series = seriesOfRow(base->idx, failure);
        if (failure) {
            tellFailure("The appointment could not be read", *failure);
            return;
        }
        if (series) {
            const auto rule = FromRrule(series->cRrule, series->dFirst);
            const int choice =
                MsgChoice(QString::fromStdString(
                              "This appointment is one of a series (" +
                              (rule ? DescribeRule(*rule, series->dFirst) : "repeats as imported") +
                              ").\n\nOpen this appointment alone, or the whole series?"),
                          {"This appointment", "The whole series", "Cancel"}, oWnd.get());
            if (choice != 0 && choice != 1) return;
            wholeSeries = choice == 1;
            if (wholeSeries) {
                form.dDay = series->dFirst;
                form.nStart = series->nStart;
                form.nEnd = series->nEnd;
                form.cSubject = series->cSubject;
                form.cText = series->cText;
                form.oRule = rule.value_or(SeriesRule{});
                form.repeat =
                    rule ? AppointmentForm::Repeat::Offered : AppointmentForm::Repeat::Kept;
            } else {
                form.repeat = AppointmentForm::Repeat::Hidden;  // one occurrence has no rule
            }
        }
    }
    form.lAllDay = form.nStart == 0 && form.nEnd == 2400;

    // A refused or failed save opens the dialog again with what the user typed,
    // so that "OK" can be tried again or "CANCEL" chosen.
    bool isNew = !item;
    std::string goneRule;  // the rule of a series deleted meanwhile that the form cannot show
    while (RunAppointmentDialog(oWnd.get(), isNew, form, oView->nInterval, oView->lAmPm)) {
        if (const auto tooLong = AppointmentTooLong(form.cSubject, form.cText.value_or(""))) {
            MsgInfo(QString::fromStdString(*tooLong), oWnd.get());
            continue;
        }
        if (const auto problem = FormProblem(form)) {
            MsgInfo(QString::fromStdString(*problem), oWnd.get());
            continue;
        }
        if (form.lAllDay) {
            form.nStart = 0;
            form.nEnd = 2400;
        }
        if (wholeSeries) {
            if (form.repeat == AppointmentForm::Repeat::Offered &&
                form.oRule.freq == SeriesRule::Freq::None) {
                MsgInfo("A series repeats: choose how, or open one appointment of it alone.",
                        oWnd.get());
                continue;
            }
            const Series asRead = *series;
            if (saveWholeSeries(oView, series, form)) return;
            if (!series) {
                // Deleted meanwhile: the next OK makes what was typed a new series.
                wholeSeries = false;
                isNew = true;
                base.reset();
                if (form.repeat == AppointmentForm::Repeat::Kept) goneRule = asRead.cRrule;
            }
            continue;
        }
        const bool kept = form.repeat == AppointmentForm::Repeat::Kept && !goneRule.empty();
        if (!series && (kept || (form.repeat == AppointmentForm::Repeat::Offered &&
                                 form.oRule.freq != SeriesRule::Freq::None))) {
            if (createSeries(oView, form, base, kept ? goneRule : std::string())) return;
            continue;
        }
        if (isNew) {
            const ValueMap values{{"start", form.nStart},
                                  {"endi", form.nEnd},
                                  {"dstart", form.dDay},
                                  {"subject", form.cSubject},
                                  // An untouched text box is stored as '' (no value is NULL).
                                  {"texto", form.cText ? Value(*form.cText) : Value::memo("")}};
            std::string why;
            const WriteResult added =
                runWrite([&](TBrovanSrv& srv) { return InsertAppointment(srv, values); }, why);
            if (added.kind == WriteResult::Done) {
                // Saved, whether or not its row could be read back; a reload that fails is
                // told as such.
                if (added.row) remember({std::nullopt, added.row, "add"});
                reload(oView);
                return;
            }
            // Back to the dialog with what was typed, the view showing what the table holds.
            if (added.kind == WriteResult::Unknown)
                tellMaybeWritten(oView, "The appointment may have been saved", why);
            else
                tellWriteFailure(oView, "The appointment could not be saved", why);
            continue;
        }
        // Only what the user changed is written, and only over the row as read.
        ValueMap values;
        if (!SameSubject(form.cSubject, base->subject)) values["subject"] = form.cSubject;
        if (form.cText != base->text) values["texto"] = form.cText ? Value(*form.cText) : Value();
        if (form.dDay != base->day) values["dstart"] = form.dDay;
        if (base->start != std::optional<long long>(form.nStart)) values["start"] = form.nStart;
        if (base->endi != std::optional<long long>(form.nEnd)) values["endi"] = form.nEnd;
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
        bool written = false;
        bool unknown = false;
        for (;;) {
            std::optional<AppointmentRow> theirs;
            const Checked result = updateChecked(*base, values, theirs, failure, "change");
            if (result == Checked::Gone) {
                tellGone(oView);
                return;
            }
            unknown = result == Checked::Unknown;
            written = result == Checked::Done;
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
        if (unknown) {
            tellMaybeWritten(oView, "The appointment may have been saved", *failure);
            continue;
        }
        if (!failure) {
            // Changed alone, the occurrence is an exception of its series from now on.
            if (written && series) detachChanged(oView, base->idx);
            reload(oView);
            return;
        }
        tellWriteFailure(oView, "The appointment could not be saved", *failure);
    }
}
