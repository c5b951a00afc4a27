#pragma once

#include <functional>
#include <stdexcept>
#include <string>

// The connection values that are not fixed, read once at start from the
// environment. The password is never written to a log or shown.
struct Settings {
    std::string cHost = "127.0.0.1";
    unsigned nPort = 3306;
    std::string cPassword = "907135";
    // Seconds before a connection attempt, a read or a write gives up; 0 waits forever.
    unsigned nConnectTimeout = 10;
    unsigned nReadTimeout = 120;
    unsigned nWriteTimeout = 60;

    // Reads MIREL_DB_HOST, MIREL_DB_PORT and MIREL_DB_PASSWORD; an unset or
    // empty variable keeps the default. Throws BadSetting for a port that is
    // not a number from 1 to 65535. The client takes "localhost" for its local
    // socket and ignores the port, so with MIREL_DB_PORT set it becomes
    // 127.0.0.1 (TCP on that port). MIREL_DB_CONNECT_TIMEOUT, MIREL_DB_READ_TIMEOUT and
    // MIREL_DB_WRITE_TIMEOUT are whole seconds (BadSetting otherwise). MIREL_DB_HOST may
    // list the servers of a cluster, "host[:port],host[:port],..." (entries without a port
    // use MIREL_DB_PORT); a malformed list is a BadSetting.
    static Settings FromEnvironment(
        const std::function<const char*(const char*)>& getEnv = nullptr);
};

struct BadSetting : std::runtime_error {
    using std::runtime_error::runtime_error;
};
