#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Where the guide's examples find a server: MIREL_TEST_DB_HOST, _PORT, _USER and _PASSWORD,
// as the test command sets them. Without them an example does nothing and exits with 77,
// which the test run counts as skipped.
struct ExampleServer {
    std::string host, user, password;
    int port = 3306;

    static std::optional<ExampleServer> fromEnv() {
        const char* host = std::getenv("MIREL_TEST_DB_HOST");
        const char* port = std::getenv("MIREL_TEST_DB_PORT");
        const char* user = std::getenv("MIREL_TEST_DB_USER");
        const char* password = std::getenv("MIREL_TEST_DB_PASSWORD");
        if (!host || !port || !user || !password) return std::nullopt;
        return ExampleServer{host, user, password, std::atoi(port)};
    }
};

constexpr int kNoServer = 77;
