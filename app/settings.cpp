/*
 * Builds a Settings from environment variables, read through the given lookup or std::getenv, and
 * replaces a default only when a variable is set and not empty. The port and the timeouts must be
 * whole decimal numbers within their ranges, or BadSetting names the variable and the text it had.
 * A host that holds a comma or colon is checked as a server list against the port already read.
 */
#include "app/settings.h"

#include "db/host_list.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// The whole text as a number from `low` to `high`, or nothing.
std::optional<unsigned> number(const std::string& text, unsigned low, unsigned high) {
    unsigned value = 0;
    // from_chars takes no leading space, sign or trailing text, so " 80", "80x" and "1.5" fail,
    // and a value past unsigned gives an error code.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

Settings Settings::FromEnvironment(const std::function<const char*(const char*)>& getEnv) {
    auto read = [&](const char* name) -> std::string {
        // An unset variable and an empty one both come back empty, so both keep the default.
        const char* v = getEnv ? getEnv(name) : std::getenv(name);
        return v ? std::string(v) : std::string();
    };
    Settings s;
    if (std::string host = read("MIREL_DB_HOST"); !host.empty()) s.cHost = host;
    if (std::string port = read("MIREL_DB_PORT"); !port.empty()) {
        const auto value = number(port, 1, 65535);
        if (!value) {
            throw BadSetting("MIREL_DB_PORT must be a port number from 1 to 65535, not \"" + port +
                             "\"");
        }
        s.nPort = *value;
        // Only the exact text "localhost" changes, and only when a port is given.
        if (s.cHost == "localhost") s.cHost = "127.0.0.1";
    }
    // A list of servers ("host[:port],..."): the library tries them in turn. A mistake in it
    // would only show as a failed connection, so it is refused here with its reason.
    if (s.cHost.find(',') != std::string::npos || s.cHost.find(':') != std::string::npos) {
        std::string why;
        // This check runs after the port is parsed, so entries without a port take MIREL_DB_PORT;
        // the cast cannot overflow because the port is at most 65535.
        if (!brovan::PARSEHOSTLIST(s.cHost, static_cast<int>(s.nPort), &why)) {
            throw BadSetting("MIREL_DB_HOST must be host[:port],host[:port],...: " + why);
        }
    }
    if (std::string password = read("MIREL_DB_PASSWORD"); !password.empty()) s.cPassword = password;
    const std::pair<const char*, unsigned*> timeouts[] = {
        {"MIREL_DB_CONNECT_TIMEOUT", &s.nConnectTimeout},
        {"MIREL_DB_READ_TIMEOUT", &s.nReadTimeout},
        {"MIREL_DB_WRITE_TIMEOUT", &s.nWriteTimeout},
    };
    for (const auto& [name, field] : timeouts) {
        const std::string text = read(name);
        if (text.empty()) continue;
        // For example "90" sets 90 seconds, and 0 is accepted; "86401" is refused.
        const auto value = number(text, 0, 86400);
        if (!value) {
            throw BadSetting(std::string(name) +
                             " must be a number of seconds from 0 to 86400, not \"" + text + "\"");
        }
        *field = *value;
    }
    return s;
}
