// The program itself, started as a user's run command starts it (headless).
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "shell_fixture.h"

namespace {

// What one run of the program leaves behind: its exit status and its standard error text, decoded
// from the local 8-bit encoding.
struct Outcome {
    int exitCode = -1;
    QString stderrText;
};

// Each test gets a fresh temporary folder that holds both the screenshot and the program's state,
// so runs never see each other's files; without a reachable test server the test is skipped.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = TestServer::FromEnvironment();
        if (!server) GTEST_SKIP() << "no test database server: run scripts/test.sh";
        ASSERT_TRUE(dir.isValid());
    }

    // The exit code is read even when the 60 second wait fails, so a hung run shows up as a failed
    // expectation and not as a crash of the test.
    Outcome run(const QString& password, const QString& port) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("MIREL_DB_HOST", QString::fromStdString(server->host));
        env.insert("MIREL_DB_PORT", port);
        env.insert("MIREL_DB_PASSWORD", password);
        env.insert("MIREL_SCREENSHOT", shot());
        // Points the program's state folder at the temporary folder; log() relies on this to find
        // the error log under it.
        env.insert("XDG_STATE_HOME", dir.path());
        p.setProcessEnvironment(env);
        p.start(MIREL_PROGRAM, {});
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
    }
    QString shot() const { return dir.path() + "/shot.png"; }
    QString log() const { return dir.path() + "/mirel-calendar/error.log"; }

    std::optional<TestServer> server;
    QTemporaryDir dir;
};

TEST_F(ProgramTest, HeadlessRunWritesAPictureOfTheMainWindow) {
    const Outcome r = run(QString::fromStdString(server->password), QString::number(server->port));
    EXPECT_EQ(r.exitCode, 0) << r.stderrText.toStdString();
    const QImage picture(shot());
    ASSERT_FALSE(picture.isNull());
    EXPECT_GT(picture.width(), 280);
    EXPECT_FALSE(QFile::exists(log()));
}

TEST_F(ProgramTest, RefusedLoginEndsTheProgramThroughTheErrorDialog) {
    // "brovan" is also part of the user name, which the log must keep as it is:
    // masking the password's letters would give them away.
    for (const char* password : {"wrong-secret", "brovan"}) {
        // Both files are removed before each pass so that what the first password left cannot
        // satisfy the checks of the second.
        QFile::remove(log());
        QFile::remove(shot());
        const Outcome r = run(password, QString::number(server->port));
        EXPECT_NE(r.exitCode, 0);
        EXPECT_FALSE(QImage(shot()).isNull()) << "the error dialog is pictured";
        QFile f(log());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no error log at " << log().toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.contains("Error MYSQL/1045  ")) << text.toStdString();
        EXPECT_TRUE(text.contains("'test_brovan'@")) << text.toStdString();
        EXPECT_FALSE(text.contains("wrong-secret"));
        EXPECT_FALSE(r.stderrText.contains("wrong-secret"));
        EXPECT_FALSE(text.contains("****")) << text.toStdString();
    }
}

TEST_F(ProgramTest, BadPortIsRefusedBeforeAnythingOpens) {
    // "33o6" holds a letter, so the port is not a number: the error must name the variable, and no
    // window, hence no screenshot, may appear.
    const Outcome r = run("x", "33o6");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.stderrText.contains("MIREL_DB_PORT")) << r.stderrText.toStdString();
    EXPECT_FALSE(QFile::exists(shot()));
}

}  // namespace
