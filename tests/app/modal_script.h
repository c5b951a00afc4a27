#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <deque>
#include <functional>
#include <optional>

#include "toolkit/dialog.h"
#include "toolkit/modal_hook.h"

// Answers the menus, dialogs and boxes that open, one step per modal, in order.
class ModalScript {
public:
    using Step = std::function<void(QWidget*)>;

    ModalScript() : hook_([this](QWidget* w) { next(w); }) {}
    ~ModalScript() {
        EXPECT_GE(taken_, required_ ? *required_ : taken_ + steps_.size())
            << steps_.size() << " modal(s) never opened";
    }

    ModalScript& then(Step step) {
        steps_.push_back(std::move(step));
        return *this;
    }

    // The steps added from here on may not come at all (a write that may take
    // effect or fail); once one comes, the test checks what followed.
    ModalScript& optionally() {
        required_ = taken_ + steps_.size();
        return *this;
    }

    // Picks the menu entry `pick`, after noting what the menu offered.
    ModalScript& menu(const QString& pick, QStringList* offered = nullptr) {
        return then([pick, offered](QWidget* w) {
            auto* m = qobject_cast<QMenu*>(w);
            ASSERT_NE(m, nullptr) << "expected the context menu";
            QAction* chosen = nullptr;
            for (QAction* a : m->actions()) {
                if (offered) *offered << a->text();
                if (a->text() == pick) chosen = a;
            }
            EXPECT_TRUE(pick.isEmpty() || chosen) << "no entry " << pick.toStdString();
            if (chosen) chosen->trigger();
            m->close();
        });
    }

    // Fills the appointment dialog as a user would and ends it with `button`
    // ("OK", "CANCEL") or, for an empty button, with Escape.
    ModalScript& dialog(std::optional<QString> subject, std::optional<QString> text,
                        const QString& button, QStringList* labels = nullptr) {
        return then([=](QWidget* w) {
            auto* dlg = dynamic_cast<TDialog*>(w);
            ASSERT_NE(dlg, nullptr) << "expected the appointment dialog";
            EXPECT_TRUE(dlg->windowTitle() == "Adding Data" ||
                        dlg->windowTitle() == "Modifying Data")
                << dlg->windowTitle().toStdString();
            if (labels) {
                for (QLabel* l : dlg->findChildren<QLabel*>()) *labels << l->text();
                // The day and times, as their editors show them.
                if (auto* d = dlg->findChild<QDateEdit*>("day")) *labels << "Day: " + d->text();
                for (const char* name : {"start", "end"}) {
                    if (auto* t = dlg->findChild<QComboBox*>(name)) {
                        *labels << QString(name) + ": " + t->currentText();
                    }
                }
            }
            if (subject) {
                auto* edit = dlg->findChild<QLineEdit*>();
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(edit, Qt::Key_Backspace);
                for (QChar ch : *subject) {  // typed, as a user would (any letter)
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                    QApplication::sendEvent(edit, &press);
                }
            }
            if (text) dlg->findChild<QPlainTextEdit*>()->setPlainText(*text);
            if (button.isEmpty()) {
                dlg->reject();
                return;
            }
            for (QPushButton* b : dlg->findChildren<QPushButton*>()) {
                if (b->text() == button) b->click();
            }
        });
    }

    // Checks that the appointment dialog shows `subject` and `text`, runs
    // `before` (if any) and ends the dialog with `button`.
    ModalScript& dialogShows(const QString& subject, const QString& text, const QString& button,
                             std::function<void(TDialog*)> before = {}) {
        return then([=](QWidget* w) {
            auto* dlg = dynamic_cast<TDialog*>(w);
            ASSERT_NE(dlg, nullptr) << "expected the appointment dialog";
            EXPECT_EQ(dlg->findChild<QLineEdit*>()->text(), subject);
            EXPECT_EQ(dlg->findChild<QPlainTextEdit*>()->toPlainText(), text);
            if (before) before(dlg);
            for (QPushButton* b : dlg->findChildren<QPushButton*>()) {
                if (b->text() == button) b->click();
            }
        });
    }

    // Takes note of an information box's text and closes it with OK.
    ModalScript& info(QString* shown) {
        return then([shown](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr) << "expected an information box";
            EXPECT_EQ(box->windowTitle(), "Information");
            if (shown) *shown = box->text();
            box->button(QMessageBox::Ok)->click();
        });
    }

    // Answers a question box with Yes or No, checking its title and text.
    ModalScript& answer(bool yes) {
        return then([yes](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr) << "expected a question box";
            EXPECT_EQ(box->windowTitle(), "Select an option");
            EXPECT_EQ(box->text(), "Are you sure?");
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
    }

    // Takes note of a choice box's text and buttons, then presses `button`.
    ModalScript& choose(const QString& button, QString* shown = nullptr,
                        QStringList* buttons = nullptr) {
        return then([=](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr) << "expected a choice box";
            EXPECT_EQ(box->windowTitle(), "Select an option");
            if (shown) *shown = box->text();
            QAbstractButton* pressed = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                if (buttons) *buttons << b->text();
                if (b->text() == button) pressed = b;
            }
            ASSERT_NE(pressed, nullptr) << "no button " << button.toStdString();
            pressed->click();
        });
    }

    bool done() const { return steps_.empty(); }

private:
    void next(QWidget* w) {
        if (steps_.empty()) {
            ADD_FAILURE() << "an unexpected modal opened: " << w->metaObject()->className();
            w->close();
            return;
        }
        Step step = std::move(steps_.front());
        steps_.pop_front();
        ++taken_;
        step(w);
    }

    std::deque<Step> steps_;
    std::size_t taken_ = 0;
    std::optional<std::size_t> required_;  // nothing: every step
    ScopedModalHook hook_;
};
