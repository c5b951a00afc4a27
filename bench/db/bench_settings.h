#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "db/query.h"
#include "db/server.h"

// The test server the database benchmarks run against, from the variables the test
// command exports; nothing when they are not set.
struct Settings {
    std::string host, user, password;
    int port = 0;
};

inline std::optional<Settings> settings() {
    const char* host = std::getenv("MIREL_TEST_DB_HOST");
    const char* port = std::getenv("MIREL_TEST_DB_PORT");
    const char* user = std::getenv("MIREL_TEST_DB_USER");
    const char* pw = std::getenv("MIREL_TEST_DB_PASSWORD");
    if (!host || !port || !user || !pw) return std::nullopt;
    return Settings{host, user, pw, std::atoi(port)};
}

// The library's connection to that server's database.
inline std::shared_ptr<brovan::TBrovanSrv> openServer(const Settings& s) {
    return brovan::TBrovanSrv::New(s.host, s.user, s.password, s.port, 131072, "brovan_man");
}

// Makes the table (cColumns: its column list in parentheses, and options) and fills it with
// nRows rows by cFill, an INSERT's column list and SELECT ending in "FROM seq_1_to_", unless it
// already holds that many. It stays for later runs.
inline bool ensureRows(brovan::TBrovanSrv& srv, const std::string& cTable,
                       const std::string& cColumns, const std::string& cFill, long long nRows) {
    if (!srv.Execute("CREATE TABLE IF NOT EXISTS " + cTable + " " + cColumns)) return false;
    auto count = srv.Query("SELECT COUNT(*) FROM " + cTable);
    const long long have = count->FieldGet(1).toInt();
    count->End();
    if (have == nRows) return true;
    return srv.Execute("TRUNCATE TABLE " + cTable) &&
           srv.Execute("INSERT INTO " + cTable + " " + cFill + std::to_string(nRows));
}
