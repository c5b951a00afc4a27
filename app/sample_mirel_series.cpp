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

// The rows that a write of a series left out of it: changed or deleted apart from it.
std::string releasedNote(const SeriesResult& result) {
    const auto days = [](const std::vector<Date>& aDays) {
        constexpr std::size_t kNamed = 10;
        std::string out;
        for (std::size_t i = 0; i < aDays.size() && i < kNamed; ++i)
            out += (i ? ", " : "") + aDays[i].toText();
        if (aDays.size() > kNamed) out += " and " + std::to_string(aDays.size() - kNamed) + " more";
        return out;
    };
    std::string note;
    if (!result.aKept.empty()) {
        std::vector<Date> kept;
        for (const AppointmentRow& row : result.aKept) kept.push_back(row.day);
        note +=
            "\n\nAppointments of it that had been changed apart from the series (by "
            "someone else, or before an earlier change of the series) were kept as they "
            "are, as appointments of their own: " +
            days(kept) + ".";
    }
    if (!result.aGone.empty()) {
        note += "\n\nAppointments of it that someone else had deleted stay deleted: " +
                days(result.aGone) + ".";
    }
    return note;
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
                               const std::optional<AppointmentRow>& loose,
                               const std::string& cRrule) {
    Series s = seriesFromForm(form);
    if (!cRrule.empty()) s.cRrule = cRrule;
    const Date today = Date::today();
    std::string why;
    // The loose row it came from gives way to the series' rows, in the same transaction.
    const WriteResult result =
        runWrite([&](TBrovanSrv& srv) { return CreateSeriesFrom(srv, s, today, loose); }, why);
    if (result.kind == WriteResult::Done) {
        reload(oView);
        return true;
    }
    if (result.kind == WriteResult::Unknown) {
        tellMaybeWritten(oView, "The repeating appointment may have been saved", why);
        return false;
    }
    if (result.kind == WriteResult::Failed) {
        tellWriteFailure(oView, "The repeating appointment could not be saved", why);
        return false;
    }
    // Back to the dialog with what was typed: the next OK works on the row as it is now.
    reload(oView, true);
    tellFailure("The repeating appointment could not be saved",
                result.kind == WriteResult::Gone
                    ? "someone else deleted the appointment meanwhile; nothing was written"
                    : "someone else changed the appointment meanwhile; nothing was written");
    return false;
}

bool SampleMirel::saveWholeSeries(TMirel* oView, std::optional<Series>& series,
                                  const AppointmentForm& form) {
    const Series asRead = *series;
    Series written = asRead;
    const Series chosen = seriesFromForm(form);
    written.dFirst = chosen.dFirst;
    written.nStart = chosen.nStart;
    written.nEnd = chosen.nEnd;
    written.cSubject = chosen.cSubject;
    written.cText = chosen.cText;
    if (form.repeat == AppointmentForm::Repeat::Offered) written.cRrule = chosen.cRrule;
    const Date today = Date::today();
    // One transaction on the worker's connection, while the series is as the dialog read
    // it; the rows of the days before today stay as they were.
    SeriesResult result;
    std::string why;
    runWrite(
        [&](TBrovanSrv& srv) {
            result = RewriteSeries(srv, asRead, written, today, today);
            return WriteResult{result.kind, std::nullopt};
        },
        why);
    switch (result.kind) {
        case WriteResult::Done: {
            reload(oView);
            const std::string note = releasedNote(result);
            if (!note.empty())
                MsgInfo(QString::fromStdString("The series was saved." + note), oWnd.get());
            return true;
        }
        case WriteResult::Changed: {
            // Back to the dialog with what was typed; the next OK writes it over theirs,
            // which the user has now seen.
            series = result.now;
            reload(oView, true);
            const std::string changes = DescribeSeriesChanges(asRead, *result.now);
            tellFailure("The series could not be saved",
                        "someone else changed it meanwhile; nothing was written" +
                            (changes.empty() ? std::string() : ":\n\n" + changes) +
                            "\n\nOK writes yours over theirs; CANCEL keeps theirs.");
            return false;
        }
        case WriteResult::Gone:
            series.reset();
            reload(oView, true);
            tellFailure("The series could not be saved",
                        "someone else deleted it meanwhile; nothing was written.\n\nOK saves "
                        "what you typed as a new series; CANCEL drops it.");
            return false;
        case WriteResult::Unknown:
            tellMaybeWritten(oView, "The series may have been saved", why);
            return false;
        case WriteResult::Failed:
            break;
    }
    tellWriteFailure(oView, "The series could not be saved", why);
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
    std::string why;
    SeriesResult result;
    runWrite(
        [&](TBrovanSrv& srv) {
            if (choice == 0)
                result.kind = DetachOccurrence(srv, nIdx, true);
            else
                result = DeleteSeries(srv, *series);
            return WriteResult{result.kind, std::nullopt};
        },
        why);
    switch (result.kind) {
        case WriteResult::Done: {
            reload(oView);
            const std::string note = releasedNote(result);
            if (!note.empty())
                MsgInfo(QString::fromStdString("The series was deleted." + note), oWnd.get());
            break;
        }
        case WriteResult::Changed: {
            reload(oView);
            const std::string changes =
                result.now ? DescribeSeriesChanges(*series, *result.now) : std::string();
            MsgInfo(QString::fromStdString(
                        "Nothing was deleted: someone else changed the series meanwhile" +
                        (changes.empty() ? std::string(".") : ":\n\n" + changes)),
                    oWnd.get());
            break;
        }
        case WriteResult::Gone:
            reload(oView);
            MsgInfo("Nothing was deleted: someone else deleted the series meanwhile.", oWnd.get());
            break;
        case WriteResult::Unknown:
            tellMaybeWritten(oView,
                             choice == 0 ? "The appointment may have been deleted"
                                         : "The series may have been deleted",
                             why);
            break;
        case WriteResult::Failed:
            tellWriteFailure(oView, "The appointment could not be deleted", why);
            break;
    }
    return true;
}

void SampleMirel::detachChanged(TMirel* oView, int nIdx) {
    if (!lSeriesTables || (marksKnown() && !seriesRows_.count(nIdx))) return;
    seriesRows_.erase(nIdx);
    // A loose row is left as it is (the marks may not have come yet).
    std::string why;
    const WriteResult result = runWrite(
        [nIdx](TBrovanSrv& srv) {
            return WriteResult{DetachOccurrence(srv, nIdx, false), std::nullopt};
        },
        why);
    // The change is written; only its leaving the series is not (or may not be).
    if (result.kind == WriteResult::Unknown) {
        tellFailure(
            "The changed appointment may still be part of its series (a change of the series "
            "will then keep it apart as someone else's change)",
            why);
    } else if (result.kind != WriteResult::Done) {
        tellFailure(
            "The changed appointment is still part of its series (a change of the series "
            "will keep it apart as someone else's change)",
            why);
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
