// The real shell on the offscreen platform against the private test server.
#include <QTest>
#include <QWheelEvent>
#include <algorithm>

#include "calendar/views/day_view.h"
#include "calendar/views/month_view.h"
#include "calendar/views/week_view.h"
#include "db/query.h"
#include "modal_script.h"
#include "shell_e2e.h"

using namespace brovan;

namespace {

TEST_F(ShellE2E, StartUpLoadsTheMonthOfToday) {
    const Date today = Date::today();
    const int inMonth = insertRow(today, 900, 1000, "today at nine");
    const int farAway = insertRow(today + 200, 900, 1000, "far away");
    startProgram();
    ASSERT_TRUE(errors.empty());
    TMirel* v = mirel()->oView;
    EXPECT_TRUE(v->IsKindOf("TMONTHVIEW"));
    EXPECT_LE(v->dStart, today);
    EXPECT_GE(v->dEnd, today);
    EXPECT_EQ(loadedKeys(), std::vector<int>{inMonth});
    EXPECT_NE(inMonth, farAway);
    EXPECT_EQ(program->oDtPick->GetDate(), today);
    // Both panels fill the client area; the right one takes what the left leaves.
    EXPECT_EQ(program->oPanelExplorer->nWidth(), 280);
    EXPECT_EQ(program->oPanelMirel->nWidth(), program->oWnd->nWidth() - 280);
    EXPECT_EQ(program->oPanelMirel->nHeight(), program->oWnd->nHeight());
    EXPECT_EQ(program->oPanelExplorer->nHeight(), program->oWnd->nHeight());

    // Any later size: the left panel keeps its width, the right one takes the rest.
    program->SetSize(0, 1000, 700);
    EXPECT_EQ(program->oPanelExplorer->geometry(), QRect(0, 0, 280, 700));
    EXPECT_EQ(program->oPanelMirel->geometry(), QRect(281, 0, 720, 700));
    program->SetSize(0, std::nullopt, std::nullopt);  // the call without sizes
    EXPECT_EQ(program->oPanelMirel->geometry(), QRect(281, 0, 720, 700));
    EXPECT_EQ(mirel()->oWindow()->size(), QSize(720, 700));  // the control follows its panel
}

TEST_F(ShellE2E, NewAppointmentFromADraggedRangeShowsInEveryView) {
    startProgram();
    const Date day = someDay();
    mirel()->SetDayView(day);
    takeStatements();
    QStringList offered, labels;
    {
        ModalScript script;
        script.menu("New appointment", &offered).dialog("Team meeting", "Room 2", "OK", &labels);
        dragAndRightClick(day, 900, 930);
    }
    EXPECT_EQ(offered, (QStringList{"New appointment", "Today", "Hide explorer panel"}));
    EXPECT_TRUE(labels.contains(QString::fromStdString("Day: " + day.toText())));
    EXPECT_TRUE(labels.contains("start:  9:00 am") && labels.contains("end: 10:00 am"))
        << labels.join("|").toStdString();
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].dstart, day.toSql());
    EXPECT_EQ(stored[0].start, 900);
    EXPECT_EQ(stored[0].endi, 1000);
    EXPECT_EQ(stored[0].subject, "Team meeting");
    EXPECT_EQ(stored[0].texto, "Room 2");
    const int idx = stored[0].idx;
    EXPECT_TRUE(shows(mirel()->oDayView, idx));

    mirel()->SetWeekView(day);
    EXPECT_TRUE(shows(mirel()->oWeekView, idx));
    mirel()->oMonthView->SetDate(day);
    mirel()->SetMonthView();
    EXPECT_TRUE(shows(mirel()->oMonthView, idx));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShellE2E, CancelEscapeAndAMenuLeftAloneSaveNothing) {
    startProgram();
    const Date day = someDay();
    mirel()->SetDayView(day);
    for (const QString& button : {QString("CANCEL"), QString()}) {
        ModalScript script;
        script.menu("New appointment").dialog("not saved", "nothing", button);
        dragAndRightClick(day, 1000, 1000);
    }
    {
        ModalScript script;
        script.menu("");
        dragAndRightClick(day, 1100, 1100);
    }
    EXPECT_TRUE(rows().empty());
    for (const std::string& s : takeStatements()) {
        EXPECT_EQ(s.rfind("INSERT", 0), std::string::npos) << s;
    }
}

TEST_F(ShellE2E, ModifyWritesSubjectAndTextAndKeepsDayAndTimes) {
    const Date day = someDay();
    const int idx = insertRow(day, 1000, 1130, "old subject", "old text");
    startProgram();
    mirel()->SetDayView(day);
    ASSERT_EQ(loadedKeys(), std::vector<int>{idx});
    QStringList offered, labels;
    {
        ModalScript script;
        script.menu("Modify appointment", &offered)
            .dialog("new subject", "new\ntext", "OK", &labels);
        rightClickItem(day, 1030);
    }
    EXPECT_EQ(offered, (QStringList{"Modify appointment", "Delete appointment", "Today",
                                    "Hide explorer panel"}));
    EXPECT_TRUE(labels.contains("start: 10:00 am") && labels.contains("end: 11:30 am"))
        << labels.join("|").toStdString();
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].idx, idx);
    EXPECT_EQ(stored[0].dstart, day.toSql());
    EXPECT_EQ(stored[0].start, 1000);
    EXPECT_EQ(stored[0].endi, 1130);
    EXPECT_EQ(stored[0].subject, "new subject");
    EXPECT_EQ(stored[0].texto, "new\ntext");
    ASSERT_EQ(mirel()->hCalInfo.size(), 1u);
    EXPECT_EQ(trimmed(mirel()->hCalInfo.begin()->second->cSubject), "new subject");
}

TEST_F(ShellE2E, DeleteAsksFirstThenSendsOneDelete) {
    const Date day = someDay();
    const int idx = insertRow(day, 1400, 1500, "to delete");
    startProgram();
    mirel()->SetDayView(day);
    {
        ModalScript script;
        script.menu("Delete appointment").answer(false);
        rightClickItem(day, 1400);
    }
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(loadedKeys(), std::vector<int>{idx});
    takeStatements();
    {
        ModalScript script;
        script.menu("Delete appointment").answer(true);
        rightClickItem(day, 1400);
    }
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(loadedKeys().empty());
    // One DELETE of the row as read (what Undo puts back).
    const auto sent = takeStatements();
    ASSERT_EQ(sent.size(), 1u);
    // Bound: the key is a value, not part of the text.
    EXPECT_EQ(sent[0].rfind("DELETE FROM citas WHERE idx = ? AND ", 0), 0u) << sent[0];
}

TEST_F(ShellE2E, TodayInTheWeekViewShowsTodaysWeek) {
    startProgram();
    // The Monday on or before today.
    const Date today = Date::today();
    const Date weekStart = today - (today.weekday() + 5) % 7;
    const int idx = insertRow(weekStart, 300, 400, "early in the week");
    const Date far = Date::today() + 70;
    mirel()->SetWeekView(far);
    ASSERT_TRUE(loadedKeys().empty());
    {
        ModalScript script;
        script.menu("Today");
        dragAndRightClick(mirel()->oWeekView->dStart, 300, 300);
    }
    TMirel* v = mirel()->oView;
    EXPECT_TRUE(v->IsKindOf("TWEEKVIEW"));
    EXPECT_EQ(v->dStart, weekStart);
    EXPECT_EQ(v->dEnd, weekStart + 6);
    EXPECT_EQ(loadedKeys(), std::vector<int>{idx});
    EXPECT_EQ(program->oDtPick->GetDate(), today);
}

TEST_F(ShellE2E, DatePickerAndLinksSwitchAndLoad) {
    const Date picked = Date::today() + 45;
    const int idx = insertRow(picked, 1200, 1300, "picked day");
    startProgram();
    ASSERT_TRUE(loadedKeys().empty() || picked.month() == Date::today().month());

    // The user picks a day: the month view moves there and loads it.
    program->oDtPick->setSelectedDate(TDatePicker::toQDate(picked));
    EXPECT_TRUE(mirel()->oView->IsKindOf("TMONTHVIEW"));
    EXPECT_EQ(loadedKeys(), std::vector<int>{idx});
    EXPECT_EQ(program->dDateStart, picked);

    link("Daily")->Click();
    EXPECT_TRUE(mirel()->oView->IsKindOf("TDAYVIEW"));
    EXPECT_EQ(mirel()->oView->dStart, picked);
    EXPECT_EQ(loadedKeys(), std::vector<int>{idx});
    link("Weekly")->Click();
    EXPECT_TRUE(mirel()->oView->IsKindOf("TWEEKVIEW"));
    EXPECT_EQ(loadedKeys(), std::vector<int>{idx});
    link("Monthly")->Click();
    EXPECT_TRUE(mirel()->oView->IsKindOf("TMONTHVIEW"));
    EXPECT_EQ(loadedKeys(), std::vector<int>{idx});
    // Setting the picker from the program never switched views by itself.
    EXPECT_EQ(program->oDtPick->GetDate(), picked);
}

// Weeks from Monday: the week shown holds the picked day, Sunday included, and
// the picker stays on it; a week step moves both by seven days.
TEST_F(ShellE2E, TheWeekShownHoldsThePickedDay) {
    startProgram();
    for (const Date picked : {Date::fromYmd(2012, 9, 5), Date::fromYmd(2012, 9, 9)}) {
        link("Daily")->Click();
        program->oDtPick->setSelectedDate(TDatePicker::toQDate(picked));  // the user's pick
        ASSERT_TRUE(mirel()->oView->IsKindOf("TDAYVIEW"));
        EXPECT_EQ(mirel()->oView->dStart, picked);
        link("Weekly")->Click();
        EXPECT_EQ(program->oDtPick->GetDate(), picked);
        EXPECT_EQ(mirel()->oView->dStart, Date::fromYmd(2012, 9, 3));
        EXPECT_EQ(mirel()->oView->dEnd, Date::fromYmd(2012, 9, 9));
        mirel()->oWeekView->GoNext();
        EXPECT_EQ(program->oDtPick->GetDate(), picked + 7);
        EXPECT_EQ(mirel()->oView->dStart, Date::fromYmd(2012, 9, 10));
        link("Daily")->Click();
        EXPECT_EQ(mirel()->oView->dStart, picked + 7);
    }
}

// The last slot of the day ends at midnight, shown as 12:00 am; after a week
// step the old range is gone and a right click offers only "Today".
TEST_F(ShellE2E, MidnightEndsTheDayAndAStepLeavesNoRangeToOffer) {
    startProgram();
    const Date day = someDay();
    mirel()->SetWeekView(day);
    TMirel* v = mirel()->oView;
    v->VScrollSetPos(std::max(0, v->nVirtualHeight - v->nHeight()));
    QStringList offered, labels;
    {
        ModalScript script;
        script.menu("New appointment", &offered)
            .dialog(std::nullopt, std::nullopt, "CANCEL", &labels);
        dragAndRightClick(day, 2330, 2330);
    }
    EXPECT_EQ(offered, (QStringList{"New appointment", "Today", "Hide explorer panel"}));
    EXPECT_TRUE(labels.contains("start: 11:30 pm") && labels.contains("end: 12:00 am"))
        << labels.join("|").toStdString();
    mirel()->oWeekView->GoNext();
    QStringList after;
    {
        ModalScript script;
        script.menu("", &after);
        QTest::mouseClick(window(), Qt::RightButton, {}, cellAt(mirel()->oView, day + 7, 2330));
    }
    EXPECT_EQ(after, (QStringList{"Today", "Hide explorer panel"}));
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShellE2E, WheelOverTheExplorerShowsOkEachTime) {
    startProgram();
    int boxes = 0;
    ScopedModalHook hook([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Information");
        EXPECT_EQ(box->text(), "ok");
        ++boxes;
        box->accept();
    });
    for (int i = 0; i < 2; ++i) {
        QWheelEvent wheel(QPointF(100, 500), QPointF(100, 500), {}, QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(program->oExBar, &wheel);
    }
    EXPECT_EQ(boxes, 2);
}

TEST_F(ShellE2E, SelectorFollowsTheCurrentView) {
    startProgram();
    TSelex* selex = program->oSelex;
    EXPECT_EQ(selex->OptionText(selex->nOption()), "30");
    link("Daily")->Click();
    selex->SetOption(6);  // "60"
    EXPECT_EQ(mirel()->oDayView->nInterval, 60);
    EXPECT_EQ(mirel()->oWeekView->nInterval, 30);
    link("Weekly")->Click();
    EXPECT_EQ(selex->OptionText(selex->nOption()), "30");
    link("Daily")->Click();
    EXPECT_EQ(selex->OptionText(selex->nOption()), "60");
    link("Monthly")->Click();
    selex->SetOption(1);
    EXPECT_TRUE(mirel()->oView->IsKindOf("TMONTHVIEW"));
    EXPECT_EQ(mirel()->oDayView->nInterval, 60);
    EXPECT_EQ(mirel()->oWeekView->nInterval, 30);
}

TEST_F(ShellE2E, TextsAreStoredAndReadBackByteForByte) {
    struct Case {
        QString subject;
        std::optional<QString> text;  // nothing: the text box is never touched
        std::optional<std::string> storedSubject;
        std::string storedText;
    };
    const QString hundred = QString(99, QChar('x')) + QChar(0x00e9);
    const std::vector<Case> cases{
        {"O'Brien's \\ ; DROP TABLE citas; --", "it's a \\n backslash\\;\nsecond line",
         "O'Brien's \\ ; DROP TABLE citas; --", "it's a \\n backslash\\;\nsecond line"},
        {QString::fromUtf8("Año nuevo – ñandú ü 東京"), QString::fromUtf8("Zürich\n\nÉvora"),
         "Año nuevo – ñandú ü 東京", "Zürich\n\nÉvora"},
        {hundred, QString("plain"), hundred.toStdString(), "plain"},
        {"   ", std::nullopt, std::nullopt, ""},  // blank subject: NULL; untouched text: ''
    };
    startProgram();
    const Date day = someDay();
    mirel()->SetDayView(day);
    mirel()->oView->VScrollSetPos(0);  // the view opens at 8:00; these start at 2:00
    int hour = 200;
    for (const Case& c : cases) {
        ASSERT_TRUE(admin->Execute("DELETE FROM citas"));
        {
            ModalScript script;
            script.menu("New appointment").dialog(c.subject, c.text, "OK");
            dragAndRightClick(day, hour, hour);
        }
        const auto stored = rows();
        ASSERT_EQ(stored.size(), 1u) << c.subject.toStdString();
        EXPECT_EQ(stored[0].subject, c.storedSubject);
        EXPECT_EQ(stored[0].texto, c.storedText);
        ASSERT_EQ(mirel()->hCalInfo.size(), 1u);
        const TCalInfoRef item = mirel()->hCalInfo.begin()->second;
        EXPECT_EQ(trimmed(item->cSubject), c.storedSubject.value_or(""));
        EXPECT_EQ(item->cText, c.storedText);
        hour += 100;
    }
    EXPECT_TRUE(errors.empty()) << errorRecordText(errors.front());
}

// Every appointment of the shown days is loaded, whatever the view's hours.
TEST_F(ShellE2E, LoadedRangeTakesWholeDays) {
    const Date first = Date::fromYmd(2012, 9, 6);
    const Date mid = first + 1;
    const Date last = first + 2;
    struct Case {
        Date day;
        int start;
        bool loaded;
    };
    const std::vector<Case> cases{
        {first - 1, 2330, false}, {first, 0, true},   {first, 159, true}, {first, 200, true},
        {first, 2300, true},      {mid, 0, true},     {mid, 2359, true},  {last, 0, true},
        {last, 1900, true},       {last, 1901, true}, {last, 2359, true}, {last + 1, 0, false},
    };
    std::vector<int> expected;
    for (const Case& c : cases) {
        const int idx = insertRow(c.day, c.start, c.start + 30, "b");
        if (c.loaded) expected.push_back(idx);
    }
    startProgram();
    program->AddDates(first, last, 2, 19);
    EXPECT_EQ(loadedKeys(), expected);

    // One day, as the day view asks: 0:00 and 23:00 lie outside 2 to 19 and are loaded too.
    program->AddDates(first, first, 2, 19);
    EXPECT_EQ(loadedKeys(), (std::vector<int>{expected[0], expected[1], expected[2], expected[3]}));
    program->AddDates(first, std::nullopt, 0, 24);
    EXPECT_TRUE(loadedKeys().empty());
    EXPECT_TRUE(errors.empty());
}

// The day view of 2 to 19 shows rows at 0:00 and 23:00 in its edge rows, counted by the
// day's name; one made in its last row (19:20 with 20-minute slots) shows once saved.
TEST_F(ShellE2E, DayViewShowsAndReachesRowsOutsideItsHours) {
    const Date day = someDay();
    const int early = insertRow(day, 30, 100, "early");
    const int late = insertRow(day, 2300, 2330, "late");
    startProgram();
    ASSERT_NE(early, late);
    mirel()->SetDayView(day);
    TMirel* v = mirel()->oView;
    ASSERT_TRUE(v->IsKindOf("TDAYVIEW"));
    EXPECT_EQ(v->OutsideHours(day), std::make_pair(1, 1));
    EXPECT_EQ(v->OutsideText(day), "+1 earlier, +1 later");
    for (const auto& [id, item] : mirel()->hCalInfo) {
        EXPECT_TRUE(item->nIdx == early || item->nIdx == late);
        // Inside the grid, where a click reaches it.
        const double gridTop = v->nTopMargin - v->nVirtualTop;
        EXPECT_GE(item->nTop(), gridTop);
        EXPECT_LE(item->nBottom(), gridTop + v->GridHeight() + 1);
    }
    // The late one in the last row, opened by a double click, as the user finds it.
    v->SetInterval(20);
    v->VScrollSetPos(std::max(0, v->nVirtualHeight - v->nHeight()));  // the grid's end
    window()->repaint();
    const TPoint lastRow = v->GetCoorFromTime(1940, day);
    {
        ModalScript script;
        script.dialogShows("late", "", "CANCEL");
        doubleClick(
            QPoint(int(lastRow[1] + v->ColumnWidth() - 20), int(lastRow[0] + v->nRowHeight / 2)));
    }
    // A new one at 19:20: the double click on the slot, OK; the view shows it.
    mirel()->UnSelectCalInfo();
    {
        ModalScript script;
        script.dialog("evening", std::nullopt, "OK");
        const TPoint p = v->GetCoorFromTime(1920, day);
        doubleClick(QPoint(int(p[1] + 20), int(p[0] + v->nRowHeight / 2)));
    }
    const auto stored = rows("start = 1920");
    ASSERT_EQ(stored.size(), 1u);
    const std::vector<int> keys = loadedKeys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), stored[0].idx), 1);
    EXPECT_TRUE(errors.empty());
}

// A failed load says so once and keeps the items last read, marked as not current;
// the program goes on and shows the table again once a load succeeds.
TEST_F(ShellE2E, FailedLoadIsToldOnceAndKeepsTheItemsLastRead) {
    const int idx = insertRow(Date::today(), 900, 1000, "kept");
    startProgram();
    ASSERT_TRUE(admin->Execute("RENAME TABLE citas TO citas_away"));
    QString shown;
    {
        ModalScript script;
        script.info(&shown);
        program->AddDates(Date::today(), Date::today(), 0, 24);
        program->AddDates(Date::today(), Date::today(), 0, 24);  // not told again
        EXPECT_FALSE(program->RetryLoad());
    }
    EXPECT_TRUE(shown.startsWith("The appointments could not be loaded: ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("citas")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("not current")) << shown.toStdString();
    EXPECT_EQ(loadedKeys(), std::vector<int>{idx});
    EXPECT_FALSE(mirel()->cNotice.empty());
    EXPECT_TRUE(errors.empty()) << "reached the handler that ends the program";
    EXPECT_TRUE(errorLog().contains("Error MYSQL/1146  ")) << errorLog().toStdString();

    ASSERT_TRUE(admin->Execute("RENAME TABLE citas_away TO citas"));
    const int added = insertRow(Date::today(), 1100, 1200, "added meanwhile");
    EXPECT_TRUE(program->RetryLoad());
    EXPECT_EQ(loadedKeys(), (std::vector<int>{idx, added}));
    EXPECT_TRUE(mirel()->cNotice.empty());
    EXPECT_FALSE(program->RetryLoad());  // nothing left to retry
}

TEST_F(ShellE2E, FailedConnectionAtStartReachesTheErrorHandler) {
    Settings wrong = server->settings();
    wrong.cPassword = "not-the-password";
    program = std::make_unique<SampleMirel>(wrong);
    QString shown;
    {
        ModalScript script;  // the first load has no connection to use
        script.info(&shown);
        program->Build();
    }
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().subsystem, "MYSQL");
    EXPECT_EQ(errors.front().subcode, kAccessDeniedError);  // access denied
    EXPECT_EQ(errorRecordText(errors.front()).find("not-the-password"), std::string::npos);
    EXPECT_TRUE(shown.startsWith(
        "The appointments could not be loaded: no connection to the database server. "))
        << shown.toStdString();
}

// The limits of the settings are those of the program's connection, also after a reconnect.
TEST_F(ShellE2E, TimeoutSettingsReachTheConnection) {
    Settings s = server->settings();
    s.nConnectTimeout = 3;
    s.nReadTimeout = 0;
    s.nWriteTimeout = 7;
    program = std::make_unique<SampleMirel>(s);
    program->Build();
    ASSERT_TRUE(program->oServer);
    program->oServer->ReConnect();
    EXPECT_EQ(program->oServer->nConnectTimeout, 3);
    EXPECT_EQ(program->oServer->nReadTimeout, 0);
    EXPECT_EQ(program->oServer->nWriteTimeout, 7);
    // The connection the loads and writes run on has the same limits.
    ASSERT_TRUE(program->DataServer());
    EXPECT_EQ(program->DataServer()->nConnectTimeout, 3);
    EXPECT_EQ(program->DataServer()->nReadTimeout, 0);
    EXPECT_EQ(program->DataServer()->nWriteTimeout, 7);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(TBrovanSrv::nDefaultReadTimeout, 120);  // left as the library had it
}

// "localhost" alone means the client's local socket; with a port the program
// must reach that port over TCP.
TEST_F(ShellE2E, LocalhostWithAPortConnectsOverTcp) {
    const std::string port = std::to_string(server->port);
    const std::string password = server->password;
    program = std::make_unique<SampleMirel>(
        Settings::FromEnvironment([&](const char* name) -> const char* {
            if (std::string(name) == "MIREL_DB_HOST") return "localhost";
            if (std::string(name) == "MIREL_DB_PORT") return port.c_str();
            if (std::string(name) == "MIREL_DB_PASSWORD") return password.c_str();
            return nullptr;
        }));
    program->connectMySql();
    ASSERT_TRUE(errors.empty()) << errorRecordText(errors.front());
    auto q = program->oServer->Query(
        "SELECT HOST AS h FROM information_schema.PROCESSLIST WHERE ID = CONNECTION_ID()");
    ASSERT_TRUE(q && !q->Eof());
    EXPECT_EQ((*q)["h"].toText().rfind("127.0.0.1:", 0), 0u) << (*q)["h"].toText();
    q->End();
}

}  // namespace
