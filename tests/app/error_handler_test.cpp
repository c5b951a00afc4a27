#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/error_handler.h"
#include "toolkit/modal_hook.h"

namespace {

class ErrorHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(state.isValid());
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    }
    void TearDown() override {
        qunsetenv("XDG_STATE_HOME");
        setErrorHandler({});
    }
    QString logText() {
        QFile f(ErrorLogPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir state;
};

TEST_F(ErrorHandlerTest, LogLivesInTheUsersStateFolder) {
    EXPECT_EQ(ErrorLogPath(), state.path() + "/mirel-calendar/error.log");
    qputenv("XDG_STATE_HOME", "relative/is/ignored");
    EXPECT_TRUE(ErrorLogPath().endsWith("/.local/state/mirel-calendar/error.log"));
    EXPECT_TRUE(ErrorLogPath().startsWith("/"));
}

TEST_F(ErrorHandlerTest, DialogShowsTheRecordLogsItAndEndsTheProgram) {
    const ErrorRecord record{"MYSQL", 1045, 2,
                             "Access denied for user 'test_brovan' (password s3cret) ", ""};
    QString shown;
    QString title;
    QStringList buttons;
    int ended = 0;
    ScopedModalHook hook([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        shown = box->text();
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        EXPECT_EQ(ended, 0) << "the log and the dialog come before the end";
        box->buttons().front()->click();
    });
    InstallErrorHandler({"s3cret", {}, [&] { ++ended; }});
    raiseError(record);

    EXPECT_EQ(ended, 1);
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(buttons, QStringList{"Quit"});
    EXPECT_EQ(shown, "Error MYSQL/1045  Access denied for user 'test_brovan' (password ****) ");
    const QString log = logText();
    EXPECT_TRUE(log.contains("Error MYSQL/1045  Access denied")) << log.toStdString();
    EXPECT_TRUE(log.contains("Subcode: 1045"));
    EXPECT_FALSE(log.contains("s3cret"));
}

TEST_F(ErrorHandlerTest, InternalErrorTextAndOperation) {
    const ErrorRecord internal{"TBROVAN", 9006, 2, "Internal Error:Empty Statement ", ""};
    EXPECT_EQ(ErrorDialogText(internal, "907135"),
              "Error TBROVAN/9006  Internal Error:Empty Statement ");
    const ErrorRecord withOperation{"BASE", 1004, 2, "No exported method", "SUBJEC"};
    EXPECT_EQ(ErrorDialogText(withOperation, ""), "Error BASE/1004  No exported method: SUBJEC");
}

TEST_F(ErrorHandlerTest, UnwritableLogStillShowsTheDialog) {
    QFile blocker(state.path() + "/mirel-calendar");  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    int dialogs = 0;
    ScopedModalHook hook([&](QWidget* w) {
        ++dialogs;
        qobject_cast<QMessageBox*>(w)->buttons().front()->click();
    });
    int ended = 0;
    InstallErrorHandler({"", {}, [&] { ++ended; }});
    raiseError({"MYSQL", 2002, 2, "Can't connect", ""});
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(ended, 1);
}

}  // namespace
