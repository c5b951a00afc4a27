// Host lists: no crash; every entry read has a host and a port from 1 to 65535.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "db/host_list.h"

using namespace brovan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int port = 1 + data[0] * 257 % 65535;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string error;
    const auto hosts = PARSEHOSTLIST(text, port, &error);
    if (!hosts) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    for (const HostEntry& h : *hosts) {
        FUZZ_CHECK(!h.host.empty());
        FUZZ_CHECK(h.port >= 1 && h.port <= 65535);
    }
    return 0;
}
