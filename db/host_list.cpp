/*
 * Splits a comma-separated host list into host and port entries, trimming spaces and tabs around
 * them. The first bad entry stops the whole parse, with its reason put in cError when one is
 * given. A bracketed entry is an IPv6 host with an optional :port after the bracket; an
 * unbracketed entry is split only at a single colon.
 */
#include "db/host_list.h"

#include <charconv>

#include "db/internal/text_util.h"

namespace brovan {

namespace {

// The whole text must be the number: "3307x" fails because from_chars stops before the end, while
// "0", "-5" and "70000" fail the range.
std::optional<int> portNumber(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > 65535)
        return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::vector<HostEntry>> PARSEHOSTLIST(std::string_view cHosts, int nPort,
                                                    std::string* cError) {
    auto fail = [&](std::string why) -> std::optional<std::vector<HostEntry>> {
        if (cError) *cError = std::move(why);
        return std::nullopt;
    };
    std::vector<HostEntry> out;
    size_t from = 0;
    for (;;) {
        // Past the last comma, comma is npos, so comma - from is huge and substr takes the rest of
        // the text.
        size_t comma = cHosts.find(',', from);
        std::string_view entry = text::trimSpacesTabs(cHosts.substr(from, comma - from));
        if (entry.empty()) return fail("an entry of the host list is empty");
        std::string_view host = entry;
        std::optional<std::string_view> port;
        if (entry.front() == '[') {
            size_t close = entry.find(']');
            if (close == std::string_view::npos)
                return fail("\"" + std::string(entry) + "\" lacks its ']'");
            host = entry.substr(1, close - 1);
            std::string_view rest = entry.substr(close + 1);
            if (!rest.empty()) {
                if (rest.front() != ':')
                    return fail("\"" + std::string(entry) + "\" is not host:port");
                port = rest.substr(1);
            }
        } else if (size_t colon = entry.find(':');
                   colon != std::string_view::npos &&
                   entry.find(':', colon + 1) == std::string_view::npos) {
            // Reached only with exactly one colon: "db:3307" splits, while "::1" has two and stays
            // a host with nPort.
            host = text::trimSpacesTabs(entry.substr(0, colon));
            port = text::trimSpacesTabs(entry.substr(colon + 1));
        }
        if (host.empty()) return fail("\"" + std::string(entry) + "\" names no host");
        HostEntry e{std::string(host), nPort};
        if (port) {
            auto number = portNumber(*port);
            if (!number)
                return fail("the port of \"" + std::string(entry) +
                            "\" must be a number from 1 to 65535");
            e.port = *number;
            // Only an explicit port maps localhost; "localhost" alone keeps its name and nPort.
            if (e.host == "localhost") e.host = "127.0.0.1";
        }
        out.push_back(std::move(e));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    return out;
}

}  // namespace brovan
