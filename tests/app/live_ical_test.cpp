// Live updates of the shown range and iCalendar files, in the real shell on the
// offscreen platform against the private test server.
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <ctime>
#include <tuple>

#include "app/data_worker.h"
#include "app/live_watch.h"
#include "calendar/views/day_view.h"
#include "calendar/views/month_view.h"
#include "db/query.h"
#include "modal_script.h"
#include "shell_e2e.h"

using namespace brovan;

namespace {
// The view's load runs on the data worker: a test waits for it, so that what it writes
// next is news to the live check rather than part of that load.
#define settleLoads() QTRY_COMPARE(program->oData->Pending(), 0)

// Imports convert zoned times to local time: one zone with summer time for every test.
class LiveIcal : public ShellE2E {
protected:
    // TZ is saved, then set to Europe/Madrid and applied with tzset before the base SetUp, so the
    // program started by each test converts times in that zone.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        hadTz_ = tz != nullptr;
        if (tz) savedTz_ = tz;
        setenv("TZ", "Europe/Madrid", 1);
        tzset();
        ShellE2E::SetUp();
    }
    // After the base TearDown, the earlier TZ is put back, or unset if there was none, and tzset
    // applies the change.
    void TearDown() override {
        ShellE2E::TearDown();
        if (hadTz_) {
            setenv("TZ", savedTz_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    // Answers the file chooser with `path`.
    static ModalScript::Step choose(const QString& path) {
        // Returns a step that expects the open modal to be a QFileDialog. If another widget is
        // open, ASSERT_NE fails the test and leaves only the lambda; otherwise the step selects
        // `path` and accepts.
        return [path](QWidget* w) {
            auto* fd = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(fd, nullptr) << "expected the file chooser";
            fd->selectFile(path);
            // accept is virtual in QDialog, so calling it through the base class still runs the
            // file dialog's own accept.
            static_cast<QDialog*>(fd)->accept();  // as its own button does
        };
    }
    static ModalScript::Step cancel() {
        // Rejects the chooser, as its Cancel button would; the export or import then does nothing.
        return [](QWidget* w) {
            auto* fd = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(fd, nullptr) << "expected the file chooser";
            fd->reject();
        };
    }
    // Exports into the temporary directory and expects the closing box to say "exported". The path
    // is returned even when that check fails, so the reader that follows reports the failure too.
    QString exportTo(bool all, const QString& name) {
        const QString path = dir.filePath(name);
        QString shown;
        ModalScript script;
        script.then(choose(path)).info(&shown);
        program->ExportIcs(all);
        EXPECT_TRUE(shown.contains("exported")) << shown.toStdString();
        return path;
    }
    // Returns the text of the box that closes the import: the summary, the cancel note or the
    // reason for refusal.
    QString importFrom(const QString& path) {
        QString shown;
        ModalScript script;
        script.then(choose(path)).info(&shown);
        program->ImportIcs();
        return shown;
    }
    // Drains the sent statements and reports whether any of them began with a full SELECT of
    // citas. This tells a check that reread the rows from one that found nothing new.
    bool sentSelect() {
        for (const std::string& s : takeStatements()) {
            if (s.rfind("SELECT * FROM citas", 0) == 0) return true;
        }
        return false;
    }
    // Looks up the loaded item by nIdx and returns its trimmed subject. "(not shown)" stands for
    // an item that is not loaded, so a failed comparison reads clearly.
    std::string subjectShown(int idx) {
        for (const auto& [id, item] : mirel()->hCalInfo) {
            if (item->nIdx == idx) return trimmed(item->cSubject);
        }
        return "(not shown)";
    }

    // A fresh temporary directory for each test, holding the exported and written .ics files;
    // QTemporaryDir removes it when the fixture is destroyed.
    QTemporaryDir dir;

private:
    // Holds TZ as it was before SetUp; it is used only when hadTz_ is set.
    std::string savedTz_;
    bool hadTz_ = false;
};

TEST_F(LiveIcal, ChangesByAnotherConnectionShowAfterTheCheckAndOnlyThen) {
    startProgram();
    const Date day = someDay();
    mirel()->SetDayView(day);
    // settleLoads makes the view's own load finish first, so the insert below counts as news to
    // CheckLive.
    settleLoads();
    ASSERT_TRUE(loadedKeys().empty());

    const int added = insertRow(day, 900, 1000, "from elsewhere");
    // CheckLive returns true when it reloaded the shown range; the row inserted by the admin
    // connection is now loaded.
    EXPECT_TRUE(program->CheckLive());
    EXPECT_EQ(loadedKeys(), std::vector<int>{added});

    // Nothing new: the check sends no SELECT of the rows and reloads nothing.
    takeStatements();
    EXPECT_FALSE(program->CheckLive());
    EXPECT_FALSE(sentSelect());
    // A write elsewhere in the table leaves the shown range alone.
    insertRow(day + 60, 900, 1000, "another month");
    EXPECT_FALSE(program->CheckLive());
    EXPECT_FALSE(sentSelect());

    ASSERT_TRUE(admin->Execute("UPDATE citas SET subject = 'renamed' WHERE idx = " +
                               std::to_string(added)));
    // A changed subject with the same keys is still detected, and the reload shows it.
    EXPECT_TRUE(program->CheckLive());
    EXPECT_EQ(subjectShown(added), "renamed");
    // The same row count and keys, another time: still a change.
    ASSERT_TRUE(admin->Execute("UPDATE citas SET start = 1100, endi = 1200 WHERE idx = " +
                               std::to_string(added)));
    EXPECT_TRUE(program->CheckLive());
    ASSERT_TRUE(admin->Execute("DELETE FROM citas WHERE idx = " + std::to_string(added)));
    // A deletion counts as a change too, and it empties the view.
    EXPECT_TRUE(program->CheckLive());
    EXPECT_TRUE(loadedKeys().empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(LiveIcal, TheRunningProgramChecksByItself) {
    // Built directly instead of through startProgram, so nLiveSeconds is set before Build. The
    // timer then checks every second, well inside the 5000 ms wait below.
    program = std::make_unique<SampleMirel>(server->settings());
    program->nLiveSeconds = 1;  // the program's 10 seconds, shortened for the test
    program->Build();
    program->Show();
    mirel()->SetDayView(someDay());
    settleLoads();
    const int added = insertRow(someDay(), 900, 1000, "from elsewhere");
    QTRY_COMPARE_WITH_TIMEOUT(loadedKeys(), std::vector<int>{added}, 5000);
}

TEST_F(LiveIcal, NoReloadWhileTheDialogIsOpenOrTheMouseDrags) {
    startProgram();
    const Date day = someDay();
    mirel()->SetDayView(day);
    settleLoads();
    int added = 0;
    {
        ModalScript script;
        // The check runs while the new appointment dialog is open: it must decline and load
        // nothing. reject closes the dialog without saving.
        script.menu("New appointment").then([&](QWidget* w) {
            added = insertRow(day, 1500, 1600, "while the dialog is open");
            EXPECT_FALSE(program->CheckLive());
            EXPECT_TRUE(loadedKeys().empty());
            static_cast<QDialog*>(w)->reject();
        });
        // Selects 900–930 by dragging and opens the menu that the script answers with "New
        // appointment".
        dragAndRightClick(day, 900, 930);
    }
    // The button is still down in the grid: the range being dragged stays as it is.
    const QPoint at = cellAt(mirel()->oView, day, 1000);
    QTest::mousePress(window(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(program->CheckLive());
    EXPECT_TRUE(loadedKeys().empty());
    QTest::mouseRelease(window(), Qt::LeftButton, {}, at);
    // Once the button is released, the check runs and loads the row inserted while the dialog was
    // open.
    EXPECT_TRUE(program->CheckLive());
    EXPECT_EQ(loadedKeys(), std::vector<int>{added});
}

TEST_F(LiveIcal, ALostServerIsToldOnceAndTheNextWriteStillReports) {
    startProgram();
    const Date day = someDay();
    mirel()->SetDayView(day);
    settleLoads();
    // As if the server went away, for the program and for its checks.
    program->DataServer()->End();
    program->oLive->CheckServer()->End();
    QString told;
    {
        ModalScript script;
        // Only one info box is expected for the three failed checks; its text is kept in `told`.
        script.info(&told);
        EXPECT_FALSE(program->CheckLive());
        EXPECT_FALSE(program->CheckLive());  // no second box
        EXPECT_FALSE(program->CheckLive());
    }
    EXPECT_TRUE(told.startsWith("Changes made elsewhere cannot be shown for now: "))
        << told.toStdString();
    EXPECT_TRUE(errors.empty()) << "a check reached the handler that ends the program";
    // The lost connection is written to the error log, naming the live update check, instead of
    // reaching the fatal handler.
    EXPECT_TRUE(errorLog().contains("live update check")) << errorLog().toStdString();

    // The next write reports in one message, which says the calendar is not current.
    QString saveFailure;
    {
        ModalScript script;
        // The save fails, the failure box is answered, and the dialog reopens with the typed
        // subject and text still in it; CANCEL then closes it.
        script.menu("New appointment")
            .dialog("typed", "kept", "OK")
            .info(&saveFailure)
            .dialogShows("typed", "kept", "CANCEL");
        dragAndRightClick(day, 900, 900);
    }
    EXPECT_TRUE(saveFailure.startsWith("The appointment could not be saved: "))
        << saveFailure.toStdString();
    EXPECT_TRUE(saveFailure.contains("not current")) << saveFailure.toStdString();

    // Back again, then lost again: a new outage is told again, once.
    settleLoads();
    // Both connections come back.
    program->DataServer()->ReConnect();
    program->oLive->CheckServer()->ReConnect();
    EXPECT_TRUE(program->CheckLive());  // what could not be read meanwhile is read now
    // With nothing new since the previous check, this one returns false.
    EXPECT_FALSE(program->CheckLive());
    settleLoads();
    program->DataServer()->End();
    program->oLive->CheckServer()->End();
    {
        ModalScript script;
        // info(nullptr) answers the box without keeping its text: a new outage opens one box
        // again.
        script.info(nullptr);
        EXPECT_FALSE(program->CheckLive());
        EXPECT_FALSE(program->CheckLive());
    }
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errorRecordText(errors.front()));
}

// Reads an exported file with Python's icalendar.
QJsonArray readWithPython(const QString& path) {
    // An empty MIREL_SYSTEM_PYTHON means no interpreter was configured; the test fails instead of
    // skipping.
    if (std::string(MIREL_SYSTEM_PYTHON).empty()) {
        ADD_FAILURE() << "no system python3 with the icalendar module (scripts/install-deps.sh)";
        return {};
    }
    QProcess p;
    // Runs the reader script on the file and allows it 30 seconds. Stdout must be a JSON array of
    // events, and a timeout or non-zero exit fails the test with the reader's stderr.
    p.start(MIREL_SYSTEM_PYTHON, {QStringLiteral(MIREL_ICS_READER), path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        ADD_FAILURE() << "the reader failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    // Output that is not a JSON array gives an empty array, which the callers' size checks catch.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

TEST_F(LiveIcal, AnExportReadsBackTheSameAppointmentsInAnotherReader) {
    const Date day = Date::today();
    // The text mixes commas, semicolons, a backslash, a newline, multi-byte UTF-8 and 90 extra
    // characters. All of these must be escaped or folded on export and come back unchanged from
    // the other reader.
    const std::string tricky =
        "Line one, with commas; semicolons\\ and backslash\nLine two "
        "\xF0\x9F\x8E\x89\xF0\x9F\x8E\x89 caf\xC3\xA9 " +
        std::string(90, 'x');
    const int a = insertRow(day, 900, 1030, "Team, review; \xF0\x9F\x9A\x80", tricky);
    const int b = insertRow(day, 2300, 2400, std::string(100, 's'), "");
    // Four hundred days ahead lies outside the shown range: it is not loaded and appears only in
    // the export of all rows.
    const int far = insertRow(day + 400, 800, 900, "far away");
    startProgram();
    ASSERT_EQ(loadedKeys(), (std::vector<int>{a, b}));

    {
        ModalScript script;
        // The cancelled chooser leads to no file and no box, so the script has no info step.
        script.then(cancel());
        program->ExportIcs(false);  // cancelled: no file, no box
    }
    const QJsonArray shown = readWithPython(exportTo(false, "shown.ics"));
    ASSERT_EQ(shown.size(), 2);
    const QJsonObject first = shown[0].toObject();
    EXPECT_EQ(first["start"].toString().toStdString(), day.toSql() + " 09:00");
    EXPECT_EQ(first["end"].toString().toStdString(), day.toSql() + " 10:30");
    EXPECT_EQ(first["summary"].toString().toStdString(), "Team, review; \xF0\x9F\x9A\x80");
    EXPECT_EQ(first["description"].toString().toStdString(), tricky);
    const QJsonObject second = shown[1].toObject();
    EXPECT_EQ(second["summary"].toString().toStdString(), std::string(100, 's'));
    // An end of 2400 is exported as 00:00 of the next day.
    EXPECT_EQ(second["end"].toString().toStdString(), (day + 1).toSql() + " 00:00");
    EXPECT_NE(first["uid"].toString(), second["uid"].toString());

    const QJsonArray all = readWithPython(exportTo(true, "all.ics"));
    ASSERT_EQ(all.size(), 3);
    // The third event is the far-away row, which only the export of everything includes.
    EXPECT_EQ(all[2].toObject()["summary"].toString(), "far away");
    EXPECT_NE(far, 0);
}

TEST_F(LiveIcal, AnExportedFileImportedAgainUpdatesItsRowsInsteadOfAddingThem) {
    const Date day = Date::today();
    const int a = insertRow(day, 900, 1000, "original", "text, kept; \xF0\x9F\x98\x80");
    const int b = insertRow(day, 1100, 1200, "untouched");
    startProgram();
    const QString path = exportTo(true, "round.ics");

    // Edited in another program: a new subject and a new time for the first event.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    // The file is edited in place: a new summary, and a start moved from 09:00 to 08:30 in the
    // DTSTART form this export writes for that day.
    text.replace("SUMMARY:original", "SUMMARY:edited elsewhere");
    text.replace(QByteArray::fromStdString("DTSTART:" + day.toKey() + "T090000"),
                 QByteArray::fromStdString("DTSTART:" + day.toKey() + "T083000"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();

    const QString told = importFrom(path);
    // Each exported event is matched back to its row. The first is updated, the second is already
    // there, and nothing is added.
    EXPECT_TRUE(told.startsWith("Imported round.ics: 0 added, 1 updated, 1 already there."))
        << told.toStdString();
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].idx, a);
    EXPECT_EQ(stored[0].subject, "edited elsewhere");
    EXPECT_EQ(stored[0].start, 830);
    EXPECT_EQ(stored[0].texto, "text, kept; \xF0\x9F\x98\x80");
    EXPECT_EQ(stored[1].idx, b);
    EXPECT_EQ(subjectShown(a), "edited elsewhere");  // the view shows the table

    // The row was deleted meanwhile: its event comes back as a new row.
    ASSERT_TRUE(admin->Execute("DELETE FROM citas WHERE idx = " + std::to_string(a)));
    EXPECT_TRUE(importFrom(path).startsWith("Imported round.ics: 1 added, 0 updated, 1 already"));
    EXPECT_EQ(rows().size(), 2u);
}

TEST_F(LiveIcal, AFileOfAnotherProgramGivesTheMappedRowsOnce) {
    startProgram();
    const QString fixture = QStringLiteral(MIREL_FIXTURES "/other_program.ics");
    const QString told = importFrom(fixture);
    EXPECT_TRUE(
        told.startsWith("Imported other_program.ics: 8 added, 0 updated (1 of them repeating), 0 "
                        "already there."))
        << told.toStdString();
    for (const char* mapped :
         {"Holidays", "Night shift", "Yoga", "Call with New York", "Release"}) {
        // Each mapped subject is named in the import summary.
        EXPECT_TRUE(told.contains(mapped)) << mapped << " in " << told.toStdString();
    }
    struct Expected {
        const char* day;
        int start;
        int endi;
        const char* subject;
    };
    // An all-day span gives one 0–2400 row per day, and an event crossing midnight is split at
    // 2400 and 0. Zoned times land in Madrid time: on 18 March, 10:00 in New York (UTC−4) is 14:00
    // UTC, which is 15:00 in Madrid (UTC+1), and 12:00 UTC is 13:00.
    const std::vector<Expected> expected{
        {"2030-03-11", 900, 945, "Dentist, Dr. Ruiz; room 3"},
        {"2030-03-12", 0, 2400, "Holidays"},
        {"2030-03-13", 0, 2400, "Holidays"},
        {"2030-03-14", 2200, 2400, "Night shift"},
        {"2030-03-15", 0, 600, "Night shift"},
        {"2030-03-16", 1830, 1930, "Yoga"},
        {"2030-03-18", 1500, 1600, "Call with New York"},  // 10:00 in New York (summer time)
        {"2030-03-19", 1300, 1330, "Release"},             // 12:00 UTC
        {"2030-03-23", 1830, 1930, "Yoga"},
        {"2030-03-30", 1830, 1930, "Yoga"},
    };
    auto stored = rows();
    // Sorted by day and then start, so the comparison does not depend on the order rows() returns.
    std::sort(stored.begin(), stored.end(), [](const Row& x, const Row& y) {
        return std::tie(x.dstart, x.start) < std::tie(y.dstart, y.start);
    });
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].subject);
        EXPECT_EQ(stored[i].dstart, expected[i].day);
        EXPECT_EQ(stored[i].start, expected[i].start);
        EXPECT_EQ(stored[i].endi, expected[i].endi);
        EXPECT_EQ(stored[i].subject, expected[i].subject);
    }
    EXPECT_EQ(stored[0].texto, "Bring: card, x-rays; forms\nSecond line \xF0\x9F\xA6\xB7 done");
    // The weekly Yoga is a repeating appointment: its three rows are linked to its rule.
    auto linked = admin->Query(
        "SELECT COUNT(*) AS n FROM citas_series s JOIN citas_series_rows r "
        "ON r.series = s.id WHERE s.rrule = 'FREQ=WEEKLY;BYDAY=SA;COUNT=3'");
    ASSERT_TRUE(linked);
    EXPECT_EQ((*linked)["n"].toInt(), 3);
    // Ends the query on the admin connection.
    linked->End();

    // Exported, the series is one event with its rule, as another program reads it.
    const QJsonArray back = readWithPython(exportTo(true, "again.ics"));
    // The export gives eight events: the series goes out as one event carrying its rule.
    EXPECT_EQ(back.size(), 8);
    int withRule = 0;
    for (const QJsonValue& v : back) {
        const QString rule = v.toObject()["rrule"].toString();
        if (rule.isEmpty()) continue;
        ++withRule;
        EXPECT_EQ(v.toObject()["summary"].toString(), "Yoga");
        EXPECT_EQ(v.toObject()["start"].toString(), "2030-03-16 18:30");
        for (const char* part : {"FREQ=WEEKLY", "COUNT=3", "BYDAY=SA"}) {
            EXPECT_TRUE(rule.contains(part)) << rule.toStdString();
        }
    }
    EXPECT_EQ(withRule, 1);

    // The same file again adds nothing.
    EXPECT_TRUE(importFrom(fixture).startsWith(
        "Imported other_program.ics: 0 added, 0 updated, 8 already there."));
    EXPECT_EQ(rows().size(), expected.size());
    EXPECT_TRUE(errors.empty());
}

// The import runs off the window's thread; Cancel in its progress box leaves the table as it was.
TEST_F(LiveIcal, ACancelledImportChangesNothing) {
    const int kept = insertRow(Date::today(), 900, 1000, "kept");
    startProgram();
    std::string events;
    // Writes 3000 events with starts alternating between 09:00 and 10:00, enough for the import to
    // still be running when the timer finds its progress box.
    for (int i = 0; i < 3000; ++i) {
        events += "BEGIN:VEVENT\r\nUID:many-" + std::to_string(i) +
                  "@elsewhere\r\nDTSTAMP:20300101T000000Z\r\nSUMMARY:n" + std::to_string(i) +
                  "\r\nDTSTART:20300309T" + (i % 2 ? "09" : "10") + "0000\r\nEND:VEVENT\r\n";
    }
    const QString path = dir.filePath("many.ics");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//EN\r\n" +
                                      events + "END:VCALENDAR\r\n"));
    f.close();

    bool clicked = false;
    // Every 5 ms while the chooser and the import run, the timer looks for a visible top-level
    // widget named "progressJob". It clicks that widget's Cancel button once; `clicked` stops any
    // further clicks.
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != "progressJob" || !w->isVisible() || clicked) continue;
            for (QPushButton* b : w->findChildren<QPushButton*>()) {
                if (b->text() == "Cancel") {
                    b->click();
                    clicked = true;
                }
            }
        }
    });
    press.start(5);
    const QString told = importFrom(path);
    press.stop();
    EXPECT_TRUE(clicked);
    // The cancel note says nothing was changed, and only the row from before remains.
    EXPECT_EQ(told, "The import of many.ics was cancelled. Nothing was changed.")
        << told.toStdString();
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].idx, kept);
    EXPECT_TRUE(errors.empty());
}

TEST_F(LiveIcal, ADamagedFileIsRefusedAndChangesNothing) {
    const int kept = insertRow(Date::today(), 900, 1000, "kept");
    startProgram();
    QFile good(QStringLiteral(MIREL_FIXTURES "/other_program.ics"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray whole = good.readAll();
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* reason;
    };
    // Three damaged inputs: the fixture cut in half, a date made unreadable, and CSV text. Each
    // one must name its reason in the refusal.
    const std::vector<Case> cases{
        {"cut short", whole.left(whole.size() / 2), "cut short"},
        {"a broken line",
         QByteArray(whole).replace("DTSTART;VALUE=DATE:20300312", "DTSTART;VALUE=DATE:2030-99"),
         "damaged"},
        {"not a calendar", QByteArray("name,date\nx,2030-01-01\n"), "not an iCalendar file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same path is rewritten for each case with Truncate, so no bytes of an earlier case
        // remain.
        const QString path = dir.filePath("damaged.ics");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        const QString told = importFrom(path);
        EXPECT_TRUE(told.startsWith("damaged.ics could not be imported: ")) << told.toStdString();
        EXPECT_TRUE(told.contains(c.reason)) << told.toStdString();
        EXPECT_TRUE(told.endsWith("Nothing was changed.")) << told.toStdString();
        // After each refusal, only the row from before the imports is in the table.
        const auto stored = rows();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].idx, kept);
    }
    EXPECT_TRUE(errors.empty());
}

}  // namespace
