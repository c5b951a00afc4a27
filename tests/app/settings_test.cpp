/*
 * These tests feed Settings::FromEnvironment a lookup over a map instead of the process
 * environment. They cover the defaults, the overrides, the rewriting of localhost, the range
 * checks on port and timeouts, and host lists. Each rejected value must throw BadSetting, and its
 * message must name the variable and leave out the password.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/settings.h"

namespace {

// An absent name gives nullptr, which is how an unset variable looks. The returned pointer points
// into the map, and the map outlives the FromEnvironment call.
Settings read(const std::map<std::string, std::string>& env) {
    return Settings::FromEnvironment([&](const char* name) -> const char* {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    });
}

TEST(Settings, DefaultsAndOverrides) {
    const Settings d = read({});
    EXPECT_EQ(d.cHost, "127.0.0.1");
    EXPECT_EQ(d.nPort, 3306u);
    EXPECT_EQ(d.cPassword, "907135");

    const Settings s = read(
        {{"MIREL_DB_HOST", "db.local"}, {"MIREL_DB_PORT", "65535"}, {"MIREL_DB_PASSWORD", "p'w"}});
    EXPECT_EQ(s.cHost, "db.local");
    EXPECT_EQ(s.nPort, 65535u);
    EXPECT_EQ(s.cPassword, "p'w");
    EXPECT_EQ(read({{"MIREL_DB_PORT", ""}}).nPort, 3306u);  // empty keeps the default
}

// The client library reads "localhost" as its local socket and drops the port.
TEST(Settings, LocalhostWithAPortGoesOverTcp) {
    struct Case {
        std::map<std::string, std::string> env;
        std::string host;
        unsigned port;
    };
    // Only the bare name "localhost" together with a port becomes 127.0.0.1. A host name that only
    // starts with "localhost" is kept as written.
    const Case cases[] = {
        {{{"MIREL_DB_HOST", "localhost"}, {"MIREL_DB_PORT", "3307"}}, "127.0.0.1", 3307},
        {{{"MIREL_DB_HOST", "localhost"}}, "localhost", 3306},  // the socket, as asked
        {{{"MIREL_DB_HOST", "localhost.example"}, {"MIREL_DB_PORT", "3307"}},
         "localhost.example",
         3307},
    };
    for (const Case& c : cases) {
        const Settings s = read(c.env);
        EXPECT_EQ(s.cHost, c.host);
        EXPECT_EQ(s.nPort, c.port);
    }
}

TEST(Settings, TimeoutsInWholeSeconds) {
    const Settings d = read({});
    EXPECT_EQ(d.nConnectTimeout, 10u);
    EXPECT_EQ(d.nReadTimeout, 120u);
    EXPECT_EQ(d.nWriteTimeout, 60u);
    const Settings s = read({{"MIREL_DB_CONNECT_TIMEOUT", "3"},
                             {"MIREL_DB_READ_TIMEOUT", "0"},
                             {"MIREL_DB_WRITE_TIMEOUT", "86400"}});
    EXPECT_EQ(s.nConnectTimeout, 3u);
    EXPECT_EQ(s.nReadTimeout, 0u);
    EXPECT_EQ(s.nWriteTimeout, 86400u);
    // Accepted values run from 0 to 86400. A sign, a fraction, a word, one second over, or a
    // leading space each makes the read fail.
    for (const char* bad : {"-1", "1.5", "ten", "86401", " 5"}) {
        EXPECT_THROW(read({{"MIREL_DB_READ_TIMEOUT", bad}}), BadSetting) << bad;
    }
}

TEST(Settings, BadPortIsAClearErrorWithoutThePassword) {
    // Both 0 and 65536 fall outside 1 to 65535. The letter, the sign, the spaces and the
    // overflowing number each fail the parse.
    for (const char* port : {"0", "65536", "33o6", "-1", " 3306", "3306 ", "99999999999"}) {
        try {
            // The password is set so that its absence from the message can be checked.
            read({{"MIREL_DB_PORT", port}, {"MIREL_DB_PASSWORD", "secret"}});
            ADD_FAILURE() << "accepted " << port;
        } catch (const BadSetting& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("MIREL_DB_PORT"), std::string::npos);
            EXPECT_EQ(what.find("secret"), std::string::npos);
        }
    }
}

TEST(Settings, HostListsAreKeptAndMalformedOnesRefused) {
    // Valid lists come back unchanged, including the IPv6 forms with and without brackets.
    for (const char* ok : {"db1:3307,db2,db3:3309", "::1", "[::1]:3307,db2"}) {
        EXPECT_EQ(read({{"MIREL_DB_HOST", ok}}).cHost, ok);
    }
    // An empty entry, port 0, a non-numeric port and a trailing comma each make the list invalid.
    for (const char* bad : {"db1,,db2", "db1:0,db2", "db1,db2:x", "db1,"}) {
        try {
            read({{"MIREL_DB_HOST", bad}, {"MIREL_DB_PASSWORD", "secret"}});
            ADD_FAILURE() << "accepted " << bad;
        } catch (const BadSetting& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("MIREL_DB_HOST"), std::string::npos) << bad;
            EXPECT_EQ(what.find("secret"), std::string::npos);
        }
    }
}

}  // namespace
