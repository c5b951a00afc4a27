#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/settings.h"

namespace {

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

TEST(Settings, BadPortIsAClearErrorWithoutThePassword) {
    for (const char* port : {"0", "65536", "33o6", "-1", " 3306", "3306 ", "99999999999"}) {
        try {
            read({{"MIREL_DB_PORT", port}, {"MIREL_DB_PASSWORD", "secret"}});
            ADD_FAILURE() << "accepted " << port;
        } catch (const BadSetting& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("MIREL_DB_PORT"), std::string::npos);
            EXPECT_EQ(what.find("secret"), std::string::npos);
        }
    }
}

}  // namespace
