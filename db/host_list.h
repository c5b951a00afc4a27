#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/brovan_export.h"

namespace brovan {

// One server of a host list.
struct HostEntry {
    std::string host;
    int port = 0;
    // Same host and port.
    bool operator==(const HostEntry&) const = default;
};

// The servers of "host[:port],host[:port],...": entries without a port take nPort; blanks
// around an entry are dropped; an IPv6 address carries its port in brackets
// ("[::1]:3307"), and one without brackets is a host alone. "localhost" with a port of its
// own becomes 127.0.0.1, since the client library takes "localhost" for its local socket
// and would ignore the port. Nothing, with the reason in cError, for an empty entry or a
// port that is not a number from 1 to 65535.
BROVAN_EXPORT std::optional<std::vector<HostEntry>> PARSEHOSTLIST(std::string_view cHosts,
                                                                  int nPort,
                                                                  std::string* cError = nullptr);

}  // namespace brovan
