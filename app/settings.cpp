#include "app/settings.h"

#include <charconv>
#include <cstdlib>

Settings Settings::FromEnvironment(const std::function<const char*(const char*)>& getEnv) {
    auto read = [&](const char* name) -> std::string {
        const char* v = getEnv ? getEnv(name) : std::getenv(name);
        return v ? std::string(v) : std::string();
    };
    Settings s;
    if (std::string host = read("MIREL_DB_HOST"); !host.empty()) s.cHost = host;
    if (std::string port = read("MIREL_DB_PORT"); !port.empty()) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535) {
            throw BadSetting("MIREL_DB_PORT must be a port number from 1 to 65535, not \"" + port +
                             "\"");
        }
        s.nPort = value;
        if (s.cHost == "localhost") s.cHost = "127.0.0.1";
    }
    if (std::string password = read("MIREL_DB_PASSWORD"); !password.empty()) s.cPassword = password;
    return s;
}
