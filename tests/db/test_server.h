#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/error.h"
#include "db/query.h"
#include "db/server.h"

// The private test server's settings, from the variables the test command exports.
struct TestDb {
    std::string host, user, password;
    int port = 0;

    static std::optional<TestDb> fromEnv() {
        const char* host = std::getenv("MIREL_TEST_DB_HOST");
        const char* port = std::getenv("MIREL_TEST_DB_PORT");
        const char* user = std::getenv("MIREL_TEST_DB_USER");
        const char* pw = std::getenv("MIREL_TEST_DB_PASSWORD");
        if (!host || !port || !user || !pw) return std::nullopt;
        return TestDb{host, user, pw, std::atoi(port)};
    }
};

#define REQUIRE_TEST_DB(db)                                                         \
    auto db##_opt = TestDb::fromEnv();                                              \
    if (!db##_opt) GTEST_SKIP() << "no test database: MIREL_TEST_DB_* are not set"; \
    const TestDb& db = *db##_opt

// Takes every record that reaches the process-wide handler while it lives.
class RecordingHandler {
public:
    RecordingHandler()
        : previous_(brovan::setErrorHandler(
              [this](const brovan::ErrorRecord& r) { records.push_back(r); })) {}
    ~RecordingHandler() { brovan::setErrorHandler(std::move(previous_)); }
    RecordingHandler(const RecordingHandler&) = delete;
    RecordingHandler& operator=(const RecordingHandler&) = delete;

    std::vector<brovan::ErrorRecord> records;

private:
    brovan::ErrorHandler previous_;
};

// One bOnError call.
struct Reported {
    int number;
    bool internal;
    std::optional<std::string> extra;
};

// A connected server on the test database with a recording error callback, and the
// tables a test makes, dropped at the end.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto env = TestDb::fromEnv();
        if (!env) GTEST_SKIP() << "no test database: MIREL_TEST_DB_* are not set";
        db = *env;
        srv = connect();
        ASSERT_FALSE(srv->lError) << "cannot reach the test database";
    }

    void TearDown() override {
        if (!srv) return;
        // Callbacks of a test may refer to its locals, gone by now.
        srv->bOnError = {};
        srv->bDebug = {};
        srv->bOnAfterQuery = {};
        srv->bOnMultiQry = {};
        for (const auto& t : tables_) srv->Execute("DROP TABLE IF EXISTS " + t);
        srv->End();
    }

    std::shared_ptr<brovan::TBrovanSrv> connect(const std::string& name = {}) {
        auto s = brovan::TBrovanSrv::New(db.host, db.user, db.password, db.port, 131072,
                                         "brovan_man", {}, name);
        s->bOnError = [this](brovan::TBrovanSrv&, int n, bool internal,
                             const std::optional<std::string>& extra) {
            reported.push_back({n, internal, extra});
        };
        return s;
    }

    void makeTable(const std::string& name, const std::string& definition) {
        tables_.push_back(name);
        ASSERT_TRUE(srv->Execute("DROP TABLE IF EXISTS " + name));
        ASSERT_TRUE(srv->Execute("CREATE TABLE " + name + " (" + definition + ")"));
    }

    // The single value of a one-row, one-column SELECT.
    brovan::Value scalar(const std::string& sql) {
        auto q = srv->Query(sql);
        brovan::Value v = q->FieldGet(1);
        q->End();
        return v;
    }

    TestDb db;
    std::shared_ptr<brovan::TBrovanSrv> srv;
    std::vector<Reported> reported;

private:
    std::vector<std::string> tables_;
};
