// Repeating appointments in the shell: the dialog's series, the question "this
// appointment or the whole series", exceptions, and the rows kept ahead.
#include <QString>

#include "app/appointment_dialog.h"
#include "app/error_capture.h"
#include "app/sample_mirel.h"
#include "app/series_rule.h"
#include "app/series_store.h"
#include "calendar/cal_info.h"
#include "calendar/mirel.h"
#include "db/query.h"
#include "db/server.h"
#include "toolkit/message_box.h"

using namespace brovan;

namespace {
std::optional<std::string> failureOf(const ErrorCapture& capture, bool done) {
    if (capture.failed()) return capture.text();
    if (!done) return std::string("no answer from the database server (the connection was lost)");
    return std::nullopt;
}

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
}  // namespace

void SampleMirel::ExtendAllSeries() {
    ErrorCapture capture;
    lSeriesTables = false;
    auto q = oServer->Query(
        "SELECT COUNT(*) AS n FROM information_schema.tables WHERE table_schema = DATABASE() "
        "AND table_name IN ('citas_series', 'citas_series_rows')");
    if (q) {
        lSeriesTables = !q->Eof() && (*q)["n"].toInt() == 2;
        q->End();
    }
    if (!lSeriesTables) return;  // an older database: appointments do not repeat
    int rows = 0;
    const bool done = ExtendSeries(*oServer, Date::today(), rows);
    if (const auto failure = failureOf(capture, done)) {
        tellFailure("The repeating appointments could not be extended", *failure);
    }
}

std::optional<Series> SampleMirel::seriesOfRow(int nIdx, std::optional<std::string>& failure) {
    // Rows read as loose ones are asked nothing more.
    if (!lSeriesTables || !seriesRows_.count(nIdx)) return std::nullopt;
    ErrorCapture capture;
    std::optional<Series> series;
    const bool done = SeriesOfRow(*oServer, nIdx, series);
    failure = failureOf(capture, done);
    return failure ? std::nullopt : series;
}

bool SampleMirel::createSeries(TMirel* oView, const AppointmentForm& form,
                               const std::optional<AppointmentRow>& loose) {
    Series s = seriesFromForm(form);
    std::optional<std::string> failure;
    {
        ErrorCapture capture;
        int rows = 0;
        bool done = CreateSeries(*oServer, s, Date::today(), rows);
        // The loose row it came from gives way to the series' rows.
        if (done && loose)
            done = oServer->Execute("DELETE FROM citas WHERE idx = " + std::to_string(loose->idx));
        failure = failureOf(capture, done);
    }
    if (!failure) {
        reload(oView);
        return true;
    }
    tellWriteFailure(oView, "The repeating appointment could not be saved", *failure);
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
    std::optional<std::string> failure;
    {
        ErrorCapture capture;
        // The rows of the days before today stay as they were.
        const bool done = RewriteSeries(*oServer, series, Date::today(), Date::today());
        failure = failureOf(capture, done);
    }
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
    {
        ErrorCapture capture;
        const bool done = choice == 0 ? DetachOccurrence(*oServer, nIdx, true)
                                      : DeleteSeries(*oServer, series->nId);
        failure = failureOf(capture, done);
    }
    if (failure) {
        tellWriteFailure(oView, "The appointment could not be deleted", *failure);
    } else {
        reload(oView);
    }
    return true;
}

void SampleMirel::detachChanged(TMirel* oView, int nIdx) {
    if (!lSeriesTables || !seriesRows_.count(nIdx)) return;
    seriesRows_.erase(nIdx);
    std::optional<std::string> failure;
    {
        ErrorCapture capture;
        const bool done = DetachOccurrence(*oServer, nIdx, false);
        failure = failureOf(capture, done);
    }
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
    if (!lSeriesTables || !oMirel) return;
    std::vector<int> shown;
    for (auto& [key, item] : oMirel->hCalInfo) {
        if (item && item->nIdx > 0) shown.push_back(item->nIdx);
    }
    std::set<int> linked;
    ErrorCapture capture;  // a mark that cannot be read is left out, nothing more
    if (!SeriesRowsAmong(*oServer, shown, linked)) return;
    seriesRows_ = linked;
    for (auto& [key, item] : oMirel->hCalInfo) {
        if (item) item->lRepeat = linked.count(item->nIdx) > 0;
    }
}
