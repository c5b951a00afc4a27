#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/sample_mirel.h"
#include "app/settings.h"
#include "db/error.h"
#include "db/server.h"

// The private test server, as scripts/test.sh announces it.
struct TestServer {
    std::string host;
    unsigned port = 0;
    std::string user;
    std::string password;

    static std::optional<TestServer> FromEnvironment();
    Settings settings() const;
};

// One row of citas as the server holds it.
struct Row {
    int idx = 0;
    std::string dstart;  // YYYY-MM-DD
    int start = 0;
    int endi = 0;
    std::optional<std::string> subject;  // nothing for NULL
    std::optional<std::string> texto;

    bool operator==(const Row&) const = default;
};

// The real shell against the test server with an empty table. Errors that
// reach the process-wide handler (which would end the program) are collected
// instead; the error log goes to a folder of the test's own.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds and shows the program (start-up loads the month of today).
    void startProgram();
    int insertRow(Date day, int start, int endi, const std::string& subject,
                  const std::string& texto = "");
    std::vector<Row> rows(const std::string& where = "1 = 1");
    // Statements the program has sent since the last call.
    std::vector<std::string> takeStatements();
    // Keys (idx) of the items the control holds.
    std::vector<int> loadedKeys() const;
    QString errorLog() const;

    std::optional<TestServer> server;
    std::shared_ptr<brovan::TBrovanSrv> admin;  // the test's own connection
    std::unique_ptr<SampleMirel> program;
    std::vector<brovan::ErrorRecord> errors;
    std::vector<std::string> statements;
    QTemporaryDir state;
};
