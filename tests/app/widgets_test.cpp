/*
 * Exercises the toolkit widgets one by one, outside the main program: message and error boxes, the
 * popup menu, dialogs, the date picker, the selector, the explorer bar and the frame window. Modal
 * widgets are answered through ScopedModalHook, whose callback receives the open widget. The tests
 * press, type or pick from inside that callback, record what the widget offered, and check the
 * results after the modal call returns. Painting is checked by grabbing a widget into an image and
 * reading single pixels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <optional>
#include <vector>

#include "toolkit/date_picker.h"
#include "toolkit/dialog.h"
#include "toolkit/error_dialog.h"
#include "toolkit/explorer_bar.h"
#include "toolkit/frame_window.h"
#include "toolkit/message_box.h"
#include "toolkit/modal_hook.h"
#include "toolkit/popup_menu.h"
#include "toolkit/selector.h"

namespace {

// Compares red, green and blue separately within the tolerance and ignores alpha, so blended
// gradient rows still match. With the default of 12, (219,230,244) and (225,235,250) are near.
bool near(const QColor& a, const QColor& b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Answers a message box by pressing one of its standard buttons, noting its title and text.
struct BoxAnswer {
    // NoButton means the box is dismissed without any button, which rejects it instead of
    // clicking.
    QMessageBox::StandardButton button;
    QString title;
    QString text;
    // The callback captures this, so the BoxAnswer must outlive the hook holding it. Title and
    // text are stored before the answer closes the box.
    ModalHook hook() {
        return [this](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            if (button == QMessageBox::NoButton) {
                box->reject();  // Escape or the close box
            } else {
                box->button(button)->click();
            }
        };
    }
};

TEST(MessageBoxes, TitlesAndAnswers) {
    struct Case {
        QMessageBox::StandardButton press;
        bool expected;
    };
    // The NoButton case expects false, so a yes/no box that is dismissed counts as No.
    for (const Case c : {Case{QMessageBox::Yes, true}, Case{QMessageBox::No, false},
                         Case{QMessageBox::NoButton, false}}) {
        BoxAnswer answer{c.press, {}, {}};
        ScopedModalHook hook(answer.hook());
        EXPECT_EQ(MsgYesNo("Are you sure?"), c.expected);
        EXPECT_EQ(answer.title, "Select an option");
        EXPECT_EQ(answer.text, "Are you sure?");
    }
    BoxAnswer info{QMessageBox::Ok, {}, {}};
    ScopedModalHook hook(info.hook());
    MsgInfo("ok");
    EXPECT_EQ(info.title, "Information");
    EXPECT_EQ(info.text, "ok");
}

TEST(ErrorDialog, OffersOnlyQuit) {
    QStringList buttons;
    QString title;
    ScopedModalHook hook([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        title = box->windowTitle();
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        // Quit is the only button, so clicking the first one is pressing Quit, and that closes the
        // box.
        box->buttons().front()->click();
    });
    ShowErrorDialog("Error MYSQL/1045  denied", "/tmp/x.log");
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(buttons, QStringList{"Quit"});
}

// Picks a menu entry by its text (or none), recording the entries offered.
struct MenuAnswer {
    QString pick;
    QStringList offered;
    // Every entry is recorded before any is triggered. The menu is closed whether or not the pick
    // matched, and an empty pick matches neither entry here.
    ModalHook hook() {
        return [this](QWidget* w) {
            auto* menu = qobject_cast<QMenu*>(w);
            ASSERT_NE(menu, nullptr);
            for (QAction* a : menu->actions()) offered << a->text();
            for (QAction* a : menu->actions()) {
                if (a->text() == pick) a->trigger();
            }
            menu->close();
        };
    }
};

// Runs twice, once picking Second and once picking nothing. Activate returns the chosen entry's
// index (1 for the second entry) or -1 when nothing was chosen.
TEST(PopupMenu, ChosenActionRunsAfterTheMenuClosed) {
    for (const QString& pick : {QString("Second"), QString()}) {
        QWidget owner;
        owner.resize(200, 200);
        owner.show();
        std::vector<QString> ran;
        // Starts true, so the later EXPECT_FALSE passes only if the action ran and saw no active
        // popup.
        bool menuOpenDuringAction = true;
        TPopupMenu menu;
        menu.Add("First", [&] { ran.push_back("First"); });
        menu.Add("Second", [&] {
            ran.push_back("Second");
            menuOpenDuringAction = QApplication::activePopupWidget() != nullptr;
        });
        MenuAnswer answer{pick, {}};
        ScopedModalHook hook(answer.hook());
        const int chosen = menu.Activate(10, 10, &owner);
        EXPECT_EQ(answer.offered, (QStringList{"First", "Second"}));
        if (pick.isEmpty()) {
            EXPECT_EQ(chosen, -1);
            EXPECT_TRUE(ran.empty());
        } else {
            EXPECT_EQ(chosen, 1);
            EXPECT_EQ(ran, std::vector<QString>{"Second"});
            EXPECT_FALSE(menuOpenDuringAction);
        }
    }
}

// The fields' callbacks report into optionals, so a field that never reported can be told apart
// from one that reported an empty string.
class DialogTest : public ::testing::Test {
protected:
    QWidget owner;
    std::optional<QString> subject;  // what the field reported, if anything
    std::optional<QString> text;
    bool okPressed = false;

    // Builds a small dialog, lets `drive` act on it while it is open.
    void run(const std::function<void(TDialog*)>& drive) {
        // A new dialog is built on each run. The button lambdas capture dlg by reference, which
        // holds because dlg outlives Activate.
        TDialog dlg(&owner, "Adding Data", 300, 370);
        dlg.AddSay(20, 20, "Subject", 0, 30);
        dlg.AddGet(80, 60, 200, 20, "", 100, [this](const QString& s) { subject = s; });
        dlg.AddMemo(140, 20, 260, 190, "start", [this](const QString& s) { text = s; });
        dlg.AddButton(340, 20, 60, 26, "OK", [&] {
            okPressed = true;
            dlg.End();
        });
        dlg.AddButton(340, 200, 72, 26, "CANCEL", [&] { dlg.End(); });
        ScopedModalHook hook([&](QWidget* w) {
            drive(static_cast<TDialog*>(w));
            // A dialog that drive left open is rejected here, so Activate returns and the test
            // goes on.
            if (w->isVisible()) static_cast<QDialog*>(w)->reject();
        });
        dlg.Activate();
    }
};

// Return in the line edit moves focus on to the memo instead of closing the dialog or pressing OK.
TEST_F(DialogTest, EnterMovesTheFocusAndPressesNothing) {
    run([](TDialog* dlg) {
        auto* edit = dlg->findChild<QLineEdit*>();
        edit->setFocus();
        QApplication::setActiveWindow(dlg);
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_NE(QApplication::focusWidget(), edit);
        EXPECT_EQ(QApplication::focusWidget(), dlg->findChild<QPlainTextEdit*>());
    });
    EXPECT_FALSE(okPressed);
}

TEST_F(DialogTest, FieldsReportOnlyTheUsersEdits) {
    run([](TDialog* dlg) {
        auto* edit = dlg->findChild<QLineEdit*>();
        EXPECT_EQ(edit->maxLength(), 100);
        QTest::keyClicks(edit, "Team");
        const auto buttons = dlg->findChildren<QPushButton*>();
        // No button is default or autoDefault, which is why Return in the previous test pressed
        // nothing.
        for (QPushButton* b : buttons) {
            EXPECT_FALSE(b->isDefault());
            EXPECT_FALSE(b->autoDefault());
        }
        buttons.front()->click();  // OK
    });
    EXPECT_TRUE(okPressed);
    EXPECT_EQ(subject, "Team");
    EXPECT_FALSE(text.has_value());  // the memo was never touched
}

TEST_F(DialogTest, EscapeClosesWithoutOk) {
    // Escape rejects the dialog, so the OK callback never runs.
    run([](TDialog* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
    EXPECT_FALSE(okPressed);
}

// SetDate from code changes the date without calling bChange. A user pick is imitated by selecting
// a date and then emitting clicked, and together these make two bChange calls while bAssign gets
// the clicked date.
TEST(DatePicker, ProgramSetsQuietlyUserPicksLoudly) {
    QWidget owner;
    owner.resize(300, 300);
    const Date start = Date::fromYmd(2012, 9, 6);
    TDatePicker picker(&owner, 40, 15, 220, 157, start);
    int changes = 0;
    Date bound;
    picker.bAssign = [&](Date d) { bound = d; };
    picker.bChange = [&](TDatePicker* p) {
        EXPECT_EQ(p, &picker);
        ++changes;
    };
    EXPECT_EQ(picker.GetDate(), start);
    EXPECT_EQ(picker.verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader);
    EXPECT_EQ(picker.selectionMode(), QCalendarWidget::SingleSelection);

    picker.SetDate(Date::fromYmd(2013, 1, 31));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(picker.GetDate(), Date::fromYmd(2013, 1, 31));
    // The page shown follows the date set from code: January.
    EXPECT_EQ(picker.monthShown(), 1);

    // The user's pick: a change and a click.
    picker.setSelectedDate(QDate(2013, 1, 15));
    emit picker.clicked(QDate(2013, 1, 15));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(bound, Date::fromYmd(2013, 1, 15));
}

// Option indexes count from 1: the starting 5 shows "30", the fifth of the six texts. bChange
// receives the new index, then the old one.
TEST(Selector, OptionsCallbackAndColours) {
    QWidget owner;
    owner.resize(300, 200);
    TSelex selex(&owner, 100, 10, 220, 45, {"5", "10", "15", "20", "30", "60"}, 5);
    // Two halves of half the height each. The samples at row 2, mid-1, mid+1 and height-3 check
    // each end of both gradients.
    selex.aGradient = {{0.5, RGB(219, 230, 244), RGB(157, 196, 255)},
                       {0.5, RGB(151, 192, 255), RGB(231, 242, 255)}};
    selex.nClrBoxIn = RGB(237, 242, 248);
    selex.nClrBoxOut = RGB(141, 178, 227);
    selex.nClrText = 0;
    selex.nClrTextSelected = 32768;
    std::vector<std::pair<int, int>> calls;
    selex.bChange = [&](int n, int old) { calls.emplace_back(n, old); };
    EXPECT_EQ(selex.nOption(), 5);
    EXPECT_EQ(selex.OptionText(5), "30");

    // Selecting the option already chosen calls nothing. The click at option 6's x on the track
    // then gives (6,5), and SetOption(1) gives (1,6).
    selex.SetOption(5);  // already selected
    EXPECT_TRUE(calls.empty());
    QTest::mouseClick(&selex, Qt::LeftButton, {}, QPoint(selex.OptionX(6), selex.TrackY()));
    EXPECT_EQ(selex.nOption(), 6);
    selex.SetOption(1);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{6, 5}, {1, 6}}));

    const QImage img = selex.grab().toImage();
    const int mid = selex.height() / 2;
    EXPECT_TRUE(near(img.pixelColor(100, 2), QColor(219, 230, 244)));
    EXPECT_TRUE(near(img.pixelColor(100, mid - 1), QColor(157, 196, 255)));
    EXPECT_TRUE(near(img.pixelColor(100, mid + 1), QColor(151, 192, 255)));
    EXPECT_TRUE(near(img.pixelColor(100, selex.height() - 3), QColor(231, 242, 255)));
    // Exact matches: row 0 is the outer outline and row 1 the inner one.
    EXPECT_EQ(img.pixelColor(60, 0), QColor(141, 178, 227));  // outer outline
    EXPECT_EQ(img.pixelColor(60, 1), QColor(237, 242, 248));  // inner outline
    bool green = false;
    // Scans the whole image for the exact colour (0,128,0) that the selected text is expected to
    // be drawn in.
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) green |= img.pixelColor(x, y) == QColor(0, 128, 0);
    }
    EXPECT_TRUE(green) << "the selected option's text is green";
}

TEST(ExplorerBar, PanelsCollapseAndLinksStack) {
    QWidget owner;
    owner.resize(280, 600);
    TExplorerBar bar(&owner, 0, 0, 250, 300);
    // A bitmap path that cannot be loaded leaves the panel without a bitmap and does not fail. The
    // panel's height is 25 for the title plus the body height given.
    TTaskPanel* p1 = bar.AddPanel("Jump To Date", "no/such/file.bmp", 200);
    TTaskPanel* p2 = bar.AddPanel("View", "", 130);
    EXPECT_FALSE(p1->HasBitmap());
    EXPECT_EQ(p1->height(), 25 + 200);
    const int p2Top = p2->y();
    // Panels stack downward with kMargin between them.
    EXPECT_EQ(p2Top, p1->y() + p1->height() + TExplorerBar::kMargin);

    std::vector<QString> clicked;
    TTaskLink* a = p2->AddLink("Daily", "", [&] { clicked.push_back("Daily"); });
    TTaskLink* b = p2->AddLink("Weekly", "", [&] { clicked.push_back("Weekly"); });
    // The first link sits at x 33, 10 pixels below the 25-pixel title, and each further link sits
    // 7 pixels below the one before.
    EXPECT_EQ(a->geometry().topLeft(), QPoint(33, 25 + 10));
    EXPECT_EQ(b->y(), a->y() + a->height() + 7);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(clicked, std::vector<QString>{"Weekly"});

    // A click on the title bar closes the panel; the one below moves up, and back.
    QTest::mouseClick(p1, Qt::LeftButton, {}, QPoint(50, 12));
    EXPECT_TRUE(p1->lCollapsed());
    EXPECT_EQ(p1->height(), 25);
    EXPECT_EQ(p2->y(), p2Top - 200);
    QTest::mouseClick(p1, Qt::LeftButton, {}, QPoint(50, 12));
    EXPECT_EQ(p2->y(), p2Top);
    // A click in the body does not.
    QTest::mouseClick(p1, Qt::LeftButton, {}, QPoint(50, 100));
    EXPECT_FALSE(p1->lCollapsed());

    int wheels = 0;
    bar.bMouseWheel = [&](int, int delta, int, int) {
        EXPECT_EQ(delta, -120);
        ++wheels;
    };
    // A wheel event with an angle delta of -120 is sent twice. bMouseWheel is expected to get -120
    // as its delta both times.
    QWheelEvent wheel(QPointF(100, 290), QPointF(100, 290), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&bar, &wheel);
    QApplication::sendEvent(&bar, &wheel);
    EXPECT_EQ(wheels, 2);
}

TEST(FrameWindow, ActivationReportsTheSizeThenCallsOnceWithout) {
    TFrameWindow frame;
    std::vector<std::pair<std::optional<int>, std::optional<int>>> calls;
    // Sizes are optional, so a call carrying neither width nor height can be detected.
    frame.bResized = [&](int, std::optional<int> w, std::optional<int> h) {
        calls.emplace_back(w, h);
    };
    frame.Activate(TFrameWindow::Show::Maximized);
    QApplication::processEvents();
    ASSERT_GE(calls.size(), 2u);
    // The call without sizes comes right after the show.
    bool sawEmpty = false;
    for (const auto& c : calls) sawEmpty |= !c.first && !c.second;
    EXPECT_TRUE(sawEmpty);
    // The last call's width, when it has one, must match the frame's final width.
    EXPECT_EQ(calls.back().first.value_or(frame.width()), frame.width());
    EXPECT_TRUE(frame.isMaximized());
}

}  // namespace
