// iCalendar files: export of the shown range or of every appointment, and import.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <ctime>

#include "app/appointment_sql.h"
#include "app/data_worker.h"
#include "app/ical_mapping.h"
#include "app/ical_store.h"
#include "app/progress_job.h"
#include "app/resources.h"
#include "app/sample_mirel.h"
#include "calendar/mirel.h"
#include "toolkit/file_dialog.h"
#include "toolkit/message_box.h"

namespace {
const char* const kFilter = "iCalendar files (*.ics);;All files (*)";
constexpr std::size_t kListedLines = 15;  // a summary box stays readable

// "Title:" and one line per entry, the rest counted.
std::string listed(const std::string& title, const std::vector<std::string>& lines) {
    // An empty list adds nothing to the summary. With 20 lines, the first 15 are listed and then
    // "... and 5 more" is added.
    if (lines.empty()) return {};
    std::string out = "\n\n" + title;
    for (std::size_t i = 0; i < lines.size() && i < kListedLines; ++i) out += "\n- " + lines[i];
    if (lines.size() > kListedLines) {
        out += "\n... and " + std::to_string(lines.size() - kListedLines) + " more";
    }
    return out;
}
}  // namespace

void SampleMirel::BuildIcsPanel() {
    TTaskPanel* files =
        oExBar->AddPanel("iCalendar", ResourcePath("bitmaps/32x32/people.bmp"), 100);
    const QString link = ResourcePath("bitmaps/16x16/additem.bmp");
    files->AddLink("Export shown range...", link, [this] { ExportIcs(false); });
    files->AddLink("Export all...", link, [this] { ExportIcs(true); });
    files->AddLink("Import...", link, [this] { ImportIcs(); });
}

// The answer is kept in origin_, so the worker is asked once per run. An empty answer is not kept
// either, so the next call reads it again.
std::string SampleMirel::icsOrigin() {
    // Read once, on the data worker: the export and the import of this run name the
    // server alike whichever node the connection went on to since. Without an answer the
    // name holds no server (as before, when the query failed).
    if (origin_.empty()) {
        std::string read;
        const auto failure = runData([&](brovan::TBrovanSrv& srv) {
            read = AppointmentOrigin(srv);
            return true;
        });
        // The fallback name is returned but not stored, so a later export or import asks the
        // server again.
        if (failure) return "mirel-calendar";
        origin_ = read;
    }
    return origin_;
}

// lAll picks both the suggested file name and the range read. Exporting everything uses an empty
// condition, while the shown range is limited by its dates and hours.
void SampleMirel::ExportIcs(bool lAll) {
    TMirel* v = oMirel->oView;
    const QString name = lAll ? QStringLiteral("appointments.ics")
                              : QString::fromStdString("appointments-" + v->dStart.toKey() + "-" +
                                                       v->dEnd.toKey() + ".ics");
    const auto file =
        GetFileToSave(oWnd.get(), lAll ? "Export all appointments" : "Export the shown range",
                      kFilter, name, "ics");
    if (!file) return;
    std::vector<Appointment> rows;
    std::vector<SeriesEvent> series;  // each one event, in place of its rows
    std::string failure;
    std::string origin;
    {
        // Read on the data worker: the window goes on while the server answers.
        const std::string where =
            lAll ? std::string()
                 : RangeConditionSql(v->dStart, v->dEnd, v->nStartHour, v->nEndHour);
        // The series rows are taken only when the read succeeded and the series tables exist. The
        // && stops at the first failure, and its reason is returned.
        const auto why = runData([&](brovan::TBrovanSrv& srv) {
            return ReadAppointments(srv, where, rows) &&
                   (!lSeriesTables || TakeSeriesRows(srv, rows, lAll, series));
        });
        if (why) failure = *why;
        // The origin is asked for only after a successful read, so a failed read costs no second
        // round trip.
        if (!why) origin = icsOrigin();
    }
    if (!failure.empty()) {
        tellFailure("The appointments could not be read", failure);
        return;
    }
    // The export stamp is the current time in whole seconds.
    const std::string ics =
        AppointmentsToIcs(rows, static_cast<long long>(std::time(nullptr)), origin, series);
    // QSaveFile replaces the chosen file only on commit(). A failed open, a short write or a
    // failed commit leaves any earlier file as it was.
    QSaveFile out(*file);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(ics.data(), static_cast<qint64>(ics.size())) != static_cast<qint64>(ics.size()) ||
        !out.commit()) {
        tellFailure("The file could not be written", out.errorString().toStdString());
        return;
    }
    // Each series counts once, as a single event, next to the single appointments.
    MsgInfo(QString::fromStdString(std::to_string(rows.size() + series.size()) +
                                   " appointment(s) exported to " +
                                   QFileInfo(*file).fileName().toStdString() + "."),
            oWnd.get());
}

void SampleMirel::ImportIcs() {
    const auto file = GetFileToOpen(oWnd.get(), "Import appointments", kFilter);
    if (!file) return;
    const std::string shortName = QFileInfo(*file).fileName().toStdString();
    QFile in(*file);
    if (!in.open(QIODevice::ReadOnly)) {
        tellFailure("The file could not be read", in.errorString().toStdString());
        return;
    }
    const std::string ics = in.readAll().toStdString();
    // The origin is read before the job starts, so the parsed rows name the same server as this
    // run's exports.
    const std::string origin = icsOrigin();
    // Reading and storing run on the data worker, over its connection: a long file keeps
    // the window painting and can be cancelled; a cancelled import changes nothing (one
    // transaction).
    IcsRows got;
    StoreCount count;
    std::optional<std::string> failure;
    std::string refused;
    bool cancelled = false;
    const bool withSeries = lSeriesTables;
    // Without a connection the job is skipped. The failure then falls through to the reload and
    // the "could not be imported" message below.
    if (!oData) failure = "no connection to the database server";
    // A cancel or a refused file returns true, so the worker reports no failure for it. Both are
    // told instead through cancelled and refused.
    auto store = [&](ProgressJob& job, brovan::TBrovanSrv& srv) {
        try {
            got = IcsToAppointments(
                ics, origin,
                [&](int done, int total) {
                    // Reading is the first half of the bar, storing the second.
                    return job.Step(done, 2 * total);
                },
                {}, withSeries);
        } catch (const IcsCancelled&) {
            cancelled = true;
            return true;
        } catch (const IcsError& e) {
            refused = e.what();
            return true;
        }
        const int n = static_cast<int>(got.aRows.size());
        const bool done = StoreAppointments(
            srv, got.aRows, count,
            [&](int done, int total) { return job.Step(n + done, 2 * total); }, got.aSeries);
        // A store cancelled by the user also counts as success here; count.lCancelled is handled
        // after the job.
        return done || count.lCancelled;
    };
    if (oData) {
        ProgressJob::Watch(oWnd.get(), "Import",
                           QString::fromStdString("Importing " + shortName + "..."),
                           [&](ProgressJob& job, std::function<void()> ended) {
                               oData->Post([&](brovan::TBrovanSrv& srv) { return store(job, srv); },
                                           [&, ended](const DataWorker::Outcome& outcome) {
                                               failure = outcome.failure();
                                               ended();
                                           });
                           });
    }
    // A cancel reported by the store wins over any failure that came with it, so the user is told
    // "cancelled", not "failed".
    if (count.lCancelled) {
        cancelled = true;
        failure.reset();
    }
    // A refused file is told first and without a reload, since nothing reached the database.
    if (!refused.empty()) {
        MsgInfo(QString::fromStdString(shortName + " could not be imported: " + refused +
                                       ". Nothing was changed."),
                oWnd.get());
        return;
    }
    // After a cancel the view is reloaded so it shows what the table holds.
    if (cancelled) {
        reloadShown();
        MsgInfo(QString::fromStdString("The import of " + shortName +
                                       " was cancelled. Nothing was changed."),
                oWnd.get());
        return;
    }
    // If the store cannot tell whether the transaction was committed, the user is warned that it
    // may have been saved, instead of "nothing was changed".
    if (failure && count.lUnknown) {
        // Importing again is safe: rows already there are not added twice.
        tellMaybeWritten(oMirel->oView, "The import of " + shortName + " may have been saved",
                         *failure);
        return;
    }
    // The reload comes before the failure message, so the calendar already shows the table's
    // contents when the message appears.
    reloadShown();
    if (failure) {
        tellFailure(shortName + " could not be imported (nothing was changed)", *failure);
        return;
    }
    // The repeating part appears only when nSeries is not zero. The mapped and skipped entries are
    // each listed, at most 15 per heading.
    const std::string summary =
        "Imported " + shortName + ": " + std::to_string(count.nAdded) + " added, " +
        std::to_string(count.nUpdated) + " updated" +
        (count.nSeries ? " (" + std::to_string(count.nSeries) + " of them repeating)"
                       : std::string()) +
        ", " + std::to_string(count.nSame) + " already there." +
        listed("Mapped to fit the calendar:", got.aNotes) + listed("Not imported:", got.aSkipped);
    MsgInfo(QString::fromStdString(summary), oWnd.get());
}
