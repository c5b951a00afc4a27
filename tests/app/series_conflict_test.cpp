// Saves and deletes of a whole series while someone else works on it, against the test
// server: a series changed or deleted meanwhile is not written over, and rows of it that
// someone changed or deleted in citas are neither replaced nor deleted.
#include <QComboBox>

#include "app/series_store.h"
#include "db/query.h"
#include "db/server.h"
#include "modal_script.h"
#include "shell_e2e.h"

namespace {

class SeriesConflict : public ShellE2E {
protected:
    // A daily series of six from tomorrow at 9:00, as the dialog would read it.
    Series makeSeries() {
        Series s;
        s.cRrule = "FREQ=DAILY;COUNT=6";
        s.dFirst = first;
        s.nStart = 900;
        s.nEnd = 930;
        s.cSubject = "standup";
        int made = 0;
        EXPECT_TRUE(CreateSeries(*admin, s, Date::today(), made));
        EXPECT_EQ(made, 6);
        std::optional<Series> read;
        EXPECT_TRUE(ReadSeries(*admin, s.nId, read));
        return read.value_or(s);
    }
    // Everything the tables of series and citas hold, to see that nothing was written.
    std::string everything() {
        std::string out;
        for (const char* sql :
             {"SELECT CONCAT_WS('|', idx, dstart, start, endi, subject, IFNULL(texto, '~')) AS v "
              "FROM citas ORDER BY idx",
              "SELECT CONCAT_WS('|', id, rrule, IFNULL(exdates, '~'), dfirst, start, endi, "
              "subject, IFNULL(texto, '~'), dupto) AS v FROM citas_series ORDER BY id",
              "SELECT CONCAT_WS('|', idx, series, dday) AS v FROM citas_series_rows ORDER BY "
              "idx"}) {
            auto q = admin->Query(sql);
            EXPECT_TRUE(q);
            for (; q && !q->Eof(); q->Skip()) out += (*q)["v"].toText() + "\n";
            if (q) q->End();
            out += "--\n";
        }
        return out;
    }
    long long count(const std::string& sql) {
        auto q = admin->Query(sql);
        const long long n = q && !q->Eof() ? (*q)["n"].toInt() : -1;
        if (q) q->End();
        return n;
    }
    std::string day(int n) const { return "'" + (first + n).toSql() + "'"; }

    const Date first = Date::today() + 1;
};

// Someone else changed the series (any of its values, a case or NULL to '' included) or
// deleted it after the dialog read it: the save and the delete write nothing and say so.
TEST_F(SeriesConflict, ASeriesChangedOrDeletedMeanwhileIsNotWrittenOver) {
    struct Case {
        const char* what;
        std::string sql;
        WriteResult::Kind kind;
    };
    const std::vector<Case> cases = {
        {"rule", "UPDATE citas_series SET rrule = 'FREQ=DAILY;COUNT=3'", WriteResult::Changed},
        {"times", "UPDATE citas_series SET start = 1000, endi = 1030", WriteResult::Changed},
        {"subject's case", "UPDATE citas_series SET subject = 'Standup'", WriteResult::Changed},
        {"text NULL to ''", "UPDATE citas_series SET texto = ''", WriteResult::Changed},
        {"an exception", "UPDATE citas_series SET exdates = '" + (first + 2).toKey() + "'",
         WriteResult::Changed},
        {"first day", "UPDATE citas_series SET dfirst = " + day(1), WriteResult::Changed},
        {"deleted", "DELETE FROM citas_series", WriteResult::Gone},
    };
    for (const Case& c : cases) {
        for (const bool lDelete : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (lDelete ? ", delete" : ", save"));
            ASSERT_TRUE(admin->Execute("DELETE FROM citas"));
            ASSERT_TRUE(admin->Execute("DELETE FROM citas_series"));
            ASSERT_TRUE(admin->Execute("DELETE FROM citas_series_rows"));
            const Series asRead = makeSeries();
            ASSERT_TRUE(admin->Execute(c.sql));
            const std::string before = everything();
            std::optional<Series> now;
            ASSERT_TRUE(ReadSeries(*admin, asRead.nId, now));
            SeriesResult result;
            if (lDelete) {
                result = DeleteSeries(*admin, asRead);
            } else {
                Series mine = asRead;
                mine.cSubject = "mine";
                mine.nStart = 800;
                result = RewriteSeries(*admin, asRead, mine, Date::today(), Date::today());
            }
            EXPECT_EQ(result.kind, c.kind);
            EXPECT_EQ(everything(), before);
            if (c.kind == WriteResult::Changed) {
                ASSERT_TRUE(result.now && now);
                EXPECT_TRUE(SameSeries(*result.now, *now));
                EXPECT_FALSE(DescribeSeriesChanges(asRead, *result.now).empty());
            }
        }
    }
    EXPECT_TRUE(errors.empty());
}

// Rows of the series that someone changed or deleted in citas: a save of the series keeps
// them as they are, out of the series (their days left out of it), and remakes the others;
// a delete of the series keeps the changed ones as loose rows.
TEST_F(SeriesConflict, RowsChangedInCitasAreKeptApartNotReplaced) {
    const Series asRead = makeSeries();
    // By hand in citas, past the program: a row changed (its text alone, NULL to ''), one
    // moved to another day, one deleted.
    ASSERT_TRUE(admin->Execute("UPDATE citas SET texto = '' WHERE dstart = " + day(1)));
    ASSERT_TRUE(
        admin->Execute("UPDATE citas SET dstart = " + day(9) + " WHERE dstart = " + day(2)));
    ASSERT_TRUE(admin->Execute("DELETE FROM citas WHERE dstart = " + day(3)));
    Series mine = asRead;
    mine.cSubject = "renamed";
    const SeriesResult saved = RewriteSeries(*admin, asRead, mine, Date::today(), Date::today());
    ASSERT_EQ(saved.kind, WriteResult::Done);
    ASSERT_EQ(saved.aKept.size(), 2u);
    EXPECT_EQ(saved.aKept[0].day, first + 1);
    EXPECT_EQ(saved.aKept[1].day, first + 9);
    EXPECT_EQ(saved.aGone, std::vector<Date>{first + 3});
    // Kept as they were, loose; no row made again on their days.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas WHERE dstart = " + day(1) +
                    " AND subject = 'standup' AND texto = ''"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas WHERE dstart = " + day(9) +
                    " AND subject = 'standup'"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas WHERE dstart IN (" + day(1) + ", " + day(2) +
                    ", " + day(3) + ")"),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas_series_rows r JOIN citas c ON c.idx = "
                    "r.idx WHERE c.subject = 'standup'"),
              0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas WHERE subject = 'renamed'"), 3);
    std::optional<Series> now;
    ASSERT_TRUE(ReadSeries(*admin, asRead.nId, now));
    ASSERT_TRUE(now);
    EXPECT_EQ(now->aExdates, (std::vector<Date>{first + 1, first + 2, first + 3}));
    EXPECT_EQ(now->cSubject, "renamed");

    // One more changed by hand; the whole series deleted: that row stays, loose.
    ASSERT_TRUE(admin->Execute("UPDATE citas SET start = 1000 WHERE dstart = " + day(4)));
    const SeriesResult deleted = DeleteSeries(*admin, *now);
    ASSERT_EQ(deleted.kind, WriteResult::Done);
    ASSERT_EQ(deleted.aKept.size(), 1u);
    EXPECT_EQ(deleted.aKept[0].day, first + 4);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas_series"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas_series_rows"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas"), 3);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas WHERE dstart = " + day(4) +
                    " AND start = 1000 AND subject = 'renamed'"),
              1);
    EXPECT_TRUE(errors.empty());
}

// Through the dialog: the whole series opened, someone else renames it before OK. The
// user is told what they changed, nothing is written, and the dialog comes back with what
// was typed; OK then writes it over theirs.
TEST_F(SeriesConflict, DialogTellsAChangeMeanwhileAndKeepsWhatWasTyped) {
    const Series asRead = makeSeries();
    startProgram();
    mirel()->SetDayView(first);
    settle();
    QString told;
    {
        ModalScript script;
        script.menu("Modify appointment")
            .choose("The whole series")
            .then([&](QWidget* dlg) {
                dlg->findChild<QLineEdit*>()->setText("mine");
                dlg->findChild<QLineEdit*>()->textEdited("mine");
                // As another copy of the program saves it.
                Series theirs = asRead;
                theirs.cSubject = "theirs";
                ASSERT_EQ(RewriteSeries(*admin, asRead, theirs, Date::today(), Date::today()).kind,
                          WriteResult::Done);
                for (QPushButton* b : dlg->findChildren<QPushButton*>())
                    if (b->text() == "OK") b->click();
            })
            .info(&told)
            .then([&](QWidget* dlg) {
                EXPECT_EQ(dlg->findChild<QLineEdit*>()->text(), "mine");
                EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas WHERE subject = 'mine'"), 0);
                for (QPushButton* b : dlg->findChildren<QPushButton*>())
                    if (b->text() == "OK") b->click();
            });
        rightClickItem(first, 900);
    }
    EXPECT_TRUE(
        told.startsWith("The series could not be saved: someone else changed it "
                        "meanwhile; nothing was written"))
        << told.toStdString();
    EXPECT_TRUE(told.contains("Subject: \"standup\" -> \"theirs\"")) << told.toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas WHERE subject = 'mine'"), 6);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM citas_series WHERE subject = 'mine'"), 1);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
