/*
 * Tests the program's error handler: where its log file lives, what its dialog shows, that a
 * raised error is logged and shown before the ending callback runs, that passwords in rejected
 * statements are masked in both dialog and log, and that a log that cannot be written still leaves
 * the dialog shown. Each test points XDG_STATE_HOME at its own temporary folder, so the log lands
 * there. A modal hook answers each message box in place of a user.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "app/error_handler.h"
#include "toolkit/modal_hook.h"

using namespace brovan;

namespace {

class ErrorHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(state.isValid());
        // ErrorLogPath resolves inside this temporary folder for as long as the variable is set.
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    }
    void TearDown() override {
        qunsetenv("XDG_STATE_HOME");
        // The installed callbacks capture the test's locals by reference; clearing the handler
        // keeps a later raise from reaching them after the test has ended.
        setErrorHandler({});
    }
    QString logText() {
        QFile f(ErrorLogPath());
        // Empty text when the log was never written or cannot be opened.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir state;
};

TEST_F(ErrorHandlerTest, LogLivesInTheUsersStateFolder) {
    EXPECT_EQ(ErrorLogPath(), state.path() + "/mirel-calendar/error.log");
    // A relative value is not used: the path falls back to .local/state under the home folder and
    // stays absolute.
    qputenv("XDG_STATE_HOME", "relative/is/ignored");
    EXPECT_TRUE(ErrorLogPath().endsWith("/.local/state/mirel-calendar/error.log"));
    EXPECT_TRUE(ErrorLogPath().startsWith("/"));
}

TEST_F(ErrorHandlerTest, DialogShowsTheRecordLogsItAndEndsTheProgram) {
    const ErrorRecord record{"MYSQL", 1045, 2,
                             "Access denied for user 'test_brovan'@'localhost' (using password: "
                             "YES) ",
                             ""};
    QString shown;
    QString title;
    QStringList buttons;
    int ended = 0;
    ScopedModalHook hook([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        // A failed ASSERT here returns only from the hook's lambda, not from the test.
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        shown = box->text();
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        // Still zero while the box is up, so the ending callback runs only after the dialog is
        // answered.
        EXPECT_EQ(ended, 0) << "the log and the dialog come before the end";
        // Clicks the first button, which is the only one, Quit.
        box->buttons().front()->click();
    });
    InstallErrorHandler({{}, [&] { ++ended; }});
    raiseError(record);

    EXPECT_EQ(ended, 1);
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(buttons, QStringList{"Quit"});
    // Shown as the server wrote it.
    EXPECT_EQ(shown.toStdString(), "Error MYSQL/1045  " + record.description);
    const QString log = logText();
    EXPECT_TRUE(log.contains("Error MYSQL/1045  Access denied for user 'test_brovan'@"))
        << log.toStdString();
    // The log also carries a separate subcode line.
    EXPECT_TRUE(log.contains("Subcode: 1045"));
}

TEST_F(ErrorHandlerTest, InternalErrorTextAndOperation) {
    const ErrorRecord internal{"TBROVAN", kEmptyStatementError, 2,
                               "Internal Error:Empty Statement ", ""};
    // kEmptyStatementError shows as 9006 in the text.
    EXPECT_EQ(ErrorDialogText(internal), "Error TBROVAN/9006  Internal Error:Empty Statement ");
    const ErrorRecord withOperation{"BASE", 1004, 2, "No exported method", "SUBJEC"};
    // A non-empty operation is appended after ": ".
    EXPECT_EQ(ErrorDialogText(withOperation), "Error BASE/1004  No exported method: SUBJEC");
}

// A rejected statement that sets a password carries it in the record's text.
TEST_F(ErrorHandlerTest, PasswordsInStatementsAreMaskedInTheDialogAndTheLog) {
    struct Case {
        std::string statement;
        std::string shown;
    };
    // Covers both quote styles, doubled and escaped quotes, a hashed password, PASSWORD() calls,
    // and an unterminated literal masked to its end. The last case has IDENTIFIED only inside a
    // literal and password as a column, and stays unchanged.
    const Case cases[] = {
        {"CREATE USER 'u'@'%' IDENTIFIED BY 's3cret'", "CREATE USER 'u'@'%' IDENTIFIED BY '***'"},
        {"alter user u identified  by \"it's\" ", "alter user u identified  by \"***\" "},
        {"CREATE USER u IDENTIFIED BY PASSWORD '*94BDCEBE19083CE2A1F959FD02F964C7AF4CFC29'",
         "CREATE USER u IDENTIFIED BY PASSWORD '***'"},
        {"CREATE USER u IDENTIFIED WITH mysql_native_password BY 'a''b\\'c' ;",
         "CREATE USER u IDENTIFIED WITH mysql_native_password BY '***' ;"},
        {"CREATE USER u IDENTIFIED VIA ed25519 USING PASSWORD( 'x1' )",
         "CREATE USER u IDENTIFIED VIA ed25519 USING PASSWORD( '***' )"},
        {"SET PASSWORD FOR u = Password('x1'); SET PASSWORD = PASSWORD('x2')",
         "SET PASSWORD FOR u = Password('***'); SET PASSWORD = PASSWORD('***')"},
        {"GRANT ALL ON *.* TO u IDENTIFIED BY 'cut-off",
         "GRANT ALL ON *.* TO u IDENTIFIED BY '***'"},
        {"SELECT 'IDENTIFIED' AS brovan, password FROM t",
         "SELECT 'IDENTIFIED' AS brovan, password FROM t"},
    };
    // An ending callback that does nothing, so one test can raise several errors.
    InstallErrorHandler({{}, [] {}});
    ScopedModalHook hook(
        [](QWidget* w) { qobject_cast<QMessageBox*>(w)->buttons().front()->click(); });
    for (const Case& c : cases) {
        const ErrorRecord record{"MYSQL", 1064, 2, "You have an error " + c.statement, ""};
        EXPECT_EQ(ErrorDialogText(record), "Error MYSQL/1064  You have an error " + c.shown);
        raiseError(record);
    }
    const std::string log = logText().toStdString();
    // Each secret is checked absent from the whole log after all raises.
    for (const char* secret : {"s3cret", "it's", "94BDCEBE", "a''b", "x1", "x2", "cut-off"}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
    EXPECT_NE(log.find("SELECT 'IDENTIFIED' AS brovan, password FROM t"), std::string::npos);
}

TEST_F(ErrorHandlerTest, UnwritableLogStillShowsTheDialog) {
    // The folder cannot be made over this file, so the log cannot be written.
    QFile blocker(state.path() + "/mirel-calendar");  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    int dialogs = 0;
    ScopedModalHook hook([&](QWidget* w) {
        ++dialogs;
        qobject_cast<QMessageBox*>(w)->buttons().front()->click();
    });
    int ended = 0;
    InstallErrorHandler({{}, [&] { ++ended; }});
    raiseError({"MYSQL", 2002, 2, "Can't connect", ""});
    // The dialog appears once and the ending callback still runs.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(ended, 1);
}

}  // namespace
