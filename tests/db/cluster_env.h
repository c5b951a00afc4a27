#pragma once

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// The test cluster of scripts/cluster.sh, as scripts/test.sh announces it:
// MIREL_TEST_CLUSTER_PORTS (the nodes' SQL ports, separated by commas) and
// MIREL_TEST_CLUSTER_DIR (its folder, for stopping and restarting nodes).
struct TestCluster {
    std::vector<int> ports;
    std::string dir;
    std::string user = "test_brovan";
    std::string password = "907135";

    static std::optional<TestCluster> fromEnv() {
        const char* ports = std::getenv("MIREL_TEST_CLUSTER_PORTS");
        const char* dir = std::getenv("MIREL_TEST_CLUSTER_DIR");
        if (!ports || !*ports || !dir || !*dir) return std::nullopt;
        TestCluster c;
        std::stringstream in(ports);
        for (std::string p; std::getline(in, p, ',');) c.ports.push_back(std::atoi(p.c_str()));
        c.dir = dir;
        if (const char* u = std::getenv("MIREL_TEST_DB_USER")) c.user = u;
        if (const char* pw = std::getenv("MIREL_TEST_DB_PASSWORD")) c.password = pw;
        if (c.ports.size() < 3) return std::nullopt;
        return c;
    }

    // "127.0.0.1:p" of node n (from 1).
    std::string node(int n) const { return "127.0.0.1:" + std::to_string(ports.at(n - 1)); }
    // The nodes as a host list, beginning with node `first`.
    std::string list(int first = 1) const {
        std::string out;
        for (size_t i = 0; i < ports.size(); ++i)
            out += (i ? "," : "") + node(static_cast<int>((first - 1 + i) % ports.size()) + 1);
        return out;
    }
};
