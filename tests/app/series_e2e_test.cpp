// The dialog's day, times and Repeat, and repeating appointments, driven through the
// windows against the test server: what reaches citas and the tables of series.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QSpinBox>

#include "app/ical_store.h"
#include "app/series_store.h"
#include "calendar/cal_info.h"
#include "db/query.h"
#include "db/server.h"
#include "modal_script.h"
#include "shell_e2e.h"

namespace {

class SeriesE2E : public ShellE2E {
protected:
    // The dialog's controls, by the names the dialog gives them.
    template <typename W>
    static W* control(QWidget* dlg, const char* name) {
        auto* w = dlg->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void pick(QWidget* dlg, const char* combo, const QString& text) {
        auto* box = control<QComboBox>(dlg, combo);
        const int at = box->findText(text);
        ASSERT_GE(at, 0) << combo << ": no " << text.toStdString();
        box->setCurrentIndex(at);
    }
    static void press(QWidget* dlg, const QString& text) {
        for (QPushButton* b : dlg->findChildren<QPushButton*>()) {
            if (b->text() == text) b->click();
        }
    }
    long long count(const std::string& sql) {
        auto q = admin->Query(sql);
        EXPECT_TRUE(q);
        const long long n = q && !q->Eof() ? (*q)["n"].toInt() : -1;
        if (q) q->End();
        return n;
    }
    std::string seriesText(const char* column) {
        auto q = admin->Query(std::string("SELECT ") + column + " AS v FROM citas_series");
        std::string out = q && !q->Eof() ? trimmed((*q)["v"].toText()) : "";
        if (q) q->End();
        return out;
    }
};

// The day and times are edited in the dialog; an end before the start is refused with a
// message, and what was typed is there when the dialog opens again.
TEST_F(SeriesE2E, DialogEditsTheDayAndTimesAndRefusesAnEndBeforeTheStart) {
    const Date day = someDay();
    startProgram();
    mirel()->SetDayView(day);
    QString title, refused;
    {
        ModalScript script;
        script.menu("New appointment")
            .then([&](QWidget* dlg) {
                title = dlg->windowTitle();
                control<QDateEdit>(dlg, "day")->setDate(QDate(day.year() + 1, 3, 4));
                pick(dlg, "start", "11:00 am");
                pick(dlg, "end", "10:30 am");
                dlg->findChild<QLineEdit*>()->setText("typed");
                dlg->findChild<QLineEdit*>()->textEdited("typed");
                press(dlg, "OK");
            })
            .info(&refused)
            .then([&](QWidget* dlg) {
                // As typed: day, times and subject.
                EXPECT_EQ(control<QDateEdit>(dlg, "day")->date(), QDate(day.year() + 1, 3, 4));
                EXPECT_EQ(control<QComboBox>(dlg, "start")->currentText(), "11:00 am");
                EXPECT_EQ(control<QComboBox>(dlg, "end")->currentText(), "10:30 am");
                EXPECT_EQ(dlg->findChild<QLineEdit*>()->text(), "typed");
                pick(dlg, "end", "12:30 pm");
                press(dlg, "OK");
            });
        dragAndRightClick(day, 900, 930);
    }
    EXPECT_EQ(title, "Adding Data");
    EXPECT_NE(refused.indexOf("is before the start"), -1) << refused.toStdString();
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].dstart, Date::fromYmd(day.year() + 1, 3, 4).toSql());
    EXPECT_EQ(stored[0].start, 1100);
    EXPECT_EQ(stored[0].endi, 1230);
    EXPECT_EQ(stored[0].subject, "typed");

    // Modifying: the title says so; "All day" writes 0:00 to 24:00 on the day chosen.
    const int idx = insertRow(day, 1000, 1030, "meeting");
    mirel()->SetDayView(day);
    {
        ModalScript script;
        script.menu("Modify appointment").then([&](QWidget* dlg) {
            title = dlg->windowTitle();
            // The times snap to the slot length: the lists hold only whole slots.
            auto* start = control<QComboBox>(dlg, "start");
            EXPECT_EQ(start->count(), 48);
            EXPECT_EQ(start->itemText(1), "12:30 am");
            control<QCheckBox>(dlg, "allDay")->setChecked(true);
            control<QDateEdit>(dlg, "day")
                ->setDate(QDate(day.year(), day.month(), day.day()).addDays(1));
            press(dlg, "OK");
        });
        rightClickItem(day, 1000);
    }
    EXPECT_EQ(title, "Modifying Data");
    const auto moved = rows("idx = " + std::to_string(idx));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].dstart, (day + 1).toSql());
    EXPECT_EQ(moved[0].start, 0);
    EXPECT_EQ(moved[0].endi, 2400);
    EXPECT_EQ(moved[0].subject, "meeting");
}

// A weekly series: its rule in citas_series, its rows in citas for two years ahead, each
// linked; the items carry the repeat mark. Changing one occurrence makes it an exception;
// deleting one adds an EXDATE; a change of the series rewrites its future rows.
TEST_F(SeriesE2E, WeeklySeriesExceptionsAndRewrite) {
    const Date first = someDay();
    startProgram();
    mirel()->SetDayView(first);
    {
        ModalScript script;
        script.menu("New appointment").then([&](QWidget* dlg) {
            dlg->findChild<QLineEdit*>()->setText("standup");
            dlg->findChild<QLineEdit*>()->textEdited("standup");
            pick(dlg, "repeat", "Weekly");
            EXPECT_FALSE(control<QSpinBox>(dlg, "every")->isHidden());
            pick(dlg, "ends", "after");
            control<QSpinBox>(dlg, "count")->setValue(5);
            press(dlg, "OK");
        });
        dragAndRightClick(first, 900, 900);
    }
    const std::string weekday[7] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
    EXPECT_EQ(seriesText("rrule"),
              "FREQ=WEEKLY;BYDAY=" + weekday[first.weekday() - 1] + ";COUNT=5");
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas WHERE subject = 'standup' AND start = 900 "
                    "AND endi = 930"),
              5);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas_series_rows r JOIN citas c ON c.idx = r.idx"),
              5);
    // The occurrence shown carries the mark (once the worker answers), and the mark is drawn.
    settle();
    ASSERT_EQ(mirel()->hCalInfo.size(), 1u);
    const TCalInfoRef shown = mirel()->hCalInfo.begin()->second;
    EXPECT_TRUE(shown->lRepeat);
    auto darkAtMark = [&] {
        const QImage img = mirel()->oWindow()->Snapshot();
        int dark = 0;
        const int right = static_cast<int>(shown->nRight()), top = static_cast<int>(shown->nTop());
        for (int x = right - 12; x <= right - 4; ++x) {
            for (int y = top + 2; y <= top + 8; ++y) dark += qGray(img.pixel(x, y)) < 80;
        }
        return dark;
    };
    EXPECT_GE(darkAtMark(), 10);
    shown->lRepeat = false;
    EXPECT_EQ(darkAtMark(), 0);  // the mark, and nothing else, lies there
    shown->lRepeat = true;

    // One occurrence changed alone: an exception, kept out of the series.
    mirel()->SetDayView(first + 7);
    QString asked;
    {
        ModalScript script;
        script.menu("Modify appointment")
            .choose("This appointment", &asked)
            .then([&](QWidget* dlg) {
                EXPECT_TRUE(control<QComboBox>(dlg, "repeat")->isHidden());
                pick(dlg, "start", "10:00 am");
                pick(dlg, "end", "10:30 am");
                press(dlg, "OK");
            });
        rightClickItem(first + 7, 900);
    }
    EXPECT_NE(asked.indexOf("one of a series"), -1) << asked.toStdString();
    EXPECT_EQ(seriesText("exdates"), (first + 7).toKey());
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas_series_rows"), 4);
    EXPECT_EQ(rows("dstart = '" + (first + 7).toSql() + "'").at(0).start, 1000);

    // One occurrence deleted: its day joins the EXDATEs.
    mirel()->SetDayView(first + 14);
    {
        ModalScript script;
        script.menu("Delete appointment").answer(true).choose("This appointment");
        rightClickItem(first + 14, 900);
    }
    EXPECT_EQ(seriesText("exdates"), (first + 7).toKey() + "," + (first + 14).toKey());
    EXPECT_TRUE(rows("dstart = '" + (first + 14).toSql() + "'").empty());

    // The whole series: new subject and time; its rows are written anew, the exception
    // and the deleted day stay as they are.
    mirel()->SetDayView(first + 21);
    {
        ModalScript script;
        script.menu("Modify appointment").choose("The whole series").then([&](QWidget* dlg) {
            EXPECT_EQ(control<QComboBox>(dlg, "repeat")->currentText(), "Weekly");
            EXPECT_EQ(control<QSpinBox>(dlg, "count")->value(), 5);
            dlg->findChild<QLineEdit*>()->setText("daily standup");
            dlg->findChild<QLineEdit*>()->textEdited("daily standup");
            pick(dlg, "start", " 8:00 am");
            press(dlg, "OK");
        });
        rightClickItem(first + 21, 900);
    }
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas WHERE subject = 'daily standup' AND start = "
                    "800 AND endi = 930"),
              3);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas_series_rows"), 3);
    EXPECT_EQ(rows("dstart = '" + (first + 7).toSql() + "'").at(0).subject, "standup");

    // The whole series deleted: its rows go, the exception stays a plain row.
    mirel()->SetDayView(first + 21);
    {
        ModalScript script;
        script.menu("Delete appointment").answer(true).choose("The whole series");
        rightClickItem(first + 21, 800);
    }
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas_series"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas_series_rows"), 0);
    const auto left = rows();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].dstart, (first + 7).toSql());
    EXPECT_TRUE(errors.empty());
}

// Rows are kept two years ahead: a series made long ago gets its missing rows at start.
TEST_F(SeriesE2E, StartExtendsTheRowsOfEverySeries) {
    const Date today = Date::today();
    Series s;
    s.cRrule = "FREQ=MONTHLY;BYMONTHDAY=1";
    s.dFirst = Date::fromYmd(today.year(), today.month(), 1);
    s.nStart = 800;
    s.nEnd = 900;
    s.cSubject = "rent";
    int made = 0;
    ASSERT_TRUE(CreateSeries(*admin, s, today, made));
    EXPECT_GE(made, 24);
    // As if made a year ago: the rows of the last year ahead are not there yet.
    ASSERT_TRUE(
        admin->Execute("DELETE FROM citas WHERE idx IN (SELECT idx FROM "
                       "citas_series_rows WHERE dday > '" +
                       (today + 365).toSql() + "')"));
    ASSERT_TRUE(admin->Execute("DELETE FROM citas_series_rows WHERE dday > '" +
                               (today + 365).toSql() + "'"));
    ASSERT_TRUE(admin->Execute("UPDATE citas_series SET dupto = '" + (today + 365).toSql() + "'"));
    const long long before = count("SELECT COUNT(*) AS n FROM citas");
    startProgram();
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas"), made);
    EXPECT_GT(made, before);
    EXPECT_EQ(seriesText("dupto"), (today + kSeriesAheadDays).toSql());
    EXPECT_TRUE(errors.empty());
}

// An imported series is stored with its rows in the import's one transaction; the same
// file again adds nothing; the export gives the series as one event, not its rows.
TEST_F(SeriesE2E, ImportedSeriesAreStoredOnceAndExportedAsOne) {
    const Date first = Date::today() + 3;
    SeriesEvent e;
    e.cRrule = "FREQ=DAILY;COUNT=4";
    e.oFirst.dDay = first;
    e.oFirst.nStart = 700;
    e.oFirst.nEnd = 730;
    e.oFirst.cSubject = "pill";
    e.aExdates = {first + 1};
    const Appointment loose{0, first, 1200, 1300, "lunch", std::nullopt};
    StoreCount stored;
    ASSERT_TRUE(StoreAppointments(*admin, {loose}, stored, {}, {e}));
    EXPECT_EQ(stored.nAdded, 2);
    EXPECT_EQ(stored.nSeries, 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas WHERE subject = 'pill'"), 3);
    EXPECT_EQ(seriesText("exdates"), (first + 1).toKey());
    StoreCount again;
    ASSERT_TRUE(StoreAppointments(*admin, {loose}, again, {}, {e}));
    EXPECT_EQ(again.nAdded, 0);
    EXPECT_EQ(again.nSame, 2);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas"), 4);

    // Cancelled while storing the series: nothing of it stays.
    SeriesEvent other = e;
    other.oFirst.cSubject = "other";
    StoreCount cancelled;
    EXPECT_FALSE(StoreAppointments(*admin, {}, cancelled, [](int, int) { return false; }, {other}));
    EXPECT_TRUE(cancelled.lCancelled);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas_series"), 1);

    std::vector<Appointment> rows;
    ASSERT_TRUE(ReadAppointments(*admin, "", rows));
    std::vector<SeriesEvent> series;
    ASSERT_TRUE(TakeSeriesRows(*admin, rows, false, series));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].cSubject, "lunch");
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].cRrule, e.cRrule);
    EXPECT_EQ(series[0].aExdates, e.aExdates);
    EXPECT_EQ(series[0].oFirst.dDay, first);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
