#pragma once

#include <cstdlib>
#include <optional>
#include <string>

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
