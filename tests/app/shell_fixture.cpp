/*
 * The tests reach a test server that the MIREL_TEST_DB_* variables name, and are skipped when none
 * is set. SetUp sends the state folder to a temporary directory and collects handler errors into
 * the fixture. It then opens the test's own admin connection and empties three tables.
 * startProgram builds and shows the program, waits for its data worker, and only then begins
 * recording statements. The helper methods read rows back through the admin connection. TearDown
 * releases the program before the admin connection and the handler.
 */
#include "shell_fixture.h"

#include "app/data_worker.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <cstdlib>

#include "app/error_handler.h"

#include "calendar/mirel.h"
#include "db/query.h"

using namespace brovan;

namespace {
// An unset variable and an empty one both give the empty string.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}
}  // namespace

std::optional<TestServer> TestServer::FromEnvironment() {
    TestServer s;
    s.host = env("MIREL_TEST_DB_HOST");
    const std::string port = env("MIREL_TEST_DB_PORT");
    s.user = env("MIREL_TEST_DB_USER");
    s.password = env("MIREL_TEST_DB_PASSWORD");
    // Host, port and user are required. An empty password is allowed.
    if (s.host.empty() || port.empty() || s.user.empty()) return std::nullopt;
    s.port = static_cast<unsigned>(std::stoul(port));
    return s;
}

// Only host, port and password are carried over. The user and the timeouts keep the defaults of
// Settings.
Settings TestServer::settings() const {
    Settings s;
    s.cHost = host;
    s.nPort = port;
    s.cPassword = password;
    return s;
}

void ShellTest::SetUp() {
    server = TestServer::FromEnvironment();
    if (!server) {
        GTEST_SKIP() << "no test database server: run scripts/test.sh (MIREL_TEST_DB_* unset)";
    }
    ASSERT_TRUE(state.isValid());
    // The error log goes under this folder, so each test reads only its own log.
    qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    // The handler is installed before any connection, so a failed connect is recorded instead of
    // ending the program.
    setErrorHandler([this](const ErrorRecord& r) { errors.push_back(r); });
    admin = TBrovanSrv::New(server->host, server->user, server->password,
                            static_cast<int>(server->port), 0, "brovan_man");
    // The streamed message is built only when the check fails, that is, only when errors has a
    // first entry.
    ASSERT_TRUE(errors.empty()) << errorRecordText(errors.front());
    ASSERT_TRUE(admin->Execute("DELETE FROM citas"));
    ASSERT_TRUE(admin->Execute("DELETE FROM citas_series"));
    ASSERT_TRUE(admin->Execute("DELETE FROM citas_series_rows"));
}

void ShellTest::TearDown() {
    program.reset();
    if (admin) admin->End();
    admin.reset();
    setErrorHandler({});
    qunsetenv("XDG_STATE_HOME");
}

void ShellTest::startProgram() {
    program = std::make_unique<SampleMirel>(server->settings());
    program->nLiveSeconds = 0;  // tests run the live check themselves, when they mean to
    program->Build();
    ASSERT_TRUE(program->oServer);
    // The program's loads and writes go through its data connection.
    ASSERT_TRUE(program->DataServer());
    // Its connection is the worker's: set up once the jobs of the start (the repeat marks
    // after the first load) are back.
    for (int i = 0; i < 1000 && program->oData->Pending() > 0; ++i) {
        QThread::msleep(5);
        QApplication::processEvents();
    }
    ASSERT_EQ(program->oData->Pending(), 0);
    // The hook is attached after the start-up jobs, so takeStatements sees only what the test
    // itself provokes.
    program->DataServer()->bDebug = [this](const std::string& text, const std::string&, int) {
        statements.push_back(text);
    };
    program->Show();
    QApplication::processEvents();
}

int ShellTest::insertRow(Date day, int start, int endi, const std::string& subject,
                         const std::string& texto) {
    EXPECT_TRUE(admin->hInsert("citas", {{"dstart", day},
                                         {"start", start},
                                         {"endi", endi},
                                         {"subject", subject},
                                         {"texto", Value::memo(texto)}}));
    return static_cast<int>(admin->LastInsertID());
}

std::vector<Row> ShellTest::rows(const std::string& where) {
    std::vector<Row> out;
    // The where clause is pasted in as SQL text. The IS NULL flags tell NULL apart from an empty
    // value.
    auto q = admin->Query(
        "SELECT idx, DATE_FORMAT(dstart, '%Y-%m-%d') AS d, start, endi, subject, texto, "
        "subject IS NULL AS nsub, texto IS NULL AS ntext FROM citas WHERE " +
        where + " ORDER BY idx");
    if (!q) return out;
    while (!q->Eof()) {
        TBrovanQry& r = *q;
        Row row;
        row.idx = static_cast<int>(r["idx"].toInt());
        row.dstart = r["d"].toText();
        row.start = static_cast<int>(r["start"].toInt());
        row.endi = static_cast<int>(r["endi"].toInt());
        // The library pads character columns to their width.
        if (!r["nsub"].toBool()) {
            std::string subject = r["subject"].toText();
            subject.erase(subject.find_last_not_of(' ') + 1);
            row.subject = subject;
        }
        // The text column is not trimmed, so it is compared byte for byte.
        if (!r["ntext"].toBool()) row.texto = r["texto"].toText();
        out.push_back(row);
        q->Skip();
    }
    q->End();
    return out;
}

std::vector<std::string> ShellTest::takeStatements() {
    // Returns the collected statements and leaves the list empty for the next call.
    return std::exchange(statements, {});
}

std::vector<int> ShellTest::loadedKeys() const {
    std::vector<int> keys;
    // The keys are sorted, so comparisons do not depend on the map's order.
    for (const auto& [id, item] : program->oMirel->hCalInfo) keys.push_back(item->nIdx);
    std::sort(keys.begin(), keys.end());
    return keys;
}

QString ShellTest::errorLog() const {
    QFile f(ErrorLogPath());
    // Returns an empty string when the log cannot be opened.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
