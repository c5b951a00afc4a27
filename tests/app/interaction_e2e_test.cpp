// The shell's answers to dragging, double clicks, keys and the month's menu,
// against the private test server.
#include <QTest>
#include <algorithm>

#include "calendar/views/day_view.h"
#include "calendar/views/month_view.h"
#include "modal_script.h"
#include "shell_e2e.h"

namespace {

class Interaction : public ShellE2E {
protected:
    // Presses the left button at `from`, moves once to `to` and releases there, all on the shell's
    // window. The view therefore sees a single move step between press and release.
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        QTest::mouseMove(window(), to);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, to);
    }
    // Expects exactly one loaded item in hCalInfo and returns the first one. It returns nullptr
    // when nothing is loaded, so every caller checks the result with ASSERT_TRUE before using it.
    TCalInfoRef loadedItem() {
        EXPECT_EQ(mirel()->hCalInfo.size(), 1u);
        return mirel()->hCalInfo.empty() ? nullptr : mirel()->hCalInfo.begin()->second;
    }
    // Counts the statements from takeStatements() that begin with "UPDATE"; rfind with position 0
    // is a prefix test. The tests rely on each call seeing only what was sent since the previous
    // take: both the move and the resize below expect 1.
    int updates() {
        const auto sent = takeStatements();
        return int(std::count_if(sent.begin(), sent.end(),
                                 [](const std::string& s) { return s.rfind("UPDATE", 0) == 0; }));
    }
};

// The move keeps the row's length: 1000–1100 dropped on the 1200 cell gives 1200–1300. The resize
// then keeps the start, and a drop on the 1400 cell gives an end of 1430.
TEST_F(Interaction, DragMoveAndResizeEachSendOneUpdate) {
    const Date day = someDay();
    const int idx = insertRow(day, 1000, 1100, "moved", "its text");
    startProgram();
    mirel()->SetDayView(day);
    TMirel* v = mirel()->oView;
    // Drains what startProgram and the view's load sent, so updates() counts only what the drag
    // writes.
    takeStatements();
    drag(cellAt(v, day, 1000), cellAt(v, day, 1200));
    auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].idx, idx);
    EXPECT_EQ(stored[0].start, 1200);
    EXPECT_EQ(stored[0].endi, 1300);
    EXPECT_EQ(stored[0].subject, "moved");  // the rest of the row stays
    EXPECT_EQ(stored[0].texto, "its text");
    EXPECT_EQ(updates(), 1);

    const TCalInfoRef item = loadedItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->nStart, 1200);
    // Grabs the item two pixels above its bottom edge in the 1200 column, so the press lands on
    // the edge and starts a resize rather than a move.
    const QPoint edge(cellAt(v, day, 1200).x(), int(item->nBottom()) - 2);
    drag(edge, cellAt(v, day, 1400));
    stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].start, 1200);
    EXPECT_EQ(stored[0].endi, 1430);
    EXPECT_EQ(updates(), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Interaction, MovingARowDeletedMeanwhileIsToldAndItGoes) {
    const Date day = someDay();
    const int idx = insertRow(day, 1000, 1100, "gone");
    startProgram();
    mirel()->SetDayView(day);
    // Deletes through the admin connection after the view has loaded the row, so the drag acts on
    // an item the table no longer holds.
    ASSERT_TRUE(admin->Execute("DELETE FROM citas WHERE idx = " + std::to_string(idx)));
    QString shown;
    {
        // The script lives only in this block, so only the box opened by the drag is answered, and
        // its text is kept in `shown`.
        ModalScript script;
        script.info(&shown);
        drag(cellAt(mirel()->oView, day, 1000), cellAt(mirel()->oView, day, 1300));
    }
    EXPECT_EQ(shown.toStdString(),
              "The appointment no longer exists: it was deleted meanwhile. The calendar now shows "
              "the appointments as they are.");
    // After the message, both the table and the view are empty: the stale item was dropped rather
    // than written back.
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(loadedKeys().empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(Interaction, ModifyingARowDeletedMeanwhileIsToldAndItGoes) {
    const Date day = someDay();
    const int idx = insertRow(day, 1000, 1100, "gone");
    startProgram();
    mirel()->SetDayView(day);
    QString shown;
    {
        ModalScript script;
        // The row is deleted while the modify dialog is already open, and only then is OK pressed,
        // so the save is the first step to meet the missing row.
        script.menu("Modify appointment")
            .then([&](QWidget* w) {
                ASSERT_TRUE(admin->Execute("DELETE FROM citas WHERE idx = " + std::to_string(idx)));
                // OK is found by its label among the dialog's buttons and clicked.
                for (QPushButton* b : w->findChildren<QPushButton*>())
                    if (b->text() == "OK") b->click();
            })
            .info(&shown);
        rightClickItem(day, 1000);
    }
    EXPECT_TRUE(shown.startsWith("The appointment no longer exists")) << shown.toStdString();
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(loadedKeys().empty());
}

TEST_F(Interaction, DoubleClicksAndKeysOpenSaveAndDelete) {
    startProgram();
    const Date day = someDay();
    mirel()->SetDayView(day);
    {
        ModalScript script;
        // A double click on an empty slot creates an appointment. The script types "Double" as the
        // subject, leaves the text alone (nullopt) and presses OK; the new row is 900–930.
        script.dialog("Double", std::nullopt, "OK");
        doubleClick(cellAt(mirel()->oView, day, 900));
    }
    auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].start, 900);
    EXPECT_EQ(stored[0].endi, 930);
    EXPECT_EQ(stored[0].subject, "Double");
    {
        ModalScript script;
        // A second double click on the same slot now opens the existing appointment. The dialog
        // must show "Double" with an empty text, and OK writes it back without adding a row.
        script.dialogShows("Double", "", "OK");
        doubleClick(cellAt(mirel()->oView, day, 900));  // the appointment now
    }
    EXPECT_EQ(rows().size(), 1u);
    // The save reloaded the items: a click selects the appointment again.
    QTest::mouseClick(window(), Qt::LeftButton, {}, cellAt(mirel()->oView, day, 900));
    {
        ModalScript script;
        // Return opens the selected appointment; CANCEL closes it without writing.
        script.dialogShows("Double", "", "CANCEL");
        QTest::keyClick(window(), Qt::Key_Return);
    }
    {
        ModalScript script;
        // The delete confirmation is declined, so the row stays; the next block confirms it, and
        // both the row and the loaded item go.
        script.answer(false);
        QTest::keyClick(window(), Qt::Key_Delete);
    }
    EXPECT_EQ(rows().size(), 1u);
    {
        ModalScript script;
        script.answer(true);
        QTest::keyClick(window(), Qt::Key_Delete);
    }
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(loadedKeys().empty());
    EXPECT_TRUE(errors.empty());
}

// A box dropped on another day of the month keeps its times; one dropped
// outside the cells writes nothing.
TEST_F(Interaction, MonthBoxesDraggedToAnotherDayMoveThere) {
    const Date day = someDay();
    const int idx = insertRow(day, 1015, 1140, "to move", "its text");
    startProgram();
    mirel()->oMonthView->SetDate(day);
    mirel()->SetMonthView();
    TMonthView* v = mirel()->oMonthView;
    TCalInfoRef item = loadedItem();
    ASSERT_TRUE(item);
    // The grab point is 10 px right of and 8 px below the box's top-left corner, which puts it
    // inside the box.
    const QPoint on(int(item->nLeft()) + 10, int(item->nTop()) + 8);
    takeStatements();
    // Dropped 40 px past the view's width, outside every cell: no UPDATE may be sent.
    drag(on, QPoint(v->nWidth() + 40, on.y()));  // out of the window
    EXPECT_EQ(updates(), 0);
    // Uses the next day when GetPosFromDate gives it a first coordinate above zero, otherwise the
    // day before.
    const Date to = v->GetPosFromDate(day + 1)[0] > 0 ? day + 1 : day - 1;
    const TCell p = v->GetPosFromDate(to);
    const TCellRect cell = v->GetCoorFromPos(p[0], p[1]);
    // The drop point is the horizontal middle of the target cell, 6 px above its bottom.
    drag(on, QPoint(int(cell.left + cell.width / 2), int(cell.top + cell.height) - 6));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].idx, idx);
    EXPECT_EQ(stored[0].dstart, to.toSql());
    EXPECT_EQ(stored[0].start, 1015);
    EXPECT_EQ(stored[0].endi, 1140);
    EXPECT_EQ(stored[0].texto, "its text");
    EXPECT_EQ(updates(), 1);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Interaction, ADoubleClickBesideTheMonthBoxesAddsOneOnThatDay) {
    const Date day = someDay();
    startProgram();
    mirel()->oMonthView->SetDate(day);
    mirel()->SetMonthView();
    TMonthView* v = mirel()->oMonthView;
    const TCell p = v->GetPosFromDate(day);
    const TCellRect cell = v->GetCoorFromPos(p[0], p[1]);
    {
        ModalScript script;
        // setText alone does not emit textEdited in Qt, so the signal is emitted by hand to make
        // the dialog react as if the user had typed.
        script.dialogShows("", "", "OK", [](TDialog* dlg) {
            auto* edit = dlg->findChild<QLineEdit*>();
            edit->setText("from the month");
            emit edit->textEdited("from the month");
        });
        // The same cell-bottom point as in the drag test, on a day with no boxes: the double click
        // adds an appointment on that day.
        doubleClick(QPoint(int(cell.left + cell.width / 2), int(cell.top + cell.height) - 6));
    }
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].dstart, day.toSql());
    EXPECT_EQ(stored[0].start, 800);  // not today: the first working hour
    EXPECT_EQ(stored[0].endi, 900);
    EXPECT_EQ(stored[0].subject, "from the month");
    EXPECT_EQ(loadedKeys().size(), 1u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(Interaction, MonthBoxesOpenOnDoubleClickAndOfferModifyAndDelete) {
    const Date day = someDay();
    const int idx = insertRow(day, 1000, 1100, "in the month", "text");
    startProgram();
    mirel()->oMonthView->SetDate(day);
    mirel()->SetMonthView();
    TCalInfoRef item = loadedItem();
    ASSERT_TRUE(item);
    ASSERT_TRUE(item->lVisible);
    const QPoint on(int(item->nLeft()) + 10, int(item->nTop()) + 8);
    {
        ModalScript script;
        // The dialog must show the stored subject and text; only the text is replaced before OK.
        script.dialogShows("in the month", "text", "OK", [](TDialog* dlg) {
            dlg->findChild<QPlainTextEdit*>()->setPlainText("changed");
        });
        doubleClick(on);
    }
    auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].texto, "changed");
    // Saving from the month view leaves the month view in place.
    EXPECT_EQ(mirel()->oView, mirel()->oMonthView);

    // The item is fetched again because the save reloaded the items.
    item = loadedItem();
    ASSERT_TRUE(item);
    QStringList offered;
    {
        ModalScript script;
        // Picks "Delete appointment", records every entry the menu offered, and confirms the
        // deletion.
        script.menu("Delete appointment", &offered).answer(true);
        QTest::mouseClick(window(), Qt::RightButton, {}, on);
    }
    EXPECT_EQ(offered, (QStringList{"Modify appointment", "Delete appointment", "Today",
                                    "Hide explorer panel"}));
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(loadedKeys().empty());
    EXPECT_NE(idx, 0);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
