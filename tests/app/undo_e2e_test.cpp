// Ctrl+Z takes back the changes made in this window and Ctrl+Shift+Z makes them again,
// each only over the row as this window left it.
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "modal_script.h"
#include "shell_e2e.h"

namespace {

class Undo : public ShellE2E {
protected:
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        QTest::mouseMove(window(), to);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, to);
    }
    void keys(Qt::KeyboardModifiers modifiers) {
        QApplication::setActiveWindow(program->oWnd.get());
        QTest::keyClick(window(), Qt::Key_Z, modifiers);
    }
    void undo() { keys(Qt::ControlModifier); }
    void redo() { keys(Qt::ControlModifier | Qt::ShiftModifier); }
    QWidget* undoBar() { return program->oUndoBar.data(); }
};

// Each kind of change, undone and redone: the table is as before it, then as after it,
// to the byte (NULL and '' kept apart, the key kept).
TEST_F(Undo, EachChangeIsUndoneAndRedoneExactly) {
    enum class Action { Add, Modify, Move, Resize, Delete };
    const std::vector<std::pair<Action, std::string>> actions{{Action::Add, "add"},
                                                              {Action::Modify, "modify"},
                                                              {Action::Move, "move"},
                                                              {Action::Resize, "resize"},
                                                              {Action::Delete, "delete"}};
    const Date day = someDay();
    startProgram();
    for (const auto& [action, name] : actions) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(admin->Execute("DELETE FROM citas"));
        const int idx = insertRow(day, 1000, 1100, "before", "");
        ASSERT_TRUE(admin->Execute("UPDATE citas SET texto = NULL WHERE idx = " +
                                   std::to_string(idx)));  // NULL, unlike the dialog's ''
        mirel()->SetDayView(day);
        TMirel* v = mirel()->oView;
        const std::vector<Row> before = rows();
        {
            ModalScript script;
            switch (action) {
                case Action::Add:
                    script.menu("New appointment").dialog("added", "its text", "OK");
                    dragAndRightClick(day, 1400, 1430);
                    break;
                case Action::Modify:
                    script.menu("Modify appointment").dialog("changed", "new text", "OK");
                    rightClickItem(day, 1000);
                    break;
                case Action::Move:
                    drag(cellAt(v, day, 1000), cellAt(v, day, 1300));
                    break;
                case Action::Resize: {
                    const TCalInfoRef item = mirel()->hCalInfo.begin()->second;
                    drag(QPoint(cellAt(v, day, 1000).x(), int(item->nBottom()) - 2),
                         cellAt(v, day, 1200));
                    break;
                }
                case Action::Delete:
                    script.menu("Delete appointment").answer(true);
                    rightClickItem(day, 1000);
                    break;
            }
        }
        const std::vector<Row> after = rows();
        ASSERT_NE(after, before);
        undo();
        EXPECT_EQ(rows(), before);
        EXPECT_EQ(loadedKeys().size(), before.size());  // the view shows the table
        redo();
        EXPECT_EQ(rows(), after);
        undo();
        EXPECT_EQ(rows(), before);
        EXPECT_FALSE(program->Undo());  // nothing older
        EXPECT_TRUE(errors.empty());
    }
}

// An undo over a row someone else changed since says so and writes nothing; so does a
// redo over a row someone else deleted.
TEST_F(Undo, AnotherPersonsChangeIsToldAndKept) {
    const Date day = someDay();
    const int idx = insertRow(day, 1000, 1100, "mine");
    startProgram();
    mirel()->SetDayView(day);
    TMirel* v = mirel()->oView;
    drag(cellAt(v, day, 1000), cellAt(v, day, 1300));
    ASSERT_EQ(rows()[0].start, 1300);
    ASSERT_TRUE(
        admin->Execute("UPDATE citas SET subject = 'theirs' WHERE idx = " + std::to_string(idx)));
    const std::vector<Row> theirs = rows();
    QString told;
    {
        ModalScript script;
        script.info(&told);
        undo();
    }
    EXPECT_TRUE(told.startsWith("Nothing was undone: someone else changed the appointment"))
        << told.toStdString();
    EXPECT_TRUE(told.contains("Subject: \"mine\" -> \"theirs\"")) << told.toStdString();
    EXPECT_EQ(rows(), theirs);
    EXPECT_FALSE(program->Undo());  // the change is dropped, not met again

    // Undone, then deleted elsewhere: the redo finds no row and adds none.
    drag(cellAt(v, day, 1300), cellAt(v, day, 1500));
    undo();
    ASSERT_EQ(rows()[0].start, 1300);
    ASSERT_TRUE(admin->Execute("DELETE FROM citas"));
    told.clear();
    {
        ModalScript script;
        script.info(&told);
        redo();
    }
    EXPECT_EQ(told.toStdString(),
              "Nothing was redone: someone else deleted the appointment meanwhile.");
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(errors.empty());
}

// A deleted appointment's key taken by another row meanwhile: the undo adds nothing.
TEST_F(Undo, AKeyTakenMeanwhileIsNotOverwritten) {
    const Date day = someDay();
    const int idx = insertRow(day, 1000, 1100, "mine");
    startProgram();
    mirel()->SetDayView(day);
    {
        ModalScript script;
        script.menu("Delete appointment").answer(true);
        rightClickItem(day, 1000);
    }
    ASSERT_TRUE(rows().empty());
    ASSERT_TRUE(admin->Execute("INSERT INTO citas (idx, dstart, start, endi, subject) VALUES (" +
                               std::to_string(idx) + ", '" + day.toSql() +
                               "', 800, 900, 'theirs')"));
    const std::vector<Row> theirs = rows();
    QString told;
    {
        ModalScript script;
        script.info(&told);
        undo();
    }
    EXPECT_TRUE(told.startsWith("Nothing was undone")) << told.toStdString();
    EXPECT_EQ(rows(), theirs);
}

// More than twenty changes are taken back one by one, in the reverse order.
TEST_F(Undo, AStackOfManyChanges) {
    const Date day = someDay();
    startProgram();
    mirel()->SetWeekView(day);
    TMirel* v = mirel()->oView;
    const Date first = v->dStart;
    // A day further each time, an hour later each week round.
    const auto place = [&](int k) { return std::pair{first + k % 7, 800 + k / 7 * 100}; };
    insertRow(first, 800, 830, "walker");
    mirel()->SetWeekView(day);
    std::vector<std::vector<Row>> states{rows()};
    constexpr int kChanges = 22;
    for (int n = 1; n <= kChanges; ++n) {
        const auto [fromDay, fromTime] = place(n - 1);
        const auto [toDay, toTime] = place(n);
        drag(cellAt(v, fromDay, fromTime), cellAt(v, toDay, toTime));
        states.push_back(rows());
        ASSERT_NE(states[n], states[n - 1]) << n;
    }
    for (int n = kChanges - 1; n >= 0; --n) {
        undo();
        ASSERT_EQ(rows(), states[n]) << n;
    }
    EXPECT_FALSE(program->Undo());
}

// A delete shows "Appointment deleted - Undo" for a few seconds; its Undo puts the row back.
TEST_F(Undo, TheBarAfterADeleteTakesItBack) {
    const Date day = someDay();
    insertRow(day, 1000, 1100, "deleted", "its text");
    startProgram();
    mirel()->SetDayView(day);
    program->nUndoBarMs = 500;
    const std::vector<Row> before = rows();
    {
        ModalScript script;
        script.menu("Delete appointment").answer(true);
        rightClickItem(day, 1000);
    }
    ASSERT_TRUE(rows().empty());
    ASSERT_TRUE(undoBar());
    EXPECT_TRUE(undoBar()->isVisible());
    auto* label = undoBar()->findChild<QLabel*>();
    auto* button = undoBar()->findChild<QPushButton*>();
    ASSERT_TRUE(label && button);
    EXPECT_EQ(label->text() + " " + button->text(), "Appointment deleted - Undo");
    // Painted over the calendar, inside the window.
    EXPECT_TRUE(program->oPanelMirel->rect().contains(undoBar()->geometry()));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(rows(), before);
    EXPECT_FALSE(undoBar()->isVisible());
    EXPECT_EQ(loadedKeys(), std::vector<int>{before[0].idx});

    // Left alone, it goes after a few seconds.
    {
        ModalScript script;
        script.menu("Delete appointment").answer(true);
        rightClickItem(day, 1000);
    }
    EXPECT_TRUE(undoBar()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!undoBar()->isVisible(), program->nUndoBarMs + 2000);
    EXPECT_TRUE(rows().empty());
}

}  // namespace
