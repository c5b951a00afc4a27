// Writes of the dialog and of a drag take effect only on the row as it was
// read; another person's change is told, never overwritten unseen.
#include <QTest>
#include <algorithm>

#include "modal_script.h"
#include "shell_e2e.h"

namespace {

class Conflict : public ShellE2E {
protected:
    int updates() {
        const auto sent = takeStatements();
        return int(std::count_if(sent.begin(), sent.end(),
                                 [](const std::string& s) { return s.rfind("UPDATE", 0) == 0; }));
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(window(), Qt::LeftButton, {}, from);
        QTest::mouseMove(window(), to);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, to);
    }
    // Another client's change of subject, text and time.
    void theirChange(int idx) {
        ASSERT_TRUE(
            admin->Execute("UPDATE citas SET subject = 'theirs', texto = 'their text', "
                           "start = 1400, endi = 1500 WHERE idx = " +
                           std::to_string(idx)));
    }
};

// The dialog open while another client changes the row: OK tells what changed and
// offers the three answers; each leaves the table as it says.
TEST_F(Conflict, DialogSaveOverAChangedRowAsks) {
    struct Case {
        QString answer;
        std::string subject;  // in the table afterwards
        std::string text;
    };
    const std::vector<Case> cases{
        {"Keep mine", "mine", "their text"},  // only what the user changed is written
        {"Take theirs", "theirs", "their text"},
        {"Cancel", "theirs", "their text"},  // back to the dialog, then CANCEL there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        ASSERT_TRUE(admin->Execute("DELETE FROM citas"));
        const Date day = someDay();
        const int idx = insertRow(day, 1000, 1100, "old", "old text");
        startProgram();
        mirel()->SetDayView(day);
        QString shown;
        QStringList buttons;
        {
            ModalScript script;
            script.menu("Modify appointment")
                .dialogShows("old", "old text", "OK",
                             [&](TDialog* dlg) {
                                 theirChange(idx);
                                 auto* edit = dlg->findChild<QLineEdit*>();
                                 edit->setText("mine");
                                 emit edit->textEdited("mine");
                             })
                .choose(c.answer, &shown, &buttons);
            if (c.answer == "Cancel") script.dialogShows("mine", "old text", "CANCEL");
            rightClickItem(day, 1030);
        }
        EXPECT_EQ(buttons, (QStringList{"Keep mine", "Take theirs", "Cancel"}));
        EXPECT_TRUE(shown.contains("Subject: \"old\" -> \"theirs\"")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("Start: 10:00 -> 14:00")) << shown.toStdString();
        EXPECT_TRUE(shown.contains("Text: \"old text\" -> \"their text\"")) << shown.toStdString();
        const auto stored = rows();
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].subject, c.subject);
        EXPECT_EQ(stored[0].texto, c.text);
        EXPECT_EQ(stored[0].start, 1400);  // their time, which the user never touched
        EXPECT_TRUE(errors.empty());
        program.reset();
    }
}

// OK with nothing changed writes nothing: no trimmed subject, no NULL turned into ''.
TEST_F(Conflict, OkWithNothingChangedWritesNothing) {
    const Date day = someDay();
    ASSERT_TRUE(admin->Execute("INSERT INTO citas (dstart, start, endi, subject, texto) VALUES ('" +
                               day.toSql() + "', 900, 1000, 'padded  ', NULL)"));
    startProgram();
    mirel()->SetDayView(day);
    takeStatements();
    {
        ModalScript script;
        script.menu("Modify appointment").dialogShows("padded", "", "OK", [](TDialog* dlg) {
            // Focus through both fields, as a user tabbing to OK.
            dlg->findChild<QLineEdit*>()->setFocus();
            dlg->findChild<QPlainTextEdit*>()->setFocus();
        });
        rightClickItem(day, 930);
    }
    EXPECT_EQ(updates(), 0);
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FALSE(stored[0].texto.has_value());
}

// A drag over a row another client changed asks too; a drag after one's own drag does not.
TEST_F(Conflict, DragOverAChangedRowAsksAndOwnWritesDoNot) {
    const Date day = someDay();
    const int idx = insertRow(day, 1000, 1100, "old", "old text");
    startProgram();
    mirel()->SetDayView(day);
    TMirel* v = mirel()->oView;
    drag(cellAt(v, day, 1000), cellAt(v, day, 1100));
    drag(cellAt(v, day, 1100), cellAt(v, day, 1200));  // checks against its own write
    EXPECT_EQ(rows()[0].start, 1200);
    ASSERT_TRUE(
        admin->Execute("UPDATE citas SET subject = 'theirs' WHERE idx = " + std::to_string(idx)));
    QString shown;
    {
        ModalScript script;
        script.choose("Keep mine", &shown);
        drag(cellAt(v, day, 1200), cellAt(v, day, 900));
    }
    EXPECT_TRUE(shown.contains("Subject: \"old\" -> \"theirs\"")) << shown.toStdString();
    auto stored = rows();
    EXPECT_EQ(stored[0].start, 900);
    EXPECT_EQ(stored[0].subject, "theirs");  // the move only

    theirChange(idx);
    {
        ModalScript script;
        script.choose("Take theirs");
        drag(cellAt(v, day, 900), cellAt(v, day, 1000));
    }
    stored = rows();
    EXPECT_EQ(stored[0].start, 1400);
    const auto keys = loadedKeys();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(mirel()->hCalInfo.begin()->second->nStart, 1400);  // the view shows theirs
    EXPECT_TRUE(errors.empty());
}

}  // namespace
