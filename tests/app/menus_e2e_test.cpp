// The calendar's menus, keys and panels in the shell, against the private test server.
#include <QTest>
#include <algorithm>

#include "calendar/views/month_view.h"
#include "calendar/views/week_view.h"
#include "modal_script.h"
#include "shell_e2e.h"

namespace {

class Menus : public ShellE2E {
protected:
    // Middle of the month view's cell of d.
    QPoint monthCell(Date d) {
        TMonthView* m = mirel()->oMonthView;
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 7; ++c)
                if (m->GetDateFromPos(r, c) == d) {
                    const TCellRect b = m->GetCoorFromPos(r, c);  // top, left, width, height
                    return QPoint(int(b.left + b.width / 2), int(b.top + b.height) - 6);
                }
        ADD_FAILURE() << "no cell for " << d.toText();
        return {};
    }
    void key(Qt::Key k) { QTest::keyClick(window(), k); }
};

// A right click on an appointment that is not selected selects it and offers it.
TEST_F(Menus, RightClickOnAnUnselectedAppointmentOffersModifyAndDelete) {
    const Date day = someDay();
    const int idx = insertRow(day, 1000, 1100, "right clicked");
    insertRow(day, 1400, 1500, "other");
    startProgram();
    mirel()->SetDayView(day);
    QStringList offered;
    {
        ModalScript script;
        script.menu("Delete appointment", &offered).answer(true);
        QTest::mouseClick(window(), Qt::RightButton, {}, cellAt(mirel()->oView, day, 1030));
    }
    EXPECT_EQ(offered, (QStringList{"Modify appointment", "Delete appointment", "Today",
                                    "Hide explorer panel"}));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NE(stored[0].idx, idx);  // the one under the pointer went, not the other
}

// A right click on an empty day of the month offers a new appointment on that day.
TEST_F(Menus, RightClickOnAnEmptyMonthDayOffersANewAppointment) {
    const Date day = someDay();
    startProgram();
    mirel()->oMonthView->SetDate(day);
    mirel()->SetMonthView();
    QStringList offered, labels;
    {
        ModalScript script;
        script.menu("New appointment", &offered)
            .dialog("from the month", std::nullopt, "OK", &labels);
        QTest::mouseClick(window(), Qt::RightButton, {}, monthCell(day));
    }
    EXPECT_EQ(offered, (QStringList{"New appointment", "Today", "Hide explorer panel"}));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].dstart, day.toSql());
    EXPECT_EQ(stored[0].start, 800);
    EXPECT_EQ(stored[0].subject, "from the month");
    EXPECT_EQ(loadedKeys(), std::vector<int>{stored[0].idx});
}

// A live reload keeps the selected appointment selected: Delete still deletes it.
TEST_F(Menus, LiveReloadKeepsTheSelectionByItsRow) {
    const Date day = someDay();
    const int idx = insertRow(day, 1000, 1100, "selected");
    startProgram();
    mirel()->SetDayView(day);
    QTest::mouseClick(window(), Qt::LeftButton, {}, cellAt(mirel()->oView, day, 1030));
    ASSERT_TRUE(mirel()->oCalInfoSelected);
    insertRow(day, 1400, 1500, "added elsewhere");
    ASSERT_TRUE(program->CheckLive());
    ASSERT_EQ(loadedKeys().size(), 2u);
    ASSERT_TRUE(mirel()->oCalInfoSelected);
    EXPECT_EQ(mirel()->oCalInfoSelected->nIdx, idx);
    EXPECT_TRUE(mirel()->oCalInfoSelected->lSelected);
    {
        ModalScript script;
        script.answer(true);
        key(Qt::Key_Delete);
    }
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_NE(stored[0].idx, idx);
}

// The picker follows Left/Right in the week view; Page Up/Down in the month keep the day.
TEST_F(Menus, KeysMoveThePickerAndKeepTheDayOfTheMonth) {
    startProgram();
    const Date wed = Date::fromYmd(2031, 1, 8);
    mirel()->SetWeekView(wed);
    QTest::mouseClick(window(), Qt::LeftButton, {}, cellAt(mirel()->oView, wed, 900));
    key(Qt::Key_Right);
    EXPECT_EQ(program->oDtPick->GetDate(), wed + 1);
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(program->oDtPick->GetDate(), wed - 1);

    mirel()->oMonthView->SetDate(Date::fromYmd(2031, 1, 31));
    mirel()->SetMonthView();
    key(Qt::Key_PageDown);
    EXPECT_EQ(mirel()->oMonthView->dDateSelected, Date::fromYmd(2031, 2, 28));  // clamped
    key(Qt::Key_PageDown);
    EXPECT_EQ(mirel()->oMonthView->dDateSelected, Date::fromYmd(2031, 3, 28));
    key(Qt::Key_PageUp);
    key(Qt::Key_PageUp);
    EXPECT_EQ(mirel()->oMonthView->dDateSelected, Date::fromYmd(2031, 1, 28));
    EXPECT_EQ(program->oDtPick->GetDate(), Date::fromYmd(2031, 1, 28));
}

// A new slot length keeps the time at the top of the grid.
TEST_F(Menus, SlotLengthChangeKeepsTheTimeAtTheTop) {
    startProgram();
    mirel()->SetDayView(someDay());
    TMirel* v = mirel()->oView;
    program->oSelex->SetOption(5);            // 30 minutes
    v->VScrollSetPos(2 * 2 * v->nRowHeight);  // 4:00 at the top
    ASSERT_EQ(v->GetTimeFromRow(v->RowAtY(v->nTopMargin + 1)), 400);
    for (int option : {1, 3, 4, 2, 5}) {  // 5, 15, 20, 10, 30 minutes: each scrolls
        program->oSelex->SetOption(option);
        EXPECT_EQ(v->GetTimeFromRow(v->RowAtY(v->nTopMargin + 1)), 400)
            << option << " top " << v->nVirtualTop << " slot " << v->nInterval;
    }
}

// The explorer panel hides and comes back, by F9 and by the menu; the window has a minimum.
TEST_F(Menus, ExplorerPanelHidesAndTheWindowHasAMinimumSize) {
    startProgram();
    EXPECT_GE(program->oWnd->minimumWidth(), 600);
    EXPECT_GE(program->oWnd->minimumHeight(), 450);
    const int w = program->oWnd->nWidth();
    const int h = program->oWnd->nHeight();
    const Date day = someDay();
    mirel()->SetDayView(day);
    {
        ModalScript script;
        script.menu("Hide explorer panel");
        QTest::mouseClick(window(), Qt::RightButton, {}, cellAt(mirel()->oView, day, 900));
    }
    EXPECT_TRUE(program->oPanelExplorer->isHidden());
    EXPECT_EQ(program->oPanelMirel->geometry(), QRect(0, 0, w, h));
    EXPECT_EQ(mirel()->oWindow()->width(), w);  // the calendar takes the whole window
    QApplication::setActiveWindow(program->oWnd.get());
    QTest::keyClick(window(), Qt::Key_F9);
    EXPECT_FALSE(program->oPanelExplorer->isHidden());
    EXPECT_EQ(program->oPanelMirel->geometry(), QRect(281, 0, w - 280, h));
}

}  // namespace
