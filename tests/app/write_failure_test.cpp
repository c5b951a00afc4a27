// Writes that the server refuses or never answers, and texts too long for their
// column: the user is told, what they typed is kept, the view shows the table,
// and the program goes on.
#include <QMenu>
#include <chrono>
#include <thread>

#include "db/binding/fault_injection.h"
#include "db/query.h"
#include "modal_script.h"
#include "shell_e2e.h"

using namespace brovan;

namespace {

const char* const kRefusal = "refused for the test";

// Makes the server refuse every `event` (INSERT, UPDATE or DELETE) on citas.
class Refusal {
public:
    Refusal(TBrovanSrv& admin, const std::string& event) : admin_(admin) {
        drop();
        EXPECT_TRUE(admin_.Execute("CREATE TRIGGER citas_refuse BEFORE " + event +
                                   " ON citas FOR EACH ROW SIGNAL SQLSTATE '45000' SET "
                                   "MESSAGE_TEXT = '" +
                                   kRefusal + "'"));
    }
    ~Refusal() { drop(); }
    Refusal(const Refusal&) = delete;
    Refusal& operator=(const Refusal&) = delete;
    void drop() { EXPECT_TRUE(admin_.Execute("DROP TRIGGER IF EXISTS citas_refuse")); }

private:
    TBrovanSrv& admin_;
};

class WriteFailure : public ShellE2E {
protected:
    // What the user is told starts with the server's reason (a bound statement's text,
    // without its values, may follow).
    static void expectTold(const QString& shown, const std::string& what) {
        EXPECT_EQ(shown.toStdString().rfind(what + kRefusal, 0), 0u) << shown.toStdString();
    }
    void SetUp() override {
        ShellE2E::SetUp();
        if (admin) {
            ASSERT_TRUE(admin->Execute("DROP TRIGGER IF EXISTS citas_refuse"));
        }
    }

    // Every row of these tests lies in the range the day view shows.
    void expectViewShowsTheTable() {
        std::vector<int> keys;
        for (const Row& r : rows()) keys.push_back(r.idx);
        EXPECT_EQ(loadedKeys(), keys);
    }
    // Nothing reached the process-wide handler, which would end the program.
    void expectStillRunning() {
        EXPECT_TRUE(errors.empty()) << errorRecordText(errors.front());
        EXPECT_TRUE(program->oWnd->isVisible());
    }
    // The server drops the program's connection, as after a restart or a long idle time.
    void killProgramsConnection() {
        settle();  // the worker's connection is asked here while no job is under way
        auto q = program->DataServer()->Query("SELECT CONNECTION_ID() AS id");
        ASSERT_TRUE(q && !q->Eof());
        const std::string id = std::to_string((*q)["id"].toInt());
        q->End();
        ASSERT_TRUE(admin->Execute("KILL CONNECTION " + id));
        // KILL returns before the server has closed the connection.
        for (int i = 0; i < 100; ++i) {
            auto left = admin->Query(
                "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE ID = " + id);
            const bool gone = left && !left->Eof() && (*left)["n"].toInt() == 0;
            if (left) left->End();
            if (gone) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
};

TEST_F(WriteFailure, RefusedNewAppointmentIsToldKeptAndSavedOnRetry) {
    startProgram();
    const Date day = someDay();
    mirel()->SetDayView(day);
    Refusal refusal(*admin, "INSERT");
    QString shown;
    {
        ModalScript script;
        script.menu("New appointment")
            .dialog("Dentist", "bring the card\nsecond line", "OK")
            .info(&shown)
            .dialogShows("Dentist", "bring the card\nsecond line", "OK", [&](TDialog*) {
                EXPECT_TRUE(rows().empty());
                expectViewShowsTheTable();
                refusal.drop();
            });
        dragAndRightClick(day, 900, 900);
    }
    expectTold(shown, "The appointment could not be saved: ");
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].subject, "Dentist");
    EXPECT_EQ(stored[0].texto, "bring the card\nsecond line");
    expectViewShowsTheTable();
    expectStillRunning();
    const QString log = errorLog();
    EXPECT_TRUE(log.contains("Error MYSQL/1644  ")) << log.toStdString();
    EXPECT_TRUE(log.contains(kRefusal));
}

TEST_F(WriteFailure, RefusedModifyIsToldAndLeavesTheRowAsItWas) {
    const Date day = someDay();
    const int idx = insertRow(day, 1000, 1100, "old subject", "old text");
    startProgram();
    mirel()->SetDayView(day);
    Refusal refusal(*admin, "UPDATE");
    QString shown;
    {
        ModalScript script;
        script.menu("Modify appointment")
            .dialog("new subject", "new text", "OK")
            .info(&shown)
            .dialogShows("new subject", "new text", "CANCEL");
        rightClickItem(day, 1000);
    }
    expectTold(shown, "The appointment could not be saved: ");
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].idx, idx);
    EXPECT_EQ(stored[0].subject, "old subject");
    EXPECT_EQ(stored[0].texto, "old text");
    expectViewShowsTheTable();
    ASSERT_EQ(mirel()->hCalInfo.size(), 1u);
    EXPECT_EQ(trimmed(mirel()->hCalInfo.begin()->second->cSubject), "old subject");
    expectStillRunning();
}

TEST_F(WriteFailure, RefusedDeleteIsToldAndTheItemComesBack) {
    const Date day = someDay();
    const int idx = insertRow(day, 1400, 1500, "stays");
    startProgram();
    mirel()->SetDayView(day);
    Refusal refusal(*admin, "DELETE");
    QString shown;
    {
        ModalScript script;
        script.menu("Delete appointment").answer(true).info(&shown);
        rightClickItem(day, 1400);
    }
    expectTold(shown, "The appointment could not be deleted: ");
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(loadedKeys(), std::vector<int>{idx});
    expectStillRunning();
}

TEST_F(WriteFailure, RefusedMoveIsToldAndTheAppointmentStaysWhereItWas) {
    const Date day = someDay();
    const int idx = insertRow(day, 1000, 1100, "stays", "its text");
    startProgram();
    mirel()->SetDayView(day);
    Refusal refusal(*admin, "UPDATE");
    QString shown;
    {
        ModalScript script;
        script.info(&shown);
        TMirel* v = mirel()->oView;
        QTest::mousePress(window(), Qt::LeftButton, {}, cellAt(v, day, 1000));
        QTest::mouseMove(window(), cellAt(v, day, 1500));
        QTest::mouseRelease(window(), Qt::LeftButton, {}, cellAt(v, day, 1500));
    }
    expectTold(shown, "The appointment could not be moved: ");
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].start, 1000);
    EXPECT_EQ(stored[0].endi, 1100);
    EXPECT_EQ(loadedKeys(), std::vector<int>{idx});
    const TCalInfoRef item = mirel()->hCalInfo.begin()->second;
    EXPECT_EQ(item->nStart, 1000);
    EXPECT_EQ(item->nTop(), mirel()->oView->GetCoorFromTime(1000, day)[0]);
    expectStillRunning();
}

// The server gone (the connection dropped, no new one taken): a drag is told in one
// message, the week keeps the appointments last read, marked as not current in every
// view, and they are read again once the server answers.
TEST_F(WriteFailure, ServerGoneKeepsTheLastAppointmentsUntilItAnswers) {
    const Date day = someDay();
    const int idx = insertRow(day, 1000, 1100, "kept");
    startProgram();
    mirel()->SetWeekView(day);
    ASSERT_EQ(loadedKeys(), std::vector<int>{idx});
    settle();
    const unsigned port = static_cast<unsigned>(program->DataServer()->nPort);
    killProgramsConnection();
    program->DataServer()->nPort = 1;  // nothing listens there: every reconnect is refused
    QString shown;
    {
        ModalScript script;
        script.info(&shown);  // one message, not one per statement
        TMirel* v = mirel()->oView;
        QTest::mousePress(window(), Qt::LeftButton, {}, cellAt(v, day, 1000));
        QTest::mouseMove(window(), cellAt(v, day, 1500));
        QTest::mouseRelease(window(), Qt::LeftButton, {}, cellAt(v, day, 1500));
        mirel()->GoNext();  // another week: nothing more told
        mirel()->GoPrev();
        EXPECT_FALSE(program->RetryLoad());
    }
    EXPECT_TRUE(shown.startsWith("The appointment could not be moved: ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("not current")) << shown.toStdString();
    EXPECT_EQ(loadedKeys(), std::vector<int>{idx});
    EXPECT_EQ(mirel()->hCalInfo.begin()->second->nStart, 1000);  // back where it was
    // The notice over the title, in its colours.
    const QImage img = mirel()->oWindow()->Snapshot();
    int marked = 0;
    for (int x = img.width() - 60; x < img.width() - 8; ++x)
        marked += img.pixel(x, 8) == qRgb(255, 236, 200);
    EXPECT_GT(marked, 30);

    program->DataServer()->nPort = static_cast<int>(port);
    EXPECT_TRUE(program->RetryLoad());
    EXPECT_TRUE(mirel()->cNotice.empty());
    EXPECT_EQ(loadedKeys(), std::vector<int>{idx});
    EXPECT_EQ(rows()[0].start, 1000);
    expectStillRunning();
}

// The server dropped the connection before the write (a restart, a KILL, a long idle
// time): nothing of the write had reached it, so it goes out on a new connection and
// takes effect, with no message and the dialog not shown again.
TEST_F(WriteFailure, WriteOnADroppedConnectionTakesEffect) {
    enum class Action { New, Modify, Delete };
    enum class Drop { Kill, IdleTimeout };
    startProgram();
    const Date day = someDay();
    for (const Drop drop : {Drop::Kill, Drop::IdleTimeout}) {
        for (const Action action : {Action::New, Action::Modify, Action::Delete}) {
            SCOPED_TRACE("drop " + std::to_string(static_cast<int>(drop)) + ", action " +
                         std::to_string(static_cast<int>(action)));
            ASSERT_TRUE(admin->Execute("DELETE FROM citas"));
            if (action != Action::New) insertRow(day, 1000, 1100, "before", "before text");
            mirel()->SetDayView(day);
            if (drop == Drop::Kill) {
                killProgramsConnection();
            } else {
                settle();
                ASSERT_TRUE(program->DataServer()->Execute("SET SESSION wait_timeout = 1"));
                std::this_thread::sleep_for(std::chrono::milliseconds(2500));
            }
            QString shown;
            {
                ModalScript script;
                if (action == Action::Delete) {
                    script.menu("Delete appointment").answer(true).optionally().info(&shown);
                } else {
                    script.menu(action == Action::New ? "New appointment" : "Modify appointment")
                        .dialog("typed", "typed text", "OK")
                        .optionally()
                        .info(&shown)
                        .dialogShows("typed", "typed text", "CANCEL");
                }
                if (action == Action::New) {
                    dragAndRightClick(day, 1300, 1300);
                } else {
                    rightClickItem(day, 1000);
                }
            }
            EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
            const auto stored = rows();
            if (action == Action::Delete) {
                EXPECT_TRUE(stored.empty());
            } else {
                ASSERT_EQ(stored.size(), 1u);
                EXPECT_EQ(stored[0].subject, "typed");
                EXPECT_EQ(stored[0].texto, "typed text");
            }
            expectViewShowsTheTable();
            expectStillRunning();
        }
    }
}

// The connection lost at each call of a save from the dialog in turn (the library's fault
// seam), whether the call reached the server or only its answer was lost. A row that was
// saved is never told as not saved, which would have the user save it again (a second
// appointment); one that was not saved is told, with what was typed given back; one whose
// fate the program cannot know is told as that.
TEST_F(WriteFailure, ASaveLosingItsConnectionIsToldAsWhatItDid) {
    if (!brovan::fault::available()) GTEST_SKIP() << "the library is built without the seam";
    enum class Action { New, Modify };
    using brovan::fault::Fate;
    startProgram();
    const Date day = someDay();
    for (const Action action : {Action::New, Action::Modify}) {
        for (const Fate fate : {Fate::NotSent, Fate::AnswerLost}) {
            for (unsigned long n = 1; n < 100; ++n) {
                SCOPED_TRACE(std::string(action == Action::New ? "new" : "modify") +
                             (fate == Fate::NotSent ? ", not sent" : ", answer lost") + ", call " +
                             std::to_string(n));
                ASSERT_TRUE(admin->Execute("DELETE FROM citas"));
                if (action == Action::Modify) insertRow(day, 1000, 1100, "before");
                mirel()->SetDayView(day);
                settle();
                // Every run from the same start: a new connection, nothing prepared on it.
                program->DataServer()->ReConnect();
                std::vector<QString> told;
                int dialogsBack = 0;
                {
                    ModalScript script;
                    script.menu(action == Action::New ? "New appointment" : "Modify appointment")
                        .then([&](QWidget* dlg) {
                            dlg->findChild<QLineEdit*>()->setText("saved once");
                            dlg->findChild<QLineEdit*>()->textEdited("saved once");
                            brovan::fault::failCall(n, fate);
                            for (QPushButton* b : dlg->findChildren<QPushButton*>())
                                if (b->text() == "OK") b->click();
                        })
                        .optionally();
                    for (int i = 0; i < 4; ++i) {
                        script.then([&](QWidget* w) {
                            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                                told.push_back(box->text());
                                box->button(QMessageBox::Ok)->click();
                            } else if (auto* dlg = dynamic_cast<TDialog*>(w)) {
                                ++dialogsBack;
                                EXPECT_EQ(dlg->findChild<QLineEdit*>()->text(), "saved once");
                                for (QPushButton* b : dlg->findChildren<QPushButton*>())
                                    if (b->text() == "CANCEL") b->click();
                            } else {
                                w->close();
                            }
                        });
                    }
                    if (action == Action::New)
                        dragAndRightClick(day, 900, 900);
                    else
                        rightClickItem(day, 1000);
                    settle();  // the repeat marks after the reload
                }
                const brovan::fault::Tally tally = brovan::fault::tally();
                const bool fired = tally.fired;
                brovan::fault::disarm();
                const auto stored = rows();
                ASSERT_LE(stored.size(), 1u);
                const bool saved = !stored.empty() && stored[0].subject == "saved once";
                bool toldFailed = false, toldMaybe = false;
                for (const QString& t : told) {
                    toldFailed |= t.startsWith("The appointment could not be saved");
                    toldMaybe |= t.startsWith("The appointment may have been saved");
                }
                if (std::getenv("FAULT_LOOP_VERBOSE")) {
                    std::printf("  run %lu (%s): %s, told %s\n", n,
                                fired ? brovan::fault::callName(tally.call) : "none",
                                saved ? "saved" : "not saved",
                                told.empty() ? "nothing" : told.front().toStdString().c_str());
                }
                if (saved) {
                    EXPECT_FALSE(toldFailed) << told.front().toStdString();
                } else {
                    EXPECT_TRUE(toldFailed || toldMaybe);
                    EXPECT_EQ(dialogsBack, 1);
                }
                if (!fired) {
                    EXPECT_TRUE(saved);
                    EXPECT_TRUE(told.empty());
                    break;
                }
            }
        }
    }
    expectStillRunning();
}

// subject VARCHAR(100) counts characters, texto TEXT 65,535 bytes.
TEST_F(WriteFailure, TextOverTheColumnIsRefusedBeforeSavingAndKept) {
    startProgram();
    const Date day = someDay();
    mirel()->SetDayView(day);
    const QChar eAcute(0x00e9);  // two bytes in UTF-8
    const QString tooLong(32768, eAcute);
    const QString fits = QString(32767, eAcute) + "x";
    takeStatements();
    QString shown;
    {
        ModalScript script;
        script.menu("New appointment")
            .dialog("long", tooLong, "OK")
            .info(&shown)
            .dialogShows("long", tooLong, "OK", [&](TDialog* dlg) {
                for (const std::string& s : takeStatements()) {
                    EXPECT_EQ(s.rfind("INSERT", 0), std::string::npos) << "sent anyway";
                }
                dlg->findChild<QPlainTextEdit*>()->setPlainText(fits);
            });
        dragAndRightClick(day, 900, 900);
    }
    EXPECT_EQ(shown.toStdString(),
              "The text is too long to be saved: 65536 bytes, at most 65535 fit (letters beyond "
              "plain English take two to four bytes each).");
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].texto, fits.toStdString());
    expectStillRunning();
}

}  // namespace
