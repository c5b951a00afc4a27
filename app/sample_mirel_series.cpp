// Repeating appointments in the shell: the dialog's series, the question "this
// appointment or the whole series", exceptions, and the rows kept ahead. Their statements
// run on the data worker (its connection and thread): a server that does not answer never
// holds up the window, and each write is one transaction there.
#include <QString>
#include <QTimer>

#include "app/appointment_dialog.h"
#include "app/data_worker.h"
#include "app/sample_mirel.h"
#include "app/series_rule.h"
#include "app/series_store.h"
#include "calendar/cal_info.h"
#include "calendar/mirel.h"
#include "db/server.h"
#include "toolkit/message_box.h"

using namespace brovan;

namespace {
Series seriesFromForm(const AppointmentForm& form) {
    Series s;
    s.dFirst = form.dDay;
    s.nStart = form.lAllDay ? 0 : form.nStart;
    s.nEnd = form.lAllDay ? 2400 : form.nEnd;
    s.cSubject = form.cSubject;
    s.cSubject.erase(s.cSubject.find_last_not_of(' ') + 1);
    s.cText = form.cText;
    s.cRrule = ToRrule(form.oRule, form.dDay);
    return s;
}

// What the start-up job found; filled on the worker, read once its outcome is back.
struct Extended {
    bool lChecked = false;
    bool lTables = false;
    int nRows = 0;
};
}  // namespace

void SampleMirel::ExtendAllSeries() {
    if (!oData) return;
    lSeriesAsked = true;
    auto found = std::make_shared<Extended>();
    const std::uint64_t loadsBefore = nLoad_;
    oData->Post(
        [found, today = Date::today()](TBrovanSrv& srv) {
            if (!SeriesTablesExist(srv, found->lTables)) return false;
            found->lChecked = true;
            // An older database: appointments do not repeat.
            return !found->lTables || ExtendSeries(srv, today, found->nRows);
        },
        [this, found, loadsBefore](const DataWorker::Outcome& outcome) {
            if (!found->lChecked) {
                // Not known yet: asked again after a load that succeeds; the load's own
                // failure is what the user is told.
                lSeriesAsked = false;
                return;
            }
            lSeriesTables = found->lTables;
            if (const auto failure = outcome.failure()) {
                tellFailure("The repeating appointments could not be extended", *failure);
                return;
            }
            // Loads asked for after this one show the rows and marks; one shown before is
            // read again (under a drag, the dialog or a menu the live check finds it later).
            if (loadsBefore > 0 && nLoad_ == loadsBefore && oMirel && oWnd) {
                QTimer::singleShot(0, oWnd.get(), [this] {
                    if (!liveBusy()) reloadShown();
                });
            }
        });
}

std::optional<Series> SampleMirel::seriesOfRow(int nIdx, std::optional<std::string>& failure) {
    failure.reset();
    // Rows read as loose ones are asked nothing more (while the marks of the load are
    // still on their way, the server is asked).
    if (!lSeriesTables || (marksKnown() && !seriesRows_.count(nIdx))) return std::nullopt;
    std::optional<Series> series;
    failure = runData([&](TBrovanSrv& srv) { return SeriesOfRow(srv, nIdx, series); });
    return failure ? std::nullopt : series;
}

bool SampleMirel::createSeries(TMirel* oView, const AppointmentForm& form,
                               const std::optional<AppointmentRow>& loose) {
    Series s = seriesFromForm(form);
    const Date today = Date::today();
    WriteResult result;
    const auto failure = runData([&](TBrovanSrv& srv) {
        if (!loose) {
            int rows = 0;
            result.kind =
                CreateSeries(srv, s, today, rows) ? WriteResult::Done : WriteResult::Failed;
        } else {
            // The loose row it came from gives way to the series' rows, in the same
            // transaction.
            result = CreateSeriesFrom(srv, s, today, *loose);
        }
        return result.kind != WriteResult::Failed;
    });
    if (failure) {
        tellWriteFailure(oView, "The repeating appointment could not be saved", *failure);
        return false;
    }
    if (result.kind == WriteResult::Done) {
        reload(oView);
        return true;
    }
    // Back to the dialog with what was typed: the next OK works on the row as it is now.
    reload(oView, true);
    tellFailure("The repeating appointment could not be saved",
                result.kind == WriteResult::Gone
                    ? "someone else deleted the appointment meanwhile; nothing was written"
                    : "someone else changed the appointment meanwhile; nothing was written");
    return false;
}

bool SampleMirel::saveWholeSeries(TMirel* oView, Series series, const AppointmentForm& form) {
    const Series chosen = seriesFromForm(form);
    series.dFirst = chosen.dFirst;
    series.nStart = chosen.nStart;
    series.nEnd = chosen.nEnd;
    series.cSubject = chosen.cSubject;
    series.cText = chosen.cText;
    if (form.repeat == AppointmentForm::Repeat::Offered) series.cRrule = chosen.cRrule;
    const Date today = Date::today();
    // One transaction on the worker's connection; the rows of the days before today stay
    // as they were.
    const auto failure =
        runData([&](TBrovanSrv& srv) { return RewriteSeries(srv, series, today, today); });
    if (!failure) {
        reload(oView);
        return true;
    }
    tellWriteFailure(oView, "The series could not be saved", *failure);
    return false;
}

bool SampleMirel::deleteInSeries(TMirel* oView, int nIdx) {
    std::optional<std::string> failure;
    const auto series = seriesOfRow(nIdx, failure);
    if (failure) {
        tellWriteFailure(oView, "The appointment could not be deleted", *failure);
        return true;
    }
    if (!series) return false;
    const auto rule = FromRrule(series->cRrule, series->dFirst);
    const int choice =
        MsgChoice(QString::fromStdString(
                      "This appointment is one of a series (" +
                      (rule ? DescribeRule(*rule, series->dFirst) : "repeats as imported") +
                      ").\n\nDelete this appointment alone, or the whole series?"),
                  {"This appointment", "The whole series", "Cancel"}, oWnd.get());
    if (choice != 0 && choice != 1) {
        reload(oView);  // the item the control took away comes back
        return true;
    }
    const int id = series->nId;
    failure = runData([&](TBrovanSrv& srv) {
        return choice == 0 ? DetachOccurrence(srv, nIdx, true) : DeleteSeries(srv, id);
    });
    if (failure) {
        tellWriteFailure(oView, "The appointment could not be deleted", *failure);
    } else {
        reload(oView);
    }
    return true;
}

void SampleMirel::detachChanged(TMirel* oView, int nIdx) {
    if (!lSeriesTables || (marksKnown() && !seriesRows_.count(nIdx))) return;
    seriesRows_.erase(nIdx);
    // A loose row is left as it is (the marks may not have come yet).
    const auto failure =
        runData([nIdx](TBrovanSrv& srv) { return DetachOccurrence(srv, nIdx, false); });
    // The change is written; only its leaving the series is not.
    if (failure) {
        tellFailure(
            "The changed appointment is still part of its series (a change of the "
            "series will overwrite it)",
            *failure);
    }
    if (oMirel) {
        for (auto& [key, item] : oMirel->hCalInfo) {
            if (item && item->nIdx == nIdx) item->lRepeat = false;
        }
        oMirel->Refresh();
    }
    (void)oView;
}

void SampleMirel::markSeries() {
    if (!oMirel || !oData) return;
    // The tables could not be asked about at start: now that a load went through.
    if (!lSeriesAsked) ExtendAllSeries();
    // The check of the tables came back before the load did (one queue, one order).
    if (!lSeriesTables) return;
    std::vector<int> shown;
    for (auto& [key, item] : oMirel->hCalInfo) {
        if (item && item->nIdx > 0) shown.push_back(item->nIdx);
    }
    const std::uint64_t load = nLoad_;
    seriesRows_.clear();
    auto linked = std::make_shared<std::set<int>>();
    oData->Post([shown = std::move(shown),
                 linked](TBrovanSrv& srv) { return SeriesRowsAmong(srv, shown, *linked); },
                [this, load, linked](const DataWorker::Outcome& outcome) {
                    // A mark that cannot be read is left out, nothing more (the log has why); a
                    // later load marks its own items.
                    if (outcome.failure() || load != nLoad_ || !oMirel) return;
                    seriesRows_ = *linked;
                    marksOf_ = load;
                    for (auto& [key, item] : oMirel->hCalInfo) {
                        if (item) item->lRepeat = linked->count(item->nIdx) > 0;
                    }
                    oMirel->Refresh();
                });
}
