#pragma once

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <mysql.h>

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

    // A status value of node n, read outside the library under test; empty when it does
    // not answer.
    std::string status(int n, const std::string& name) const {
        MYSQL* m = mysql_init(nullptr);
        if (!m) return {};
        const unsigned timeout = 1;
        mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
        mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &timeout);
        mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &timeout);
        std::string value;
        const std::string sql =
            "SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS"
            " WHERE VARIABLE_NAME = '" +
            name + "'";
        if (mysql_real_connect(m, "127.0.0.1", user.c_str(), password.c_str(), nullptr,
                               static_cast<unsigned>(ports.at(n - 1)), nullptr, 0) &&
            mysql_real_query(m, sql.data(), sql.size()) == 0) {
            if (MYSQL_RES* r = mysql_store_result(m)) {
                if (MYSQL_ROW row = mysql_fetch_row(r); row && row[0]) value = row[0];
                mysql_free_result(r);
            }
        }
        mysql_close(m);
        return value;
    }
    // Node n is back in the cluster as every other node sees it (a node that was frozen
    // says it is fine until it notices that it was left), synced and taking statements.
    bool waitUntilJoined(int n) const {
        const int other = n == 1 ? 2 : 1;
        for (int i = 0; i < 300; ++i) {
            if (status(other, "WSREP_CLUSTER_SIZE") == std::to_string(ports.size()) &&
                status(n, "WSREP_LOCAL_STATE_COMMENT") == "Synced" &&
                status(n, "WSREP_READY") == "ON")
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

#ifdef MIREL_CLUSTER_SCRIPT
    // scripts/cluster.sh HOW on node n (kill, pause, resume): its exit status.
    int signal(int n, const char* how) const {
        const std::string cmd =
            std::string(MIREL_CLUSTER_SCRIPT) + " " + how + " '" + dir + "' " + std::to_string(n);
        return std::system(cmd.c_str());
    }
#endif

    // "127.0.0.1:p" of node n (from 1).
    std::string node(int n) const {
        return "127.0.0.1:" + std::to_string(ports.at(n - 1));
    }
    // The nodes as a host list, beginning with node `first`.
    std::string list(int first = 1) const {
        std::string out;
        for (size_t i = 0; i < ports.size(); ++i)
            out += (i ? "," : "") + node(static_cast<int>((first - 1 + i) % ports.size()) + 1);
        return out;
    }
};
